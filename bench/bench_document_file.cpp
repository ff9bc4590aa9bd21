// The document file with a 20-megapixel image (5477 x 3651), a binary layer
// and 10,000 objects: save, open (both streams, the image normalised) and
// the recomputation that follows an open. Counters: the file size and the
// peak resident memory of the step (VmHWM, reset before each step through
// /proc/self/clear_refs).
//
// Open and save of a whole document beside ImageMagick re-encoding the
// document's own PNG (`convert in.png out.png`, the same pixels through
// libpng's decoder and encoder), on two documents: the photograph-like image
// alone, and the scene above with its layer and objects. Each pair runs in
// order, the peer first, and the document's run reports `vs_ImageMagick`,
// its time over the peer's, and `cpu_vs_ImageMagick`, the same for processor
// time (ours: the process's; ImageMagick's: its child's user and system
// time), which a machine shared with other work disturbs less.
#include "document/document_file.h"
#include "document/document_operations.h"
#include "measure/object_operations.h"
#include "model/document.h"

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

namespace {

constexpr int Width = 5477;
constexpr int Height = 3651;
constexpr int ObjectCount = 10000;

// A smooth scene with a little noise: compresses like a photograph rather
// than like a flat test card.
QImage SceneImage() {
    QImage image(Width, Height, QImage::Format_BGR888);
    QRandomGenerator random(11);
    for (int y = 0; y < Height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < Width; ++x) {
            const int noise = static_cast<int>(random.bounded(16));
            row[3 * x] = static_cast<uchar>((x / 23 + noise) & 0xFF);
            row[3 * x + 1] = static_cast<uchar>((y / 15 + x / 40 + noise) & 0xFF);
            row[3 * x + 2] = static_cast<uchar>(((x + y) / 37 + noise) & 0xFF);
        }
    }
    return image;
}

void BuildDocument() {
    SetImageFromBitmap(SceneImage());
    Document& document = TheDocument();
    document.binaryLayer.pixels.resize(static_cast<size_t>(Width) * Height);
    for (int y = 0; y < Height; ++y) {
        const uchar* row = document.image.constScanLine(y);
        for (int x = 0; x < Width; ++x)
            document.binaryLayer.pixels[static_cast<size_t>(y) * Width + x] =
                row[3 * x + 1] > 128 ? 255 : 0;
    }
    document.binaryLayer.upperThreshold = 255;
    document.binaryLayer.lowerThreshold = 129;

    const ToolType types[] = {tool::Length, tool::Area, tool::Circle,  tool::Rectangle,
                              tool::Angle,  tool::Path, tool::Marker1, tool::Ellipse};
    QRandomGenerator random(5);
    for (int i = 0; i < ObjectCount; ++i) {
        const ToolType type = types[i % std::size(types)];
        document.currentTool = type;
        MeasureObject object = CreateObject(PointsToFinish(type));
        const double x = random.bounded(Width - 100) + 50;
        const double y = random.bounded(Height - 100) + 50;
        const int points = type == tool::Area || type == tool::Path ? 12
                           : type == tool::Marker1                  ? 1
                                                                    : 3;
        for (int p = 0; p < points; ++p)
            object.points.emplace_back(x + 30 * std::cos(p * 0.52), y + 30 * std::sin(p * 0.52));
        object.label = QStringLiteral("Object %1").arg(i);
        document.objects.push_front(std::move(object));
    }
    RecomputeAfterLoad();
}

QString DocumentPath() {
    return QDir::temp().filePath(QStringLiteral("bench_document_file.orz"));
}

QString TempPath(const char* name) {
    return QDir::temp().filePath(QString::fromLatin1(name));
}

void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void EnsureSavedDocument() {
    static bool saved = false;
    if (saved)
        return;
    BuildDocument();
    saved = SaveDocumentFile(DocumentPath());
}

void BM_SaveDocument(benchmark::State& state) {
    BuildDocument();
    ResetPeak();
    for (auto _ : state)
        if (!SaveDocumentFile(DocumentPath()))
            state.SkipWithError("save failed");
    state.counters["file_MB"] = QFileInfo(DocumentPath()).size() / 1e6;
    state.counters["peak_MB"] = bench::PeakResidentMegabytes();
}

void BM_OpenDocument(benchmark::State& state) {
    EnsureSavedDocument();
    ResetDocument(false);
    ResetPeak();
    for (auto _ : state) {
        ResetDocument(false);
        bool isStorage = false;
        UKStorage* storage = OpenStorage(DocumentPath().toStdU16String().c_str(), &isStorage);
        if (!storage || !ReadDocumentStreams(storage, false))
            state.SkipWithError("open failed");
        CloseStorage(&storage);
        NormaliseImage();
    }
    state.counters["objects"] = static_cast<double>(TheDocument().objects.size());
    state.counters["peak_MB"] = bench::PeakResidentMegabytes();
}

void BM_RecomputeAfterOpen(benchmark::State& state) {
    EnsureSavedDocument();
    ResetDocument(false);
    bool isStorage = false;
    UKStorage* storage = OpenStorage(DocumentPath().toStdU16String().c_str(), &isStorage);
    if (!storage || !ReadDocumentStreams(storage, false))
        state.SkipWithError("open failed");
    CloseStorage(&storage);
    NormaliseImage();
    ResetPeak();
    for (auto _ : state)
        RecomputeAfterLoad();
    state.counters["peak_MB"] = bench::PeakResidentMegabytes();
}

