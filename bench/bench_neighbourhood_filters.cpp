// The neighbourhood filters on a 20-megapixel RGB image (5477 x 3651,
// BGR888), each beside OpenCV's function for the same work in the same run,
// with replicated borders everywhere:
// - median against cv::medianBlur,
// - mean against cv::blur (it rounds where we truncate; the same sums),
// - maximum and minimum against cv::dilate and cv::erode with a square
//   kernel,
// - Sharpen against a box-blur unsharp mask (cv::blur, cv::addWeighted),
// - Emboss against cv::filter2D with a 3 x 3 relief kernel,
// - the geometric mean against log, cv::boxFilter and exp in single
//   precision, the contraharmonic mean against two box filters of v^(Q+1)
//   and v^Q; the harmonic and Yp means have no peer of their own (the same
//   box filters over 1/v or v^P).
// Window sizes 3, 9, 25 and 99 (3, 15 and 99 for the real-valued means,
// also on a 1-megapixel crop, where the direct sums of large windows take
// seconds on the full image). The "/cores:1" set runs both sides on one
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

// The centre 1/20 of the photograph (1224 x 816).
const QImage& SmallImage() {
    static const QImage image = SharedImage().copy(2126, 1417, 1224, 816);
    return image;
}

// range(2) picks the image: 0 the full photograph, 1 the crop.
const QImage& ImageOf(const benchmark::State& state) {
    return state.range(2) == 1 ? SmallImage() : SharedImage();
}

cv::Mat MatOf(const QImage& image) {
    return cv::Mat(image.height(), image.width(), CV_8UC3, const_cast<uchar*>(image.constBits()),
                   static_cast<size_t>(image.bytesPerLine()));
}

void SetThreads(bool all) {
    SetFilterThreadCount(all ? 0 : 1);
    cv::setNumThreads(all ? -1 : 1);
}

void Finish(benchmark::State& state, const QImage& image) {
    state.SetBytesProcessed(state.iterations() * int64_t(image.width()) * image.height() * 3);
}

void Finish(benchmark::State& state) {
    Finish(state, SharedImage());
}

void RunOurs(benchmark::State& state, const QImage& source, FilterKind kind, int integer,
             double real) {
    const int n = static_cast<int>(state.range(0));
    SetThreads(state.range(1) > 1);
    QImage destination = source.copy();
    const ConstPixelView in = *ReadPixels(source);
    const PixelView out = *LockPixels(destination, PixelAccess::Write);
    for (auto _ : state) {
        NeighbourhoodFilter(kind, in, out, n, integer, real);
        benchmark::DoNotOptimize(destination.constBits());
    }
    Finish(state, source);
}

void Ours(benchmark::State& state, FilterKind kind, int integer, double real) {
    RunOurs(state, SharedImage(), kind, integer, real);
}

// The real-valued means, on the image range(2) picks.
void OursMean(benchmark::State& state, FilterKind kind, int integer, double real) {
    RunOurs(state, ImageOf(state), kind, integer, real);
}

enum class MeanPeer { Geometric, Contraharmonic };

// Per channel in single precision: v -> term(s), box filters with
// replicated borders, then the mean from the window means of the terms.
void OpenCvMean(benchmark::State& state, MeanPeer peer, double order) {
    const int n = static_cast<int>(state.range(0));
    SetThreads(state.range(1) > 1);
    const QImage& image = ImageOf(state);
    const cv::Mat source = MatOf(image);
    cv::Mat values, terms, sums, otherTerms, otherSums, destination;
    const cv::Size window(n, n);
    for (auto _ : state) {
        source.convertTo(values, CV_32F);
        if (peer == MeanPeer::Geometric) {
            cv::log(values, terms); // undefined at 0: the peer does the work, not the zero rule
            cv::boxFilter(terms, sums, -1, window, cv::Point(-1, -1), true, cv::BORDER_REPLICATE);
            cv::exp(sums, sums);
            sums.convertTo(destination, CV_8U);
        } else {
            cv::pow(values, order, terms);
            cv::pow(values, order + 1, otherTerms);
            cv::boxFilter(terms, sums, -1, window, cv::Point(-1, -1), false, cv::BORDER_REPLICATE);
            cv::boxFilter(otherTerms, otherSums, -1, window, cv::Point(-1, -1), false,
                          cv::BORDER_REPLICATE);
            cv::divide(otherSums, sums, sums);
            sums.convertTo(destination, CV_8U);
        }
        benchmark::DoNotOptimize(destination.data);
    }
    Finish(state, image);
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

// n, cores, image (0 full, 1 crop).
void MeanSizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"n", "cores", "image"});
    for (int image : {0, 1})
        for (int cores : {1, 2})
            for (int n : {3, 15, 99})
                b->Args({n, cores, image});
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

BENCHMARK_CAPTURE(Ours, Median, FilterKind::Median, 0, 0.0)->Apply(Sizes);
BENCHMARK_CAPTURE(OpenCv, Median, Peer::Median)->Apply(Sizes);
BENCHMARK_CAPTURE(Ours, Mean, FilterKind::ArithmeticMean, 0, 0.0)->Apply(Sizes);
BENCHMARK_CAPTURE(OpenCv, Mean, Peer::Mean)->Apply(Sizes);
BENCHMARK_CAPTURE(Ours, Maximum, FilterKind::Maximum, 0, 0.0)->Apply(Sizes);
BENCHMARK_CAPTURE(OpenCv, Maximum, Peer::Maximum)->Apply(Sizes);
BENCHMARK_CAPTURE(Ours, Minimum, FilterKind::Minimum, 0, 0.0)->Apply(Sizes);
BENCHMARK_CAPTURE(OpenCv, Minimum, Peer::Minimum)->Apply(Sizes);
BENCHMARK_CAPTURE(Ours, Sharpen, FilterKind::Sharpen, 0, 0.5)->Apply(SmallSizes);
BENCHMARK_CAPTURE(OpenCv, Sharpen, Peer::Sharpen)->Apply(SmallSizes);
BENCHMARK_CAPTURE(OursMean, GeometricMean, FilterKind::GeometricMean, 0, 0.0)->Apply(MeanSizes);
BENCHMARK_CAPTURE(OpenCvMean, GeometricMean, MeanPeer::Geometric, 0.0)->Apply(MeanSizes);
BENCHMARK_CAPTURE(OursMean, HarmonicMean, FilterKind::HarmonicMean, 0, 0.0)->Apply(MeanSizes);
BENCHMARK_CAPTURE(OursMean, ContraharmonicMean, FilterKind::ContraharmonicMean, 0, 2.0)
    ->Apply(MeanSizes);
BENCHMARK_CAPTURE(OpenCvMean, ContraharmonicMean, MeanPeer::Contraharmonic, 2.0)->Apply(MeanSizes);
BENCHMARK_CAPTURE(OursMean, YpMean, FilterKind::YpMean, 3, 0.0)->Apply(MeanSizes);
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
