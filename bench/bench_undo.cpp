// Undo of image operations on a 20-megapixel image (5477 x 3651, BGR888):
// 14 image operations pushed, then 13 undone, with the image snapshots kept
// as plain deep copies or deflated. Counters: the bytes the stack holds after
// the pushes and the process's peak resident memory (VmHWM; it only grows, so
// run one encoding per process for a clean figure).
#include "document/undo_command.h"
#include "model/document.h"
#include "model/undo_stack.h"

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <QCoreApplication>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int Width = bench::PhotoWidth;
constexpr int Height = bench::PhotoHeight;
constexpr int Operations = 14;

const QImage& SharedTestImage() {
    static const QImage image = bench::PhotoLikeImage();
    return image;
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
    state.counters["peak_RSS_MB"] = bench::PeakResidentMegabytes();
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
    state.counters["peak_RSS_MB"] = bench::PeakResidentMegabytes();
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
    return bench::RunBenchmarks(argc, argv);
}
