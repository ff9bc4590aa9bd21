// Geometric transforms of a 20-megapixel photograph (5477 x 3651, BGR888)
// beside OpenCV in the same run: the quarter turn against cv::rotate, the
// flips against cv::flip, resizing to half size against cv::resize with
// INTER_AREA and to double size against INTER_LINEAR (the closest matches of
// Qt's smooth scaling), and the straighten rotation by 10 degrees against
// cv::warpAffine with bilinear interpolation into the same enlarged size.
// The binary layer's turn (one byte per pixel) is timed on its own.
// Enlarging runs in bands of rows on every core and Qt's painter and
// scaling use its thread pool, while OpenCV runs on one thread: the CPU
// column (all threads of the process) compares the work done, the Time
// column the wait.
#include "imaging/pixel_access.h"
#include "imaging/resize_image.h"
#include "imaging/rotate_flip.h"
#include "imaging/straighten_image.h"

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QGuiApplication>
#include <QImage>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int Width = bench::PhotoWidth;
constexpr int Height = bench::PhotoHeight;

const QImage& SharedImage() {
    static const QImage image = bench::PhotoLikeImage();
    return image;
}

cv::Mat MatOf(const QImage& image) {
    return cv::Mat(image.height(), image.width(), CV_8UC3, const_cast<uchar*>(image.constBits()),
                   static_cast<size_t>(image.bytesPerLine()));
}

void SetPixels(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * int64_t(Width) * Height);
}

void BM_RotateFlipImage(benchmark::State& state) {
    const auto kind = static_cast<TransformKind>(state.range(0));
    for (auto _ : state) {
        QImage result = RotateFlipImage(SharedImage(), kind);
        benchmark::DoNotOptimize(result.constBits());
    }
    SetPixels(state);
}

void BM_OpenCvRotateFlip(benchmark::State& state) {
    const cv::Mat source = MatOf(SharedImage());
    const auto kind = static_cast<TransformKind>(state.range(0));
    for (auto _ : state) {
        cv::Mat result;
        switch (kind) {
        case TransformKind::RotateRight:
            cv::rotate(source, result, cv::ROTATE_90_CLOCKWISE);
            break;
        case TransformKind::FlipHorizontal:
            cv::flip(source, result, 1);
            break;
        default:
            cv::flip(source, result, 0);
            break;
        }
        benchmark::DoNotOptimize(result.data);
    }
    SetPixels(state);
}

void BM_RotateLayer(benchmark::State& state) {
    std::vector<uint8_t> layer(size_t(Width) * Height);
    for (size_t i = 0; i < layer.size(); ++i)
        layer[i] = (i / 7) % 3 == 0 ? 255 : 0;
    for (auto _ : state) {
        std::vector<uint8_t> turned =
            RotateFlipBytes(layer, Width, Height, TransformKind::RotateRight);
        benchmark::DoNotOptimize(turned.data());
    }
    SetPixels(state);
}

// range(0): the new size in percent of the old.
void BM_ScaledImage(benchmark::State& state) {
    const int percent = static_cast<int>(state.range(0));
    for (auto _ : state) {
        QImage result = ScaledImage(SharedImage(), Width * percent / 100, Height * percent / 100);
        benchmark::DoNotOptimize(result.constBits());
    }
    SetPixels(state);
}

void BM_OpenCvResize(benchmark::State& state) {
    const int percent = static_cast<int>(state.range(0));
    const cv::Mat source = MatOf(SharedImage());
    for (auto _ : state) {
        cv::Mat result;
        cv::resize(source, result, cv::Size(Width * percent / 100, Height * percent / 100), 0, 0,
                   percent < 100 ? cv::INTER_AREA : cv::INTER_LINEAR);
        benchmark::DoNotOptimize(result.data);
    }
    SetPixels(state);
}

StraightenGeometry TenDegrees() {
    const std::array<QPointF, 4> corners = {QPointF(0, 0), QPointF(Width, 0), QPointF(0, Height),
                                            QPointF(Width, Height)};
    return StraightenGeometryFor(-10 * std::numbers::pi / 180, Width, Height, corners);
}

void BM_StraightenedImage(benchmark::State& state) {
    const StraightenGeometry geometry = TenDegrees();
    for (auto _ : state) {
        QImage result = StraightenedImage(SharedImage(), geometry);
        benchmark::DoNotOptimize(result.constBits());
    }
    SetPixels(state);
}

void BM_OpenCvWarpAffine(benchmark::State& state) {
    const StraightenGeometry geometry = TenDegrees();
    const PointTransform& t = geometry.transform;
    // x' = x cos + y sin + (shift and centre terms); the same map as ours.
    const double cx = t.centre.x(), cy = t.centre.y();
    const cv::Matx23d map(t.cosine, t.sine, cx - cx * t.cosine - cy * t.sine + t.shift.x(), -t.sine,
                          t.cosine, cy - cy * t.cosine + cx * t.sine + t.shift.y());
    const cv::Mat source = MatOf(SharedImage());
    for (auto _ : state) {
        cv::Mat result;
        cv::warpAffine(source, result, map, cv::Size(geometry.width, geometry.height),
                       cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(160, 160, 160));
        benchmark::DoNotOptimize(result.data);
    }
    SetPixels(state);
}

constexpr int Right = static_cast<int>(TransformKind::RotateRight);
constexpr int Horizontal = static_cast<int>(TransformKind::FlipHorizontal);
constexpr int Vertical = static_cast<int>(TransformKind::FlipVertical);

BENCHMARK(BM_RotateFlipImage)
    ->Arg(Right)
    ->Arg(Horizontal)
    ->Arg(Vertical)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvRotateFlip)
    ->Arg(Right)
    ->Arg(Horizontal)
    ->Arg(Vertical)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateLayer)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaledImage)
    ->Arg(50)
    ->Arg(200)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvResize)
    ->Arg(50)
    ->Arg(200)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StraightenedImage)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvWarpAffine)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // QPainter draws the straightened image; the offscreen platform needs no
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // One thread for OpenCV; the CPU times (all threads of the process)
    // compare, whatever else the machine runs.
    cv::setNumThreads(1);
    return bench::RunBenchmarks(argc, argv);
}
