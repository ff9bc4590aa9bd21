// Measuring on a 20-megapixel image (5477 x 3651, BGR888): ComputeMeasures
// and RecomputeAll over 100,000 objects of every tool type (intensity
// sampling included), the center fit by number of points, and intensity
// sampling by object size.
#include "bench_objects.h"

#include "measure/center_fit.h"
#include "measure/compute_measures.h"
#include "measure/intensity_sampling.h"
#include "measure/object_operations.h"
#include "model/document.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr int Width = 5477;
constexpr int Height = 3651;
constexpr int ObjectCount = 100000;

// A linear congruential generator whose top byte fills every channel byte; its state carries from
// row to row, so no two rows repeat.
QImage NoiseImage() {
    QImage image(Width, Height, QImage::Format_BGR888);
    uint32_t state = 2024;
    for (int y = 0; y < Height; ++y) {
        uchar* row = image.scanLine(y);
        // Covers only the 3 x Width pixel bytes of each row; any padding that scanLine rows have
        // beyond them is not written.
        for (int i = 0; i < Width * 3; ++i) {
            state = state * 1664525u + 1013904223u;
            row[i] = static_cast<uchar>(state >> 24);
        }
    }
    return image;
}

// Installs the image once; any later call finds displayImage set and returns, so every benchmark
// here shares the same document image.
void InstallImage() {
    Document& document = TheDocument();
    if (!document.displayImage.isNull())
        return;
    document.image = NoiseImage();
    document.displayImage = document.image;
    document.width = Width;
    document.height = Height;
    // The origin sits at the bottom-left corner of the image.
    document.origin = QPointF(0, Height);
    document.calibration.pixelsPerUnit = 3.7;
}

std::vector<MeasureObject> MixedObjects(unsigned seed) {
    return bench::MixedObjects(seed, ObjectCount, Width, Height);
}

void BM_ComputeMeasures(benchmark::State& state) {
    InstallImage();
    // Seed 1 here and seed 2 in BM_RecomputeAll give the two benchmarks different object sets of
    // the same size.
    std::vector<MeasureObject> objects = MixedObjects(1);
    for (auto _ : state) {
        for (MeasureObject& object : objects)
            ComputeMeasures(object);
        // Makes the writes ComputeMeasures made to the objects count as used, so they are not
        // dropped as dead stores.
        benchmark::ClobberMemory();
    }
    // kIsIterationInvariantRate multiplies the value by the iteration count and divides by the
    // time, giving objects per second.
    state.counters["objects/s"] =
        benchmark::Counter(double(ObjectCount), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ComputeMeasures)->Unit(benchmark::kMillisecond);

void BM_RecomputeAll(benchmark::State& state) {
    InstallImage();
    Document& document = TheDocument();
    // Cleared before and after, so no other benchmark sees these 100,000 objects in the shared
    // document.
    document.objects.clear();
    for (MeasureObject& object : MixedObjects(2))
        document.objects.push_back(std::move(object));
    for (auto _ : state)
        RecomputeAll(false);
    document.objects.clear();
    state.counters["objects/s"] =
        benchmark::Counter(double(ObjectCount), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RecomputeAll)->Unit(benchmark::kMillisecond);

void BM_FitCenter(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0, 1);
    MeasureObject path;
    path.toolType = tool::Center;
    // n points spaced evenly around a circle of radius 200 centred at (500, 400), each coordinate
    // disturbed by unit Gaussian noise and rounded to a whole pixel.
    for (int i = 0; i < n; ++i) {
        const double t = 2 * std::numbers::pi * i / n;
        path.points.emplace_back(std::round(500 + 200 * std::cos(t) + noise(random)),
                                 std::round(400 + 200 * std::sin(t) + noise(random)));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(FitCenter(path, 1.0));
    // n(n-1)(n-2) per call: 6,840 for n = 20 and 7,880,400 for n = 200.
    state.counters["triples/s"] = benchmark::Counter(double(n) * (n - 1) * (n - 2),
                                                     benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FitCenter)->Arg(20)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

// Sampling alone, by radius: a Circle mask and an Area polygon of 64
// vertices of the same size.
void BM_SampleCircle(benchmark::State& state) {
    InstallImage();
    const double r = double(state.range(0));
    MeasureObject circle;
    circle.toolType = tool::Circle;
    // The first point lies r to the right of the second, (2700, 1800), and pixels/s counts pi r^2
    // per call: about 31,416 pixels for r = 100.
    circle.points = {{2700 + r, 1800}, {2700, 1800}};
    for (auto _ : state)
        benchmark::DoNotOptimize(SampleIntensities(circle));
    state.counters["pixels/s"] =
        benchmark::Counter(std::numbers::pi * r * r, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SampleCircle)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_SampleArea(benchmark::State& state) {
    InstallImage();
    const double r = double(state.range(0));
    MeasureObject area;
    area.toolType = tool::Area;
    // 64 vertices at steps of pi/32, one full turn of radius r around the same centre as the
    // circle.
    for (int k = 0; k < 64; ++k) {
        const double a = k * std::numbers::pi / 32;
        area.points.emplace_back(2700 + r * std::cos(a), 1800 + r * std::sin(a));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(SampleIntensities(area));
    state.counters["pixels/s"] =
        benchmark::Counter(std::numbers::pi * r * r, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SampleArea)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

// Uses the library's own main; no QCoreApplication is created here.
BENCHMARK_MAIN();
