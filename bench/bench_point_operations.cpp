// Point operations and Background Correction on a 20-megapixel RGB image
// (5477 x 3651, BGR888), beside OpenCV's nearest equivalents in the same run:
// - Contrast Auto Fix (histogram, levels, stretched copy) against
//   cv::normalize with NORM_MINMAX (a min-max stretch without the thousandth
//   cut-off, so a little less work);
// - Background Correction against the same pipeline in OpenCV: the blue
//   channel reduced with INTER_AREA, cv::GaussianBlur with our kernel's size
//   and sigma, enlarged with INTER_LINEAR, and the image divided by it with
//   cv::divide (without the histogram-based rescale);
// - the blur of the reduced background alone against cv::GaussianBlur.
// The other operations run once per iteration for their own figures.
#include "imaging/background_correction.h"
#include "imaging/color_operations.h"
#include "imaging/despeckle.h"
#include "imaging/level_operations.h"
#include "imaging/pixel_access.h"

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QCoreApplication>
#include <QImage>

#include <filesystem>

namespace {

constexpr int Width = bench::PhotoWidth;
constexpr int Height = bench::PhotoHeight;

const QImage& SharedImage() {
    // Built once and shared by every benchmark; the benchmarks that write to the image work on
    // copies of it.
    static const QImage image = bench::PhotoLikeImage(40);
    return image;
}

// Wraps the QImage pixels without copying them; bytesPerLine is the row step, so padded rows are
// read correctly, and const_cast is needed only because cv::Mat takes a non-const pointer.
cv::Mat MatOf(const QImage& image) {
    return cv::Mat(image.height(), image.width(), CV_8UC3, const_cast<uchar*>(image.constBits()),
                   static_cast<size_t>(image.bytesPerLine()));
}

void SetBytes(benchmark::State& state) {
    // 5477 x 3651 x 3 = 59,989,581 bytes per iteration.
    state.SetBytesProcessed(state.iterations() * int64_t(Width) * Height * 3);
}

void BM_ContrastAutoFix(benchmark::State& state) {
    const QImage& image = SharedImage();
    for (auto _ : state) {
        // The histogram, the levels derived from it and the stretched copy are all rebuilt on
        // every iteration, so the whole chain is timed.
        const Levels levels = ContrastAutoFixLevels(ChannelHistogram(*ReadPixels(image)));
        QImage result = StretchLevels(image, levels.lower, levels.upper);
        benchmark::DoNotOptimize(result.constBits());
    }
    SetBytes(state);
}

void BM_OpenCvNormalizeMinMax(benchmark::State& state) {
    const cv::Mat source = MatOf(SharedImage());
    cv::Mat result;
    for (auto _ : state) {
        // NORM_MINMAX maps the smallest value to 0 and the largest to 255, taken over all channels
        // together.
        cv::normalize(source, result, 0, 255, cv::NORM_MINMAX);
        benchmark::DoNotOptimize(result.data);
    }
    SetBytes(state);
}

void BM_BackgroundCorrection(benchmark::State& state) {
    QImage image = SharedImage().copy();
    for (auto _ : state) {
        state.PauseTiming();
        // CorrectBackground works in place, so each iteration restores an untouched copy, untimed;
        // without this, every iteration after the first would correct an already corrected image.
        image = SharedImage().copy();
        state.ResumeTiming();
        CorrectBackground(*LockPixels(image, PixelAccess::ReadWrite));
        benchmark::DoNotOptimize(image.constBits());
    }
    SetBytes(state);
}

void BM_OpenCvBackgroundPipeline(benchmark::State& state) {
    const cv::Mat source = MatOf(SharedImage());
    // The same reduced size and kernel that our correction uses, so both sides blur a background
    // of equal size.
    const BackgroundSize reduced = BackgroundEstimateSize(Width, Height);
    const GaussianKernel kernel = BackgroundKernel(reduced.width, reduced.height);
    // A sigma of the shorter reduced side over 20: for example, a shorter side of 400 gives a
    // sigma of 20.
    const double sigma = std::min(reduced.width, reduced.height) / 20.0;
    // The kernel always has an odd size: a half of 10 gives 21.
    const int size = 2 * kernel.half + 1;
    cv::Mat blue, small, blurred, background, background3, result;
    for (auto _ : state) {
        // Channel 0 of BGR888 data is blue.
        cv::extractChannel(source, blue, 0);
        cv::resize(blue, small, cv::Size(reduced.width, reduced.height), 0, 0, cv::INTER_AREA);
        cv::GaussianBlur(small, blurred, cv::Size(size, size), sigma, sigma, cv::BORDER_REPLICATE);
        cv::resize(blurred, background, source.size(), 0, 0, cv::INTER_LINEAR);
        // The background is copied into three channels because cv::divide needs both operands to
        // have the same channel count.
        cv::merge(std::vector<cv::Mat>{background, background, background}, background3);
        // Computes source x 128 / background per element, saturated to 8 bits: 100 over a
        // background of 200 gives 64.
        cv::divide(source, background3, result, 128.0);
        benchmark::DoNotOptimize(result.data);
    }
    SetBytes(state);
}

void BM_GaussianBackgroundReduced(benchmark::State& state) {
    const BackgroundSize reduced = BackgroundEstimateSize(Width, Height);
    // Reduced once, outside the loop; each iteration copies it first because GaussianBackground
    // changes its buffer in place.
    const GreyBuffer small =
        ReduceFirstByte(*ReadPixels(SharedImage()), reduced.width, reduced.height);
    for (auto _ : state) {
        GreyBuffer buffer = small;
        GaussianBackground(buffer);
        benchmark::DoNotOptimize(buffer.bytes.data());
    }
    // Packs width x 1000 + height: a reduction to 548 x 365 would show as 548365.
    state.counters["size"] = reduced.width * 1000 + reduced.height;
}

void BM_OpenCvGaussianBlurReduced(benchmark::State& state) {
    const BackgroundSize reduced = BackgroundEstimateSize(Width, Height);
    const GreyBuffer small =
        ReduceFirstByte(*ReadPixels(SharedImage()), reduced.width, reduced.height);
    // No row step is passed, so the buffer is read as rows of exactly reduced.width bytes each.
    const cv::Mat source(reduced.height, reduced.width, CV_8UC1,
                         const_cast<uint8_t*>(small.bytes.data()));
    const GaussianKernel kernel = BackgroundKernel(reduced.width, reduced.height);
    const double sigma = std::min(reduced.width, reduced.height) / 20.0;
    cv::Mat result;
    for (auto _ : state) {
        // The same size and sigma that BackgroundKernel and the pipeline benchmark use.
        cv::GaussianBlur(source, result, cv::Size(2 * kernel.half + 1, 2 * kernel.half + 1), sigma,
                         sigma, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(result.data);
    }
}

// One side below 500: the blur runs on the whole image (499 x 40,000, also
// 20 megapixels).
void BM_BackgroundCorrectionFullSizeBlur(benchmark::State& state) {
    // 499 x 40,000 = 19,960,000 pixels, close to the photograph's count.
    QImage image(499, 40000, QImage::Format_BGR888);
    const QImage& source = SharedImage();
    // Each row copies 499 pixels from source row y % Height, starting 499 pixels further right for
    // each full pass down the source: y = 4000 takes row 349, columns 499 to 997.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), source.constScanLine(y % Height) + 3 * (y / Height) * 499,
                    3 * 499);
    for (auto _ : state) {
        CorrectBackground(*LockPixels(image, PixelAccess::ReadWrite));
        benchmark::DoNotOptimize(image.constBits());
    }
    SetBytes(state);
}

void BM_Despeckle(benchmark::State& state) {
    // A private copy, because the shared image is const and other benchmarks read it.
    QImage image = SharedImage().copy();
    for (auto _ : state) {
        DespecklePixels(*LockPixels(image, PixelAccess::ReadWrite));
        benchmark::DoNotOptimize(image.constBits());
    }
    SetBytes(state);
}

void BM_Invert(benchmark::State& state) {
    QImage image = SharedImage().copy();
    for (auto _ : state) {
        InvertPixels(*LockPixels(image, PixelAccess::ReadWrite), AllChannels);
        benchmark::DoNotOptimize(image.constBits());
    }
    SetBytes(state);
}

void BM_ConvertToGrayscale(benchmark::State& state) {
    QImage image = SharedImage().copy();
    for (auto _ : state) {
        GrayscalePixels(*LockPixels(image, PixelAccess::ReadWrite));
        benchmark::DoNotOptimize(image.constBits());
    }
    SetBytes(state);
}

void BM_SelectiveColorBrightness(benchmark::State& state) {
    const QImage& image = SharedImage();
    for (auto _ : state) {
        QImage result = SelectiveColorBrightness(image, 300, 200, 256);
        benchmark::DoNotOptimize(result.constBits());
    }
    SetBytes(state);
}

void BM_ConvertToColor(benchmark::State& state) {
    const QImage& image = SharedImage();
    for (auto _ : state) {
        QImage result = ConvertToColor(image, 5, 0);
        benchmark::DoNotOptimize(result.constBits());
    }
    SetBytes(state);
}

BENCHMARK(BM_ContrastAutoFix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvNormalizeMinMax)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackgroundCorrection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvBackgroundPipeline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GaussianBackgroundReduced)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvGaussianBlurReduced)->Unit(benchmark::kMillisecond);
// Two fixed iterations each for these two slow operations.
BENCHMARK(BM_BackgroundCorrectionFullSizeBlur)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Despeckle)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Invert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertToGrayscale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectiveColorBrightness)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertToColor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Image plugins (JPEG) are found through the application object.
    QCoreApplication application(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
