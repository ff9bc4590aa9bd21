// The binary layer on 20 megapixels (5477 x 3651), beside OpenCV in the same
// run:
// - Binarize (LumaGrey threshold of the photograph) against cv::cvtColor to
//   grey plus cv::inRange, and cv::threshold of a ready grey image;
// - each morphology kind against cv::dilate, cv::erode and cv::morphologyEx
//   with a 3 x 3 rectangle;
// - Noise Reduction alone (OpenCV has no equivalent).
// OpenCV runs on one thread. Ours run in row bands on every core
// (FilterThreadCount), and once more on one thread for the like-for-like
// comparison: the last argument is the thread count, 0 for all cores. For
// ours the Time column is the wait and the CPU column the work of all
// threads of the process.
// Two layers: 10,000 particles (discs of radius 3 to 12 with ragged edges)
// and one huge ragged region with pinholes, specks on its ring and a
// wavy border.
#include "binary/binarize.h"
#include "binary/morphology.h"
#include "binary/noise_reduction.h"
#include "imaging/neighbourhood_buffers.h"
#include "imaging/pixel_access.h"

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QCoreApplication>
#include <QImage>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int Width = bench::PhotoWidth;
constexpr int Height = bench::PhotoHeight;

std::vector<uint8_t> ParticleLayer() {
    std::vector<uint8_t> layer(static_cast<size_t>(Width) * Height, 0);
    std::mt19937 random(2026);
    std::uniform_int_distribution<int> column(15, Width - 16), row(15, Height - 16);
    std::uniform_int_distribution<int> radius(3, 12);
    std::bernoulli_distribution edgeKept(0.6);
    for (int particle = 0; particle < 10000; ++particle) {
        const int cx = column(random), cy = row(random), r = radius(random);
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                const int d2 = dx * dx + dy * dy;
                if (d2 <= (r - 1) * (r - 1) || (d2 <= r * r && edgeKept(random)))
                    layer[static_cast<size_t>(cy + dy) * Width + cx + dx] = 255;
            }
    }
    return layer;
}

std::vector<uint8_t> RaggedLayer() {
    std::vector<uint8_t> layer(static_cast<size_t>(Width) * Height, 0);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> jitter(-3, 3);
    std::bernoulli_distribution pinhole(0.01);
    const double cx = Width / 2.0, cy = Height / 2.0;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const double angle = std::atan2(y - cy, x - cx);
            const double edge = 1500 + 150 * std::sin(7 * angle) + 60 * std::sin(31 * angle) +
                                25 * std::sin(173 * angle + 1.0) + jitter(random);
            const double distance = std::hypot(x - cx, y - cy);
            const bool inside = distance < edge;
            layer[static_cast<size_t>(y) * Width + x] =
                inside != (pinhole(random) && distance > edge - 400) ? 255 : 0;
        }
    return layer;
}

const std::vector<uint8_t>& Layer(int kind) {
    static const std::vector<uint8_t> particles = ParticleLayer();
    static const std::vector<uint8_t> ragged = RaggedLayer();
    return kind == 0 ? particles : ragged;
}

const QImage& Photo() {
    static const QImage image = bench::PhotoLikeImage();
    return image;
}

void Label(benchmark::State& state) {
    state.SetLabel(state.range(0) == 0 ? "10,000 particles" : "one ragged region");
    state.SetItemsProcessed(state.iterations() * int64_t(Width) * Height);
}

// Sets the thread count of the argument `index` for one benchmark run, and
// back to all cores afterwards.
class Threads {
public:
    Threads(benchmark::State& state, int index) {
        SetFilterThreadCount(static_cast<int>(state.range(index)));
        state.counters["threads"] = FilterThreadCount();
    }
    ~Threads() { SetFilterThreadCount(0); }
};

