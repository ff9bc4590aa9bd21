// Analyze Objects on 20-megapixel layers (5477 x 3651): one with 10,000
// particles and one with a single huge ragged region, for Area and Circle
// objects, beside OpenCV's findContours and connectedComponentsWithStats on
// the same layer (OpenCV on one thread: findContours has no parallel form).
// The analysis measures its objects on up to four threads; "on N threads"
// fixes the number. "Trace only" rejects every region by a size limit: the
// scan, the tracing, the simplification and the area, without making
// objects.
#include "bench_support.h"

#include "binary/analyze_objects.h"
#include "lists/list_document_link.h"
#include "lists/list_entries.h"
#include "measure/object_operations.h"
#include "model/document.h"
#include "model/undo_stack.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int Width = bench::PhotoWidth;
constexpr int Height = bench::PhotoHeight;

enum LayerKind { Particles = 0, Ragged = 1 };

// 10,000 discs and ellipses of 4 to 14 pixels' radius, one in each cell of a
// 125 x 80 grid, jittered so that some of them touch.
cv::Mat ParticleLayer() {
    cv::Mat layer(Height, Width, CV_8U, cv::Scalar(0));
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int columns = 125, rows = 80;
    const double cellWidth = double(Width) / columns, cellHeight = double(Height) / rows;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            const cv::Point center(int((column + 0.2 + 0.6 * unit(random)) * cellWidth),
                                   int((row + 0.2 + 0.6 * unit(random)) * cellHeight));
            const int a = 4 + int(10 * unit(random)), b = 4 + int(10 * unit(random));
            cv::ellipse(layer, center, cv::Size(a, b), 180 * unit(random), 0, 360, cv::Scalar(255),
                        cv::FILLED);
        }
    return layer;
}

// One region over most of the image whose edge wanders by tens of pixels
// with fine detail: a disc's distance field plus smoothed noise, thresholded.
cv::Mat RaggedLayer() {
    cv::Mat noise(Height / 8, Width / 8, CV_32F);
    cv::randu(noise, cv::Scalar(-1.0f), cv::Scalar(1.0f));
    cv::GaussianBlur(noise, noise, cv::Size(0, 0), 2.0);
    cv::resize(noise, noise, cv::Size(Width, Height), 0, 0, cv::INTER_LINEAR);
    cv::Mat fine(Height, Width, CV_32F);
    cv::randu(fine, cv::Scalar(-1.0f), cv::Scalar(1.0f));
    cv::GaussianBlur(fine, fine, cv::Size(0, 0), 1.5);
    cv::Mat layer(Height, Width, CV_8U);
    const float cx = Width / 2.0f, cy = Height / 2.0f, radius = Height * 0.45f;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const float d = std::hypot(x - cx, y - cy) - radius;
            const float value = d + 600 * noise.at<float>(y, x) + 60 * fine.at<float>(y, x);
            layer.at<uint8_t>(y, x) = value < 0 ? 255 : 0;
        }
    // Keep the largest region only: the benchmark is about one huge outline.
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(layer, labels, stats, centroids, 8);
    int largest = 1;
    for (int i = 2; i < count; ++i)
        if (stats.at<int>(i, cv::CC_STAT_AREA) > stats.at<int>(largest, cv::CC_STAT_AREA))
            largest = i;
    return (labels == largest) & layer;
}

const cv::Mat& Layer(int kind) {
    // OpenCV on one thread: findContours has no other form, and
    // connectedComponentsWithStats stays comparable with it.
    static const bool singleThreaded = (cv::setNumThreads(1), true);
    (void)singleThreaded;
    static const cv::Mat layers[] = {ParticleLayer(), RaggedLayer()};
    return layers[kind];
}

const char* LayerName(int kind) {
    return kind == Particles ? "10000 particles" : "one ragged region";
}

void InstallDocument() {
    Document& document = TheDocument();
    if (document.hasImage())
        return;
    document.image = bench::PhotoLikeImage();
    document.displayImage = document.image;
    document.width = Width;
    document.height = Height;
    document.origin = QPointF(0, Height);
}

void InstallLayer(int kind) {
    const cv::Mat& layer = Layer(kind);
    TheDocument().binaryLayer.pixels.assign(layer.data, layer.data + layer.total());
}

// `threads` 0: as many as the analysis chooses.
void Analyze(benchmark::State& state, ToolType type, const AnalysisSettings& settings,
             int threads = 0) {
    const int kind = int(state.range(0));
    InstallDocument();
    int made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DeleteAll();
        ClearUndo();
        InstallLayer(kind);
        state.ResumeTiming();
        made =
            threads > 0 ? AnalyzeObjects(type, settings, threads) : AnalyzeObjects(type, settings);
    }
    state.SetLabel(LayerName(kind));
    state.counters["objects"] = made;
    size_t mostVertices = 0;
    for (const MeasureObject& object : TheDocument().objects)
        mostVertices = std::max(mostVertices, object.points.size());
    state.counters["most vertices"] = double(mostVertices);
    DeleteAll();
    ClearUndo();
}