// The two documents of the comparison with ImageMagick, saved once each.
enum ComparedDocument { PhotoDocument = 0, SceneDocument = 1 };

QString ComparedPath(int which) {
    return TempPath(which == PhotoDocument ? "bench_document_photo.orz"
                                           : "bench_document_scene.orz");
}

QString ComparedPngPath(int which) {
    return TempPath(which == PhotoDocument ? "bench_document_photo.png"
                                           : "bench_document_scene.png");
}

// Saves the compared document and puts its image stream beside it as a
// PNG file; false when either fails.
bool PrepareComparedDocument(int which) {
    static bool prepared[2] = {false, false};
    if (prepared[which])
        return true;
    if (which == PhotoDocument)
        SetImageFromBitmap(bench::PhotoLikeImage());
    else
        BuildDocument();
    if (!SaveDocumentFile(ComparedPath(which)))
        return false;
    bool isStorage = false;
    UKStorage* storage = OpenStorage(ComparedPath(which).toStdU16String().c_str(), &isStorage);
    UKStream* stream = storage ? OpenStream(storage, ImageStreamName) : nullptr;
    QByteArray png;
    if (stream) {
        png.resize(FIOLEFileSize(stream));
        png.resize(FIOLERead(stream, png.data(), static_cast<uint32_t>(png.size())));
        CloseStream(&stream);
    }
    CloseStorage(&storage);
    QFile file(ComparedPngPath(which));
    prepared[which] = !png.isEmpty() && file.open(QIODevice::WriteOnly) &&
                      file.write(png) == png.size();
    return prepared[which];
}

const char* ComparedLabel(int which) {
    return which == PhotoDocument ? "photograph" : "scene, layer, 10,000 objects";
}

// Mean seconds of ImageMagick's re-encode of each compared PNG, wall clock
// and processor, for the document runs that follow.
double imageMagickSeconds[2] = {0, 0};
double imageMagickCpuSeconds[2] = {0, 0};

double ChildrenCpuSeconds() {
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ProcessCpuSeconds() {
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void BM_ImageMagickReencode(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    state.SetLabel(ComparedLabel(which));
    if (!PrepareComparedDocument(which)) {
        state.SkipWithError("the document could not be saved");
        return;
    }
    // The program itself, not a wrapper that a PATH might put first.
    const std::string command = "/usr/bin/convert '" + ComparedPngPath(which).toStdString() +
                                "' '" + TempPath("bench_document_magick.png").toStdString() + "'";
    double total = 0;
    const double cpuBefore = ChildrenCpuSeconds();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (status != 0) {
            state.SkipWithError("/usr/bin/convert failed");
            return;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const auto iterations = static_cast<double>(state.iterations());
    imageMagickSeconds[which] = total / iterations;
    imageMagickCpuSeconds[which] = (ChildrenCpuSeconds() - cpuBefore) / iterations;
    state.counters["cpu_s"] = imageMagickCpuSeconds[which];
    QFile::remove(TempPath("bench_document_magick.png"));
}

void BM_OpenAndSaveDocument(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    state.SetLabel(ComparedLabel(which));
    if (!PrepareComparedDocument(which)) {
        state.SkipWithError("the document could not be saved");
        return;
    }
    const QString copy = TempPath("bench_document_copy.orz");
    double total = 0;
    double cpu = 0;
    for (auto _ : state) {
        QFile::remove(copy);
        const double cpuStart = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        ResetDocument(false);
        bool isStorage = false;
        UKStorage* storage =
            OpenStorage(ComparedPath(which).toStdU16String().c_str(), &isStorage);
        const bool opened = storage && ReadDocumentStreams(storage, false);
        CloseStorage(&storage);
        NormaliseImage();
        const bool saved = opened && SaveDocumentFile(copy);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!saved) {
            state.SkipWithError("open or save failed");
            return;
        }
        state.SetIterationTime(seconds);
        total += seconds;
        cpu += ProcessCpuSeconds() - cpuStart;
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["cpu_s"] = cpu / iterations;
    state.counters["file_MB"] = QFileInfo(copy).size() / 1e6;
    if (imageMagickSeconds[which] > 0) {
        state.counters["vs_ImageMagick"] = total / iterations / imageMagickSeconds[which];
        state.counters["cpu_vs_ImageMagick"] = cpu / iterations / imageMagickCpuSeconds[which];
    }
    QFile::remove(copy);
}

BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RecomputeAfterOpen)->Unit(benchmark::kMillisecond)->Iterations(3);
// Peer first, so that the document's run can report the ratio.
BENCHMARK(BM_ImageMagickReencode)
    ->Arg(PhotoDocument)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_OpenAndSaveDocument)
    ->Arg(PhotoDocument)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_ImageMagickReencode)
    ->Arg(SceneDocument)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_OpenAndSaveDocument)
    ->Arg(SceneDocument)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    // Info boxes are measured with fonts, which need the application object.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const int status = bench::RunBenchmarks(argc, argv);
    QFile::remove(DocumentPath());
    for (int which : {PhotoDocument, SceneDocument}) {
        QFile::remove(ComparedPath(which));
        QFile::remove(ComparedPngPath(which));
    }
    return status;
}
