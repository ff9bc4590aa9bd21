// The document file with a 20-megapixel image (5477 x 3651), a binary layer
// and 10,000 objects: save, open (both streams, the image normalised) and
// the recomputation that follows an open. Counters: the file size and the
// peak resident memory of the step (VmHWM, reset before each step through
// /proc/self/clear_refs).
#include "document/document_file.h"
#include "document/document_operations.h"
#include "measure/object_operations.h"
#include "model/document.h"

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>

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

BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RecomputeAfterOpen)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    // Info boxes are measured with fonts, which need the application object.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const int status = bench::RunBenchmarks(argc, argv);
    QFile::remove(DocumentPath());
    return status;
}
