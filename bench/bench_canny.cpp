// The Canny edge detector on a 20-megapixel photograph (5477 x 3651), with
// the default parameters (sigma 1.2, low 0.2, high 0.7), beside OpenCV in the
// same run. The algorithms differ, so the figures compare the cost of the
// same kind of work, not identical results: ours smooths with a 7-tap float
// Gaussian (borders renormalised), takes central differences of the 16-bit
// smoothed values, interpolates the neighbours in the suppression and picks
// its thresholds from the magnitude histogram; OpenCV's cv::Canny takes 3x3
// Sobel gradients of the 8-bit image and fixed thresholds, so a
// cv::GaussianBlur of the same size and sigma is timed before it, and its
// thresholds (L2 norm, low = 0.2 x high like ours) are the pair that marks
// the share of edge pixels nearest to ours on this photograph. OpenCV runs on
// one thread; ours splits the image into bands of rows on every core. The
// CPU column (all threads of the process) compares the work done, the Time
// column the wait.
#include "imaging/canny_edges.h"
#include "imaging/pixel_access.h"

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QCoreApplication>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int Width = bench::PhotoWidth;
constexpr int Height = bench::PhotoHeight;

// The blue byte of every pixel, as the command feeds the detector.
const GreyBuffer& SharedGrey() {
    static const GreyBuffer grey = ExtractFirstByte(*ReadPixels(bench::PhotoLikeImage()));
    return grey;
}

void SetPixels(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * int64_t(Width) * Height);
}

double EdgeShare(const std::vector<uint8_t>& edges) {
    return double(std::count(edges.begin(), edges.end(), uint8_t(0))) / edges.size();
}

void BM_CannyEdges(benchmark::State& state) {
    const GreyBuffer& grey = SharedGrey();
    std::vector<uint8_t> edges(grey.bytes.size());
    for (auto _ : state) {
        const bool done = CannyEdges(grey.bytes.data(), Width, Height, edges.data(), 1.2, 0.2, 0.7);
        benchmark::DoNotOptimize(done);
        benchmark::DoNotOptimize(edges.data());
    }
    state.counters["edge share %"] = 100.0 * EdgeShare(edges);
    SetPixels(state);
}

cv::Mat GreyMat() {
    const GreyBuffer& grey = SharedGrey();
    return cv::Mat(Height, Width, CV_8UC1, const_cast<uint8_t*>(grey.bytes.data()));
}

// The high threshold for cv::Canny whose edge share is nearest to ours.
double ComparableHighThreshold() {
    static const double threshold = [] {
        const GreyBuffer& grey = SharedGrey();
        std::vector<uint8_t> ours(grey.bytes.size());
        CannyEdges(grey.bytes.data(), Width, Height, ours.data(), 1.2, 0.2, 0.7);
        const double share = EdgeShare(ours);
        const cv::Mat source(Height, Width, CV_8UC1, const_cast<uint8_t*>(grey.bytes.data()));
        cv::Mat smoothed, edges;
        cv::GaussianBlur(source, smoothed, cv::Size(7, 7), 1.2, 1.2, cv::BORDER_REPLICATE);
        double best = 1, bestDistance = 2;
        for (double high = 1; high <= 512; high *= 1.5) {
            cv::Canny(smoothed, edges, 0.2 * high, high, 3, true);
            const double distance =
                std::abs(cv::countNonZero(edges) / (double(Width) * Height) - share);
            if (distance < bestDistance) {
                best = high;
                bestDistance = distance;
            }
        }
        return best;
    }();
    return threshold;
}

void BM_OpenCvGaussianAndCanny(benchmark::State& state) {
    const cv::Mat grey = GreyMat();
    const double high = ComparableHighThreshold();
    cv::Mat smoothed, edges;
    for (auto _ : state) {
        cv::GaussianBlur(grey, smoothed, cv::Size(7, 7), 1.2, 1.2, cv::BORDER_REPLICATE);
        cv::Canny(smoothed, edges, 0.2 * high, high, 3, true);
        benchmark::DoNotOptimize(edges.data);
    }
    state.counters["edge share %"] = 100.0 * cv::countNonZero(edges) / (double(Width) * Height);
    state.counters["high threshold"] = high;
    SetPixels(state);
}

void BM_OpenCvCannyAlone(benchmark::State& state) {
    const cv::Mat grey = GreyMat();
    const double high = ComparableHighThreshold();
    cv::Mat smoothed, edges;
    cv::GaussianBlur(grey, smoothed, cv::Size(7, 7), 1.2, 1.2, cv::BORDER_REPLICATE);
    for (auto _ : state) {
        cv::Canny(smoothed, edges, 0.2 * high, high, 3, true);
        benchmark::DoNotOptimize(edges.data);
    }
    SetPixels(state);
}

void BM_CannyEdgesWideSigma(benchmark::State& state) {
    const GreyBuffer& grey = SharedGrey();
    std::vector<uint8_t> edges(grey.bytes.size());
    const double sigma = state.range(0) / 10.0;
    for (auto _ : state) {
        const bool done =
            CannyEdges(grey.bytes.data(), Width, Height, edges.data(), sigma, 0.2, 0.7);
        benchmark::DoNotOptimize(done);
    }
    SetPixels(state);
}

BENCHMARK(BM_CannyEdges)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvGaussianAndCanny)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvCannyAlone)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CannyEdgesWideSigma)
    ->Arg(30)
    ->Arg(100)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Image plugins (JPEG) are found through the application object.
    QCoreApplication application(argc, argv);
    cv::setNumThreads(1);
    return bench::RunBenchmarks(argc, argv);
}