void BM_AnalyzeArea(benchmark::State& state) {
    Analyze(state, tool::Area, AnalysisSettings());
}

void BM_AnalyzeAreaOnThreads(benchmark::State& state) {
    Analyze(state, tool::Area, AnalysisSettings(), int(state.range(1)));
}

void BM_AnalyzeAreaNoNesting(benchmark::State& state) {
    AnalysisSettings settings;
    settings.objectsContainObjects = false;
    Analyze(state, tool::Area, settings);
}

// With the measurements list and the statistics following the document, as
// in the program: every object becomes a list row.
void BM_AnalyzeAreaListed(benchmark::State& state) {
    const int kind = int(state.range(0));
    InstallDocument();
    ConnectListToDocument();
    int made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DeleteAll();
        ClearUndo();
        TheMeasurementsList().clear();
        InstallLayer(kind);
        state.ResumeTiming();
        made = AnalyzeObjects(tool::Area, AnalysisSettings());
    }
    state.SetLabel(LayerName(kind));
    state.counters["objects"] = made;
    state.counters["rows"] = TheMeasurementsList().rowCount();
    DisconnectListFromDocument();
    TheMeasurementsList().clear();
    DeleteAll();
    ClearUndo();
}

void BM_AnalyzeCircle(benchmark::State& state) {
    Analyze(state, tool::Circle, AnalysisSettings());
}

void BM_AnalyzeTraceOnly(benchmark::State& state) {
    AnalysisSettings settings;
    settings.maximumAreaOn = true;
    settings.maximumArea = -1; // rejects every region
    Analyze(state, tool::Area, settings);
}

// What one computation of the analysed objects' measures costs: the share of
// BM_AnalyzeArea that is measuring rather than the analysis itself.
void BM_RecomputeAnalysedAreas(benchmark::State& state) {
    const int kind = int(state.range(0));
    InstallDocument();
    DeleteAll();
    ClearUndo();
    InstallLayer(kind);
    AnalyzeObjects(tool::Area, AnalysisSettings());
    for (auto _ : state)
        RecomputeAll(false);
    state.SetLabel(LayerName(kind));
    state.counters["objects"] = double(TheDocument().objects.size());
    DeleteAll();
    ClearUndo();
}

void BM_OpenCvFindContours(benchmark::State& state, int mode) {
    const cv::Mat& layer = Layer(int(state.range(0)));
    size_t found = 0;
    for (auto _ : state) {
        std::vector<std::vector<cv::Point>> contours;
        std::vector<cv::Vec4i> hierarchy;
        cv::findContours(layer, contours, hierarchy, mode, cv::CHAIN_APPROX_NONE);
        found = contours.size();
        benchmark::DoNotOptimize(contours.data());
    }
    state.SetLabel(LayerName(int(state.range(0))));
    state.counters["contours"] = double(found);
}

void BM_OpenCvFindContoursExternal(benchmark::State& state) {
    BM_OpenCvFindContours(state, cv::RETR_EXTERNAL);
}

void BM_OpenCvFindContoursCcomp(benchmark::State& state) {
    BM_OpenCvFindContours(state, cv::RETR_CCOMP);
}

void BM_OpenCvConnectedComponentsWithStats(benchmark::State& state) {
    const cv::Mat& layer = Layer(int(state.range(0)));
    int found = 0;
    cv::Mat labels, stats, centroids;
    for (auto _ : state) {
        found = cv::connectedComponentsWithStats(layer, labels, stats, centroids, 8) - 1;
        benchmark::DoNotOptimize(labels.data);
    }
    state.SetLabel(LayerName(int(state.range(0))));
    state.counters["regions"] = found;
}

// The analysis runs on several threads: "Time" is wall-clock time for every
// benchmark alike, "CPU" the process's CPU time, all threads included. The
// machines these run on are shared; wall time is the one that shows the
// gain, CPU time the one that shows the cost.
#define TIMING ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()
#define LAYERS ->Arg(Particles)->Arg(Ragged) TIMING
BENCHMARK(BM_OpenCvFindContoursExternal) LAYERS;
BENCHMARK(BM_OpenCvFindContoursCcomp) LAYERS;
BENCHMARK(BM_OpenCvConnectedComponentsWithStats) LAYERS;
BENCHMARK(BM_AnalyzeTraceOnly) LAYERS;
BENCHMARK(BM_AnalyzeArea) LAYERS;
BENCHMARK(BM_AnalyzeAreaOnThreads)
    ->ArgsProduct({{Particles, Ragged}, {1, 2, 4}})
    ->ArgNames({"layer", "threads"}) TIMING;
BENCHMARK(BM_AnalyzeAreaNoNesting) LAYERS;
BENCHMARK(BM_AnalyzeAreaListed) LAYERS;
BENCHMARK(BM_RecomputeAnalysedAreas) LAYERS;
// The center fit is cubic in the vertices; outlines above 200 vertices are
// fitted to 200 points along them.
BENCHMARK(BM_AnalyzeCircle) LAYERS;

} // namespace

BENCHMARK_MAIN();
