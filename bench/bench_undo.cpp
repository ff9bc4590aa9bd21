// Undo of image operations on a 20-megapixel image (5477 x 3651, BGR888):
// 14 image operations pushed (13 entries stay), with the image snapshots kept
// as plain deep copies, deflated, or compressed with zstd on the worker
// thread and spilled past the memory budget (the default).
//
// Counters:
// - BM_PushImageOperations: the time of the 14 pushes; `stack_MB` the bytes
//   the stack holds in memory once the worker has finished (`settle_ms`
//   after the last push), `of_plain_pct` that as a share of 13 plain
//   copies, `spilled` the entries written to the temporary folder,
//   `right_after_MB` what the stack held right after the last push.
// - BM_PushOne: the last of the 14 pushes alone, the worker idle before it
//   (commands run one by one).
// - BM_UndoNewest: one undo of the newest entry once the worker has finished
//   (compressed, in memory); BM_UndoNewestRightAfterPushes: the same with no
//   pause after the pushes (the worker has not reached the entry yet).
// - BM_UndoEveryEntry: the 13 undos one after another; `newest_ms`,
//   `slowest_ms`, and the mean for entries kept in memory (`memory_ms`) and
//   spilled (`spilled_ms`).
// `peak_RSS_MB` is the process's peak resident memory (VmHWM; it only grows,
// so run one encoding per process for a clean figure:
// --benchmark_filter='encoding:2/').
#include "document/undo_command.h"
#include "model/document.h"
#include "model/image_snapshot.h"
#include "model/undo_stack.h"

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <QCoreApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr int Width = bench::PhotoWidth;
constexpr int Height = bench::PhotoHeight;
constexpr int Operations = 14;
constexpr double MiB = 1 << 20;

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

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

void PushOperations() {
    for (int i = 0; i < Operations; ++i)
        ImageOperation(i);
}

// A clean start: no entries, no work left on the worker, a fresh image.
void Reset() {
    ClearUndo();
    WaitForSnapshotWork();
    OpenTestImage();
}

void SetEncoding(const benchmark::State& state) {
    SetUndoImageEncoding(static_cast<ImageSnapshotEncoding>(state.range(0)));
}

int Spilled() {
    const std::list<UndoEntry>& entries = UndoEntries();
    return static_cast<int>(std::count_if(entries.begin(), entries.end(), [](const UndoEntry& e) {
        return e.image.storage() == ImageSnapshotStorage::Spilled;
    }));
}

void BM_PushImageOperations(benchmark::State& state) {
    SetEncoding(state);
    double rightAfter = 0, held = 0, settle = 0, spilled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Reset();
        state.ResumeTiming();
        PushOperations();
        state.PauseTiming();
        rightAfter = static_cast<double>(UndoStackBytes());
        const Clock::time_point start = Clock::now();
        WaitForSnapshotWork();
        settle = MillisecondsSince(start);
        held = static_cast<double>(UndoStackBytes());
        spilled = Spilled();
        state.ResumeTiming();
    }
    const double plain = static_cast<double>(SharedTestImage().sizeInBytes()) * (Operations - 1);
    state.SetItemsProcessed(state.iterations() * Operations);
    state.counters["right_after_MB"] = rightAfter / MiB;
    state.counters["stack_MB"] = held / MiB;
    state.counters["of_plain_pct"] = 100 * held / plain;
    state.counters["settle_ms"] = settle;
    state.counters["spilled"] = spilled;
    state.counters["peak_RSS_MB"] = bench::PeakResidentMegabytes();
    ClearUndo();
    WaitForSnapshotWork();
}

// One push with the worker idle, as when a user runs commands one by one.
void BM_PushOne(benchmark::State& state) {
    SetEncoding(state);
    for (auto _ : state) {
        state.PauseTiming();
        Reset();
        for (int i = 0; i + 1 < Operations; ++i)
            ImageOperation(i);
        WaitForSnapshotWork();
        state.ResumeTiming();
        ImageOperation(Operations - 1);
    }
    state.counters["peak_RSS_MB"] = bench::PeakResidentMegabytes();
    ClearUndo();
    WaitForSnapshotWork();
}

void UndoNewest(benchmark::State& state, bool settled) {
    SetEncoding(state);
    for (auto _ : state) {
        state.PauseTiming();
        Reset();
        PushOperations();
        if (settled)
            WaitForSnapshotWork();
        state.ResumeTiming();
        Undo();
    }
    state.counters["peak_RSS_MB"] = bench::PeakResidentMegabytes();
    ClearUndo();
    WaitForSnapshotWork();
}

void BM_UndoNewest(benchmark::State& state) {
    UndoNewest(state, true);
}

void BM_UndoNewestRightAfterPushes(benchmark::State& state) {
    UndoNewest(state, false);
}

void BM_UndoEveryEntry(benchmark::State& state) {
    SetEncoding(state);
    double newest = 0, slowest = 0, memory = 0, spilled = 0;
    int memoryCount = 0, spilledCount = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Reset();
        PushOperations();
        WaitForSnapshotWork();
        state.ResumeTiming();
        for (bool first = true; UndoDepth() > 0; first = false) {
            const bool wasSpilled =
                UndoEntries().front().image.storage() == ImageSnapshotStorage::Spilled;
            const Clock::time_point start = Clock::now();
            Undo();
            const double milliseconds = MillisecondsSince(start);
            if (first)
                newest += milliseconds;
            slowest = std::max(slowest, milliseconds);
            (wasSpilled ? spilled : memory) += milliseconds;
            ++(wasSpilled ? spilledCount : memoryCount);
        }
    }
    state.SetItemsProcessed(state.iterations() * (Operations - 1));
    state.counters["newest_ms"] = newest / static_cast<double>(state.iterations());
    state.counters["slowest_ms"] = slowest;
    state.counters["memory_ms"] = memoryCount ? memory / memoryCount : 0;
    state.counters["spilled_ms"] = spilledCount ? spilled / spilledCount : 0;
    state.counters["peak_RSS_MB"] = bench::PeakResidentMegabytes();
    ClearUndo();
    WaitForSnapshotWork();
}

void Encodings(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("encoding")
        ->Arg(static_cast<int>(ImageSnapshotEncoding::Plain))
        ->Arg(static_cast<int>(ImageSnapshotEncoding::Deflate))
        ->Arg(static_cast<int>(ImageSnapshotEncoding::Zstd))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
}

BENCHMARK(BM_PushImageOperations)->Apply(Encodings);
BENCHMARK(BM_PushOne)->Apply(Encodings);
BENCHMARK(BM_UndoNewest)->Apply(Encodings);
BENCHMARK(BM_UndoNewestRightAfterPushes)->Apply(Encodings);
BENCHMARK(BM_UndoEveryEntry)->Apply(Encodings);

} // namespace

int main(int argc, char** argv) {
    // Image plugins (JPEG) are found through the application object.
    QCoreApplication application(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