void BM_Binarize(benchmark::State& state) {
    const Threads threads(state, 0);
    const ConstPixelView view = *ReadPixels(Photo());
    const int upper = AutomaticUpperThreshold(FirstByteHistogram(view));
    for (auto _ : state) {
        int64_t count = 0;
        std::vector<uint8_t> layer = ThresholdLuma(view, 0, upper, count);
        benchmark::DoNotOptimize(layer.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(Width) * Height);
}

void BM_OpenCvGreyAndInRange(benchmark::State& state) {
    const QImage& photo = Photo();
    const cv::Mat source(photo.height(), photo.width(), CV_8UC3,
                         const_cast<uchar*>(photo.constBits()),
                         static_cast<size_t>(photo.bytesPerLine()));
    cv::Mat grey, layer;
    for (auto _ : state) {
        cv::cvtColor(source, grey, cv::COLOR_BGR2GRAY);
        cv::inRange(grey, 0, 120, layer);
        benchmark::DoNotOptimize(layer.data);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(Width) * Height);
}

void BM_OpenCvThresholdOfGrey(benchmark::State& state) {
    const QImage& photo = Photo();
    const cv::Mat source(photo.height(), photo.width(), CV_8UC3,
                         const_cast<uchar*>(photo.constBits()),
                         static_cast<size_t>(photo.bytesPerLine()));
    cv::Mat grey, layer;
    cv::cvtColor(source, grey, cv::COLOR_BGR2GRAY);
    for (auto _ : state) {
        cv::threshold(grey, layer, 120, 255, cv::THRESH_BINARY_INV);
        benchmark::DoNotOptimize(layer.data);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(Width) * Height);
}

template <MorphologyKind Kind> void BM_Morphology(benchmark::State& state) {
    const Threads threads(state, 1);
    const std::vector<uint8_t>& original = Layer(static_cast<int>(state.range(0)));
    std::vector<uint8_t> layer = original;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(layer.data(), original.data(), layer.size());
        state.ResumeTiming();
        benchmark::DoNotOptimize(ApplyMorphology(layer, Width, Height, Kind));
    }
    Label(state);
}

template <int Operation> void BM_OpenCvMorphology(benchmark::State& state) {
    std::vector<uint8_t> original = Layer(static_cast<int>(state.range(0)));
    const cv::Mat source(Height, Width, CV_8UC1, original.data());
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    cv::Mat result;
    for (auto _ : state) {
        cv::morphologyEx(source, result, Operation, kernel);
        benchmark::DoNotOptimize(result.data);
    }
    Label(state);
}

void BM_NoiseReduction(benchmark::State& state) {
    const Threads threads(state, 1);
    const std::vector<uint8_t>& original = Layer(static_cast<int>(state.range(0)));
    std::vector<uint8_t> layer = original;
    int passes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(layer.data(), original.data(), layer.size());
        state.ResumeTiming();
        passes = ApplyNoiseReduction(layer, Width, Height).value_or(-1);
    }
    state.counters["passes"] = passes;
    Label(state);
}

} // namespace

// Layer and thread arguments of our morphology and Noise Reduction.
void LayersAndThreads(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgsProduct({{0, 1}, {0, 1}})
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
}

BENCHMARK(BM_Binarize)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_OpenCvGreyAndInRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvThresholdOfGrey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Morphology<MorphologyKind::Dilate>)->Apply(LayersAndThreads);
BENCHMARK(BM_OpenCvMorphology<cv::MORPH_DILATE>)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Morphology<MorphologyKind::Erode>)->Apply(LayersAndThreads);
BENCHMARK(BM_OpenCvMorphology<cv::MORPH_ERODE>)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Morphology<MorphologyKind::Open>)->Apply(LayersAndThreads);
BENCHMARK(BM_OpenCvMorphology<cv::MORPH_OPEN>)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Morphology<MorphologyKind::Close>)->Apply(LayersAndThreads);
BENCHMARK(BM_OpenCvMorphology<cv::MORPH_CLOSE>)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoiseReduction)->Apply(LayersAndThreads);

int main(int argc, char** argv) {
    // Image plugins (JPEG) are found through the application object.
    QCoreApplication application(argc, argv);
    // OpenCV on one thread, beside our one-thread runs.
    cv::setNumThreads(1);
    return bench::RunBenchmarks(argc, argv);
}
