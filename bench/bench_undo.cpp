// Undo of image operations on a 20-megapixel image (5477 x 3651, BGR888):
// 14 image operations pushed, then 13 undone, with the image snapshots kept
// as plain deep copies or deflated. Counters: the bytes the stack holds after
// the pushes and the process's peak resident memory (VmHWM; it only grows, so
// run one encoding per process for a clean figure).
#include "document/document.h"
#include "document/undo_stack.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int Width = 5477;
constexpr int Height = 3651;
constexpr int Operations = 14;

// A photograph-like image: the sample micrograph scaled up (smooth areas and
// edges) with a little sensor noise, so that it compresses like a camera
// image rather than like a synthetic pattern.
QImage TestImage() {
    const std::filesystem::path sample =
        std::filesystem::path(__FILE__).parent_path().parent_path() /
        "app/resources/sample-images/ihc-micrograph.jpg";
    QImage image(QString::fromStdString(sample.string()));
    if (image.isNull()) {
        image = QImage(64, 64, QImage::Format_RGB32);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                image.setPixel(x, y, qRgb(x * 4, y * 4, (x + y) * 2));
    }
    image = image.scaled(Width, Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_BGR888);
    uint32_t state = 12345;
    for (int y = 0; y < Height; ++y) {
        uchar* row = image.scanLine(y);
        for (int i = 0; i < Width * 3; ++i) {
            state = state * 1664525u + 1013904223u;
            const int value = row[i] + static_cast<int>(state >> 29) - 3; // -3..+4
            row[i] = static_cast<uchar>(value < 0 ? 0 : value > 255 ? 255 : value);
        }
    }
    return image;
}

const QImage& SharedTestImage() {
    static const QImage image = TestImage();
    return image;
}

double PeakResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0; // kB
    return 0;
}

void OpenTestImage() {
    Document& document = TheDocument();
    document = Document();
    document.image = SharedTestImage().copy();
    document.width = Width;
    document.height = Height;
    document.view.imageWindowExists = true;
}

// One image operation: record the entry, then change the image in place.
void ImageOperation(int index) {
    RecordUndo(UndoKind::ImageChange);
    uchar* row = TheDocument().image.scanLine(index);
    for (int i = 0; i < Width * 3; ++i)
        row[i] = static_cast<uchar>(255 - row[i]);
}

void SetEncoding(const benchmark::State& state) {
    SetUndoImageEncoding(static_cast<ImageSnapshotEncoding>(state.range(0)));
}

void BM_PushImageOperations(benchmark::State& state) {
    SetEncoding(state);
    std::size_t held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ClearUndo();
        OpenTestImage();
        state.ResumeTiming();
        for (int i = 0; i < Operations; ++i)
            ImageOperation(i);
        state.PauseTiming();
        held = UndoStackBytes();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Operations);
    state.counters["stack_MB"] = static_cast<double>(held) / (1 << 20);
    state.counters["peak_RSS_MB"] = PeakResidentMegabytes();
    ClearUndo();
}

void BM_UndoImageOperations(benchmark::State& state) {
    SetEncoding(state);
    for (auto _ : state) {
        state.PauseTiming();
        ClearUndo();
        OpenTestImage();
        for (int i = 0; i < Operations; ++i)
            ImageOperation(i);
        state.ResumeTiming();
        while (Undo() != UndoResult::Nothing) {
        }
    }
    state.SetItemsProcessed(state.iterations() * (Operations - 1));
    state.counters["peak_RSS_MB"] = PeakResidentMegabytes();
    ClearUndo();
}

void Encodings(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("deflate")
        ->Arg(static_cast<int>(ImageSnapshotEncoding::Plain))
        ->Arg(static_cast<int>(ImageSnapshotEncoding::Deflate))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
}

BENCHMARK(BM_PushImageOperations)->Apply(Encodings);
BENCHMARK(BM_UndoImageOperations)->Apply(Encodings);

} // namespace

int main(int argc, char** argv) {
    // Image plugins (JPEG) are found through the application object.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
