// Magic Contour on a 20-megapixel image (5477 x 3651) with a click in a blob
// of about 5 megapixels with a wavy edge, in a small disc, and on an image of
// noise alone, where the region spans the whole image at every tolerance and
// each retry grows and clears it again. Beside it OpenCV's floodFill over the
// same blob with the same range (4-connected, one thread): the growing alone,
// without the brightness image, tracing and outline.
#include "bench_support.h"

#include "measure/magic_contour.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QCoreApplication>
#include <QImage>

#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

constexpr int Width = bench::PhotoWidth;
constexpr int Height = bench::PhotoHeight;

// Large blob: centre and mean radius; its edge wanders by up to 15 %.
constexpr int BlobX = 2700, BlobY = 1825, BlobRadius = 1300;
// Small disc.
constexpr int DiscX = 5000, DiscY = 400, DiscRadius = 30;

enum Scene { LargeBlob = 0, SmallDisc = 1, NoiseOnly = 2 };

const char* SceneName(int scene) {
    switch (scene) {
    case LargeBlob:
        return "large blob (5 MP)";
    case SmallDisc:
        return "small disc (2,800 px)";
    default:
        return "noise only (fails)";
    }
}

bool InBlob(int x, int y) {
    const double dx = x - BlobX, dy = y - BlobY;
    const double angle = std::atan2(dy, dx);
    const double radius =
        BlobRadius * (1 + 0.1 * std::sin(7 * angle) + 0.05 * std::sin(23 * angle));
    return dx * dx + dy * dy <= radius * radius;
}

bool InDisc(int x, int y) {
    const int dx = x - DiscX, dy = y - DiscY;
    return dx * dx + dy * dy <= DiscRadius * DiscRadius;
}

// Grey 40 in the background, 160 in the blob and the disc, with +-3 levels
// of noise everywhere; with noise only, grey 100 +- 3.
QImage SceneImage(int scene) {
    QImage image(Width, Height, QImage::Format_BGR888);
    uint32_t state = 99;
    for (int y = 0; y < Height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < Width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int noise = static_cast<int>(state >> 29) - 3;
            const int base = scene == NoiseOnly ? 100 : (InBlob(x, y) || InDisc(x, y)) ? 160 : 40;
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = static_cast<uchar>(base + noise);
        }
    }
    return image;
}

const QImage& Scene(int scene) {
    static QImage blobs = SceneImage(LargeBlob);
    static QImage noise = SceneImage(NoiseOnly);
    return scene == NoiseOnly ? noise : blobs;
}

QPoint ClickOf(int scene) {
    switch (scene) {
    case LargeBlob:
        return QPoint(BlobX, BlobY);
    case SmallDisc:
        return QPoint(DiscX, DiscY);
    default:
        return QPoint(Width / 2, Height / 2);
    }
}

void BM_MagicContour(benchmark::State& state) {
    const int scene = int(state.range(0));
    const QImage& image = Scene(scene);
    const QPoint click = ClickOf(scene);
    size_t vertices = 0;
    for (auto _ : state) {
        const auto outline = MagicContour(image, click, click, 5);
        vertices = outline ? outline->size() : 0;
        benchmark::DoNotOptimize(outline);
    }
    state.SetLabel(SceneName(scene));
    state.counters["vertices"] = double(vertices);
}

// The region the blob's click grows at tolerance 5 is within about +-10
// grey levels of 160 (the sample's SD is about 2 levels); floodFill gets the
// same range on the grey image.
void BM_OpenCvFloodFill(benchmark::State& state) {
    const int scene = int(state.range(0));
    static cv::Mat grey = [] {
        const QImage& image = Scene(LargeBlob);
        cv::Mat bgr(Height, Width, CV_8UC3, const_cast<uchar*>(image.constBits()),
                    size_t(image.bytesPerLine()));
        cv::Mat g;
        cv::cvtColor(bgr, g, cv::COLOR_BGR2GRAY);
        return g;
    }();
    const QPoint click = ClickOf(scene);
    int filled = 0;
    for (auto _ : state) {
        cv::Mat mask(Height + 2, Width + 2, CV_8U, cv::Scalar(0));
        filled = cv::floodFill(grey, mask, cv::Point(click.x(), click.y()), cv::Scalar(0), nullptr,
                               cv::Scalar(10), cv::Scalar(10),
                               4 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY);
        benchmark::DoNotOptimize(mask.data);
    }
    state.SetLabel(SceneName(scene));
    state.counters["pixels"] = filled;
}

// CPU time is the figure to compare: the machines these run on are shared.
BENCHMARK(BM_MagicContour)
    ->Arg(LargeBlob)
    ->Arg(SmallDisc)
    ->Arg(NoiseOnly)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvFloodFill)->Arg(LargeBlob)->Arg(SmallDisc)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
