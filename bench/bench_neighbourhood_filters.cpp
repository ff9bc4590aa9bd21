// The neighbourhood filters on a 20-megapixel RGB image (5477 x 3651,
// BGR888), each beside OpenCV's function for the same work in the same run,
// with replicated borders everywhere:
// - median against cv::medianBlur,
// - mean against cv::blur (it rounds where we truncate; the same sums),
// - maximum and minimum against cv::dilate and cv::erode with a square
//   kernel,
// - Sharpen against a box-blur unsharp mask (cv::blur, cv::addWeighted),
// - Emboss against cv::filter2D with a 3 x 3 relief kernel.
// Window sizes 3, 9, 25 and 99. The "/cores:1" set runs both sides on one
// core (SetFilterThreadCount(1), cv::setNumThreads(1)); "/cores:2" lets both
// use every core (compare real time there: the CPU time counts the calling
// thread only).
#include "imaging/neighbourhood_buffers.h"
#include "imaging/neighbourhood_filter.h"

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QImage>

#include <string>

namespace {

const QImage& SharedImage() {
    static const QImage image = bench::PhotoLikeImage();
    return image;
}

cv::Mat MatOf(const QImage& image) {
    return cv::Mat(image.height(), image.width(), CV_8UC3, const_cast<uchar*>(image.constBits()),
                   static_cast<size_t>(image.bytesPerLine()));
}

void SetThreads(bool all) {
    SetFilterThreadCount(all ? 0 : 1);
    cv::setNumThreads(all ? -1 : 1);
}

void Finish(benchmark::State& state) {
    state.SetBytesProcessed(state.iterations() * int64_t(bench::PhotoWidth) * bench::PhotoHeight *
                            3);
}

void Ours(benchmark::State& state, FilterKind kind, double real) {
    const int n = static_cast<int>(state.range(0));
    SetThreads(state.range(1) > 1);
    const QImage& source = SharedImage();
    QImage destination = source.copy();
    const ConstPixelView in = *ReadPixels(source);
    const PixelView out = *LockPixels(destination, PixelAccess::Write);
    for (auto _ : state) {
        NeighbourhoodFilter(kind, in, out, n, 0, real);
        benchmark::DoNotOptimize(destination.constBits());
    }
    Finish(state);
}

enum class Peer { Median, Mean, Maximum, Minimum, Sharpen, Emboss };

void OpenCv(benchmark::State& state, Peer peer) {
    const int n = static_cast<int>(state.range(0));
    SetThreads(state.range(1) > 1);
    const cv::Mat source = MatOf(SharedImage());
    cv::Mat destination(source.size(), source.type()), blurred(source.size(), source.type());
    const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(n, n));
    const cv::Mat relief = (cv::Mat_<float>(3, 3) << -1, -1, 0, -1, 1, 1, 0, 1, 1);
    for (auto _ : state) {
        switch (peer) {
        case Peer::Median:
            cv::medianBlur(source, destination, n);
            break;
        case Peer::Mean:
            cv::blur(source, destination, cv::Size(n, n), cv::Point(-1, -1), cv::BORDER_REPLICATE);
            break;
        case Peer::Maximum:
            cv::dilate(source, destination, square, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
            break;
        case Peer::Minimum:
            cv::erode(source, destination, square, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
            break;
        case Peer::Sharpen:
            cv::blur(source, blurred, cv::Size(n, n), cv::Point(-1, -1), cv::BORDER_REPLICATE);
            cv::addWeighted(source, 1.5, blurred, -0.5, 0, destination);
            break;
        case Peer::Emboss:
            cv::filter2D(source, destination, -1, relief, cv::Point(-1, -1), 128,
                         cv::BORDER_REPLICATE);
            break;
        }
        benchmark::DoNotOptimize(destination.data);
    }
    Finish(state);
}

void EmbossOurs(benchmark::State& state) {
    SetThreads(state.range(1) > 1);
    const QImage& source = SharedImage();
    QImage destination = source.copy();
    for (auto _ : state) {
        Emboss(*ReadPixels(source), *LockPixels(destination, PixelAccess::Write),
               static_cast<int>(state.range(0)), false);
        benchmark::DoNotOptimize(destination.constBits());
    }
    Finish(state);
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"n", "cores"});
    for (int cores : {1, 2})
        for (int n : {3, 9, 25, 99})
            b->Args({n, cores});
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
}

void SmallSizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"n", "cores"});
    for (int cores : {1, 2})
        for (int n : {3, 25})
            b->Args({n, cores});
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
}

} // namespace

BENCHMARK_CAPTURE(Ours, Median, FilterKind::Median, 0.0)->Apply(Sizes);
BENCHMARK_CAPTURE(OpenCv, Median, Peer::Median)->Apply(Sizes);
BENCHMARK_CAPTURE(Ours, Mean, FilterKind::ArithmeticMean, 0.0)->Apply(Sizes);
BENCHMARK_CAPTURE(OpenCv, Mean, Peer::Mean)->Apply(Sizes);
BENCHMARK_CAPTURE(Ours, Maximum, FilterKind::Maximum, 0.0)->Apply(Sizes);
BENCHMARK_CAPTURE(OpenCv, Maximum, Peer::Maximum)->Apply(Sizes);
BENCHMARK_CAPTURE(Ours, Minimum, FilterKind::Minimum, 0.0)->Apply(Sizes);
BENCHMARK_CAPTURE(OpenCv, Minimum, Peer::Minimum)->Apply(Sizes);
BENCHMARK_CAPTURE(Ours, Sharpen, FilterKind::Sharpen, 0.5)->Apply(SmallSizes);
BENCHMARK_CAPTURE(OpenCv, Sharpen, Peer::Sharpen)->Apply(SmallSizes);
BENCHMARK(EmbossOurs)
    ->Name("Ours/Emboss")
    ->ArgNames({"n", "cores"})
    ->Args({3, 1})
    ->Args({3, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.5);
BENCHMARK_CAPTURE(OpenCv, Emboss, Peer::Emboss)
    ->ArgNames({"n", "cores"})
    ->Args({3, 1})
    ->Args({3, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.5);

BENCHMARK_MAIN();
