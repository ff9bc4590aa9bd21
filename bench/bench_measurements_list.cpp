// The measurements list at 100,000 rows: listing the objects, refreshing the
// statistics, sorting by a value column and by the labels, saving the list
// file and opening it again. Target: each step under one second.
#include "lists/list_entries.h"
#include "lists/list_file.h"
#include "lists/list_sort.h"
#include "lists/statistics.h"
#include "model/measure_object.h"
#include "model/settings.h"

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <vector>

namespace {

// BM_OpenList treats a reopened list whose row count differs from this as a failure, so it must
// match the rows that FillList lists.
constexpr int RowCount = 100000;

// Objects of every measuring type with their type's values, labels that
// repeat in different cases and a unit text.
const std::vector<MeasureObject>& Objects() {
    // Built once, on the first call, and shared by every benchmark in this file; the same objects,
    // with the same guids, are listed again on each call.
    static const std::vector<MeasureObject> objects = [] {
        std::vector<MeasureObject> made(RowCount);
        uint32_t state = 2024;
        // A linear congruential step; state >> 8 keeps the top 24 bits and dividing by 2^24 maps
        // them into [0, 1), so the values set below fall in [0, 1000).
        auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            return static_cast<double>(state >> 8) / (1 << 24);
        };
        for (int i = 0; i < RowCount; ++i) {
            MeasureObject& object = made[static_cast<size_t>(i)];
            object.guid = QUuid::createUuid();
            // Cycles through the consecutive tool ids from Length to Arc inclusive: the modulus is
            // their count, so object i gets Length plus i modulo that count.
            object.toolType = tool::Length + i % (tool::Arc - tool::Length + 1);
            // i % 977 allows 977 distinct numbers, so each label text repeats about 102 times; i =
            // 0 gives "cell 0" and i = 977 gives "Cell 0", the same words in different case.
            object.label =
                (i % 3 ? QStringLiteral("Cell %1") : QStringLiteral("cell %1")).arg(i % 977);
            object.unit = QStringLiteral(" µm");
            // Only one object in ten gets an info text.
            if (i % 10 == 0)
                object.infoText = QStringLiteral("note %1").arg(i);
            // Every seventh object has MissingValue in all nine slots, and next() is not called
            // for it, so the random sequence only advances on the other objects.
            for (int s : {slot::Area, slot::Perimeter, slot::AvgIntensity, slot::Length,
                          slot::Width, slot::Angle, slot::Radius, slot::X, slot::Y})
                object.measures[static_cast<size_t>(s)] = i % 7 == 0 ? MissingValue : next() * 1000;
        }
        return made;
    }();
    return objects;
}

// Resets first, so repeated calls start from an empty list each time rather than adding to the
// previous one.
void FillList() {
    ResetProcessList();
    for (const MeasureObject& object : Objects())
        ListObject(object);
}

void BM_AddRows(benchmark::State& state) {
    for (auto _ : state) {
        // The reset is kept out of the measured time, so only the 100,000 ListObject calls count.
        state.PauseTiming();
        ResetProcessList();
        state.ResumeTiming();
        for (const MeasureObject& object : Objects())
            ListObject(object);
        benchmark::DoNotOptimize(TheMeasurementsList().rowCount());
    }
    state.SetItemsProcessed(state.iterations() * RowCount);
}

void BM_UpdateRows(benchmark::State& state) {
    // Every object is already listed when the loop starts, so each ListObject call meets an object
    // with the same guid already in the list.
    FillList();
    for (auto _ : state) {
        for (const MeasureObject& object : Objects())
            ListObject(object);
    }
    state.SetItemsProcessed(state.iterations() * RowCount);
}

void BM_RefreshStatistics(benchmark::State& state) {
    FillList();
    for (auto _ : state) {
        // Marked before each recompute, so every iteration starts from an out-of-date state rather
        // than from the one the previous iteration left.
        TheStatistics().markAllOutOfDate();
        benchmark::DoNotOptimize(RecomputeStatistics());
    }
    state.SetItemsProcessed(state.iterations() * RowCount);
}

void BM_SortRows(benchmark::State& state) {
    const MeasureColumn column = static_cast<MeasureColumn>(state.range(0));
    FillList();
    for (auto _ : state)
        SortRowsByColumn(TheMeasurementsList(), column);
    state.SetItemsProcessed(state.iterations() * RowCount);
}

// Delete with every other row selected.
void BM_DeleteSelectedRows(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // removeSelected consumes the rows, so the list is refilled and reselected on every
        // iteration, untimed.
        FillList();
        // Selects rows 0, 2, ..., 99,998: 50,000 rows, the RowCount / 2 reported as items.
        for (int row = 0; row < RowCount; row += 2)
            TheMeasurementsList().setRowSelected(row, true);
        state.ResumeTiming();
        benchmark::DoNotOptimize(TheMeasurementsList().removeSelected());
    }
    state.SetItemsProcessed(state.iterations() * RowCount / 2);
}

void BM_SaveList(benchmark::State& state) {
    // The temporary folder, and the file in it, are deleted when the benchmark returns.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("bench.orl"));
    FillList();
    for (auto _ : state) {
        if (!SaveListFile(file))
            state.SkipWithError("save failed");
    }
    // Bytes divided by 2^20 (1,048,576), so the counter is in MiB.
    state.counters["file_MB"] = static_cast<double>(QFileInfo(file).size()) / (1 << 20);
    state.SetItemsProcessed(state.iterations() * RowCount);
}

void BM_OpenList(benchmark::State& state) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("bench.orl"));
    FillList();
    // Written once, untimed; every iteration then reopens this same file.
    SaveListFile(file);
    for (auto _ : state) {
        // An open that reports success but yields a different number of rows also counts as a
        // failure.
        if (!OpenListFile(file) || TheMeasurementsList().rowCount() != RowCount)
            state.SkipWithError("open failed");
    }
    state.SetItemsProcessed(state.iterations() * RowCount);
}

// Fixed iteration counts keep each of these large runs short.
BENCHMARK(BM_AddRows)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UpdateRows)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RefreshStatistics)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SortRows)
    ->ArgName("column")
    ->Arg(column::Length)
    ->Arg(6000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_DeleteSelectedRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveList)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenList)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
