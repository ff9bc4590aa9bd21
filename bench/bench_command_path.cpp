// What a user's command costs beside the work it does: each script command
// run through the interpreter on a 20-megapixel photograph, as orvalis-cli
// runs it (no undo entries), beside its bare kernel on buffers made
// beforehand and beside OpenCV's nearest equivalent, on the same number of
// threads. After the runs a table gives the ratios: the command against its
// kernel plus one copy of the image (the working copy a neighbourhood filter
// reads from), and against OpenCV.
//
//   bench_command_path [--benchmark_filter=...]
#include "bench_support.h"

#include "binary/analyze_objects.h"
#include "binary/morphology.h"
#include "binary/noise_reduction.h"
#include "imaging/color_operations.h"
#include "imaging/display_image.h"
#include "imaging/luma_threshold.h"
#include "imaging/neighbourhood_filter.h"
#include "imaging/pixel_access.h"
#include "model/document.h"
#include "model/tool_type.h"
#include "model/row_bands.h"
#include "model/settings.h"
#include "model/undo_stack.h"
#include "script/script_run.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Lower and Upper are the BINARIZE bounds shared by the command script, the bare kernel and
// PhotoLayer, so every binary command and its kernel start from the same layer; OpenCvBinarize
// uses only Upper, with an inverted threshold, since Lower is 0.
constexpr int Lower = 0;
constexpr int Upper = 120;

// Built once on first use and then shared by every benchmark; ResetDocument and InvertKernel work
// on copies of it, so runs never alter this image.
const QImage& Photo() {
    static const QImage photo = bench::PhotoLikeImage();
    return photo;
}

// The layer BINARIZE(0, 120) makes of the photograph.
const std::vector<uint8_t>& PhotoLayer() {
    // The lambda runs once, on the first call; count is filled by ThresholdLuma but is not used
    // here.
    static const std::vector<uint8_t> layer = [] {
        int64_t count = 0;
        return ThresholdLuma(*ReadPixels(Photo()), Lower, Upper, count);
    }();
    return layer;
}

// Wraps the image's own bytes without copying, with three bytes per pixel and bytesPerLine as the
// row step so any row padding is skipped; the image must outlive the returned Mat, and writing
// through it changes the image.
cv::Mat MatOf(const QImage& image) {
    return cv::Mat(image.height(), image.width(), CV_8UC3, const_cast<uchar*>(image.constBits()),
                   static_cast<size_t>(image.bytesPerLine()));
}

// The document as a fresh open leaves it: the photograph, its display image,
// and for the binary commands the layer.
void ResetDocument(bool withLayer) {
    // Assigning a fresh Document first drops everything a previous command left behind, so each
    // iteration starts from the same state; the display image is refreshed last so it is built
    // from the new image and layer.
    Document& document = TheDocument();
    document = Document();
    document.image = CopyImage(Photo());
    document.width = document.image.width();
    document.height = document.image.height();
    if (withLayer) {
        document.binaryLayer.pixels = PhotoLayer();
        document.binaryLayer.lowerThreshold = Lower;
        document.binaryLayer.upperThreshold = Upper;
    }
    RefreshDisplayImage();
}

void RunCommand(benchmark::State& state, const char* command, bool withLayer) {
    // The command is wrapped in braces to form a one-statement script block, built once outside
    // the loop.
    const QString script = QStringLiteral("{ %1 }").arg(QLatin1String(command));
    for (auto _ : state) {
        // The reset runs with the clock paused, so only RunScript is timed.
        state.PauseTiming();
        ResetDocument(withLayer);
        state.ResumeTiming();
        const ScriptRunResult result = RunScript(script, {}, false);
        if (result.outcome == ScriptRunOutcome::Failed)
            state.SkipWithError("the script failed");
    }
    // Clears the document after the runs so the copies of the photograph and layer are not held
    // while later benchmarks run.
    TheDocument() = Document();
}

// ---- bare kernels ----------------------------------------------------------

void ImageCopy(benchmark::State& state) {
    // One memcpy of the whole photograph per iteration; PrintTable adds this time to the kernel of
    // every row whose plusCopy is set.
    const ConstPixelView source = *ReadPixels(Photo());
    QImage target = NewImage(Photo().width(), Photo().height());
    for (auto _ : state) {
        std::memcpy(target.bits(), source.firstRow, static_cast<size_t>(Photo().sizeInBytes()));
        benchmark::DoNotOptimize(target.constBits());
    }
}

// Reads the photograph and writes into a separate image made beforehand, so no copy happens inside
// the loop; the command must make that copy itself, which is why the filter rows set plusCopy.
void FilterKernel(benchmark::State& state, FilterKind kind, int size) {
    const ConstPixelView source = *ReadPixels(Photo());
    QImage target = NewImage(Photo().width(), Photo().height());
    const PixelView destination = *LockPixels(target, PixelAccess::Write);
    for (auto _ : state)
        NeighbourhoodFilter(kind, source, destination, size, 0, 0.0);
}

// Inverts the same copy in place every iteration, so it alternates between the photograph and its
// negative; both cost the same work.
void InvertKernel(benchmark::State& state) {
    QImage image = CopyImage(Photo());
    const PixelView pixels = *LockPixels(image, PixelAccess::ReadWrite);
    for (auto _ : state)
        InvertPixels(pixels, 7);
}

// The layer is allocated once beforehand and ThresholdLumaInto fills it, so the loop times the
// thresholding without an allocation.
void BinarizeKernel(benchmark::State& state) {
    const ConstPixelView source = *ReadPixels(Photo());
    std::vector<uint8_t> layer(static_cast<size_t>(source.width) * source.height);
    for (auto _ : state)
        benchmark::DoNotOptimize(ThresholdLumaInto(source, Lower, Upper, layer));
}

void DilateKernel(benchmark::State& state) {
    std::vector<uint8_t> layer;
    for (auto _ : state) {
        // ApplyMorphology changes the layer in place, so it is restored from PhotoLayer with the
        // clock paused; without this every iteration would dilate an already dilated layer.
        state.PauseTiming();
        layer = PhotoLayer();
        state.ResumeTiming();
        ApplyMorphology(layer, Photo().width(), Photo().height(), MorphologyKind::Dilate);
    }
}

void NoiseReductionKernel(benchmark::State& state) {
    std::vector<uint8_t> layer;
    for (auto _ : state) {
        // Restored untimed for the same reason as in DilateKernel, since noise reduction also
        // rewrites the layer in place.
        state.PauseTiming();
        layer = PhotoLayer();
        state.ResumeTiming();
        benchmark::DoNotOptimize(ApplyNoiseReduction(layer, Photo().width(), Photo().height()));
    }
}

// AnalyzeObjects works on the document's layer rather than on an argument, so the whole document
// is reset untimed before each iteration.
void AnalyzeKernel(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ResetDocument(true);
        state.ResumeTiming();
        benchmark::DoNotOptimize(AnalyzeObjects(tool::Area, TheSettings().analysis));
    }
    TheDocument() = Document();
}

// ---- OpenCV ------------------------------------------------------------------

void OpenCvInvert(benchmark::State& state) {
    // Inverts a copy in place through a Mat that borrows its bytes, like InvertKernel.
    QImage image = CopyImage(Photo());
    cv::Mat mat = MatOf(image);
    for (auto _ : state)
        cv::bitwise_not(mat, mat);
}

void OpenCvMedian(benchmark::State& state, int size) {
    const cv::Mat source = MatOf(Photo());
    cv::Mat result;
    for (auto _ : state)
        cv::medianBlur(source, result, size);
}

void OpenCvMean(benchmark::State& state) {
    const cv::Mat source = MatOf(Photo());
    cv::Mat result;
    for (auto _ : state)
        cv::blur(source, result, cv::Size(3, 3));
}

void OpenCvBinarize(benchmark::State& state) {
    const cv::Mat source = MatOf(Photo());
    cv::Mat grey, layer;
    for (auto _ : state) {
        // The grey conversion stays inside the loop because BINARIZE works straight from the
        // colour photograph.
        cv::cvtColor(source, grey, cv::COLOR_BGR2GRAY);
        cv::threshold(grey, layer, Upper, 255, cv::THRESH_BINARY_INV);
    }
}

// The Mat borrows the vector's bytes; the caller must keep the vector alive and unchanged while
// the Mat is used.
cv::Mat LayerMat(std::vector<uint8_t>& layer) {
    return cv::Mat(Photo().height(), Photo().width(), CV_8UC1, layer.data());
}

void OpenCvMorphology(benchmark::State& state, int operation) {
    // A mutable copy of PhotoLayer is made because LayerMat needs a non-const pointer.
    std::vector<uint8_t> layer = PhotoLayer();
    const cv::Mat source = LayerMat(layer);
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    cv::Mat result;
    for (auto _ : state)
        cv::morphologyEx(source, result, operation, kernel);
}

void OpenCvComponents(benchmark::State& state) {
    std::vector<uint8_t> layer = PhotoLayer();
    const cv::Mat source = LayerMat(layer);
    cv::Mat labels, stats, centroids;
    std::vector<std::vector<cv::Point>> contours;
    for (auto _ : state) {
        // Labels with 8-connectivity and then traces only outer contours, together the nearest
        // OpenCV work to object analysis.
        cv::connectedComponentsWithStats(source, labels, stats, centroids, 8);
        cv::findContours(source, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    }
}

// ---- the table -----------------------------------------------------------------

struct Row {
    // command names the command benchmark and labels the table, script is the text run, and kernel
    // and openCv are names of registered benchmarks to compare with.
    const char* command;
    const char* script;
    bool withLayer;
    const char* kernel;
    bool plusCopy; // whether the command needs a copy of the image beside the kernel
    const char* openCv;
};

// Drives both Register and PrintTable, so kernel and openCv names must match registered names
// exactly; a row whose kernel time is missing is left out of the table, and missing OpenCV columns
// are left blank.
const Row Rows[] = {
    {"INVERT", "INVERT()", false, "kernel/invert", false, "opencv/bitwise_not"},
    {"MEDIANFILTER(3)", "MEDIANFILTER(3)", false, "kernel/median3", true, "opencv/medianBlur3"},
    {"MEDIANFILTER(15)", "MEDIANFILTER(15)", false, "kernel/median15", true, "opencv/medianBlur15"},
    {"MEANFILTER(3)", "MEANFILTER(3)", false, "kernel/mean3", true, "opencv/blur3"},
    {"BINARIZE(0,120)", "BINARIZE(0, 120)", false, "kernel/binarize", false,
     "opencv/cvtColor+threshold"},
    {"MORPHDILATE", "MORPHDILATE()", true, "kernel/dilate", false, "opencv/dilate"},
    {"NOISEREDUCTION", "NOISEREDUCTION()", true, "kernel/noise_reduction", false, "opencv/open"},
    {"ANALYZEOBJECTS", "ANALYZEOBJECTS()", true, "kernel/analyze", false,
     "opencv/components+contours"},
};

// Keeps every run's time per iteration, in milliseconds, by name: the CPU
// time of all the process's threads (page faults included), which a busy
// machine disturbs far less than the wall-clock time also shown.
class TableReporter : public benchmark::ConsoleReporter {
public:
    // Keeps only per-iteration runs that did not fail, so aggregate rows are ignored; a
    // millisecond run is stored as it is and any other unit is scaled as nanoseconds, then the
    // console output goes on as usual.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                times_[run.run_name.function_name] =
                    run.GetAdjustedCPUTime() *
                    (run.time_unit == benchmark::kMillisecond ? 1.0 : 1e-6);
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintTable() const {
        // A name that never ran, for instance one filtered out, yields -1, which the checks below
        // treat as missing.
        const auto time = [&](const std::string& name) {
            const auto found = times_.find(name);
            return found == times_.end() ? -1.0 : found->second;
        };
        const double copy = time("kernel/image_copy");
        std::printf("\nA script run around its commands: %.2f ms\n", time("command/empty"));
        std::printf("\nCPU time of all threads per command\n");
        std::printf("%-18s %10s %10s %12s %8s %10s %8s\n", "command", "command", "kernel",
                    "kernel+copy", "ratio", "OpenCV", "ratio");
        for (const Row& row : Rows) {
            const double command = time(std::string("command/") + row.command);
            const double kernel = time(row.kernel);
            const double openCv = time(row.openCv);
            if (command < 0 || kernel < 0)
                continue;
            // For example, a command of 30 ms with a kernel of 20 ms and a copy of 5 ms gives a
            // base of 25 ms and a ratio of 1.20x; the copy is added only when it was measured.
            const double base = kernel + (row.plusCopy && copy > 0 ? copy : 0);
            std::printf("%-18s %8.1f ms %7.1f ms %9.1f ms %7.2fx", row.command, command, kernel,
                        base, command / base);
            if (openCv > 0)
                std::printf(" %7.1f ms %7.2fx\n", openCv, command / openCv);
            else
                std::printf("\n");
        }
    }

private:
    std::map<std::string, double> times_;
};

void Register() {
    // Every benchmark is timed in milliseconds over the CPU time of all threads, with wall-clock
    // time deciding the iteration count and at least one second per benchmark.
    const auto add = [](const std::string& name, auto function) {
        benchmark::RegisterBenchmark(name.c_str(), function)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime()
            ->MinTime(1.0);
    };
    for (const Row& row : Rows) {
        // The row is captured by value so each registered lambda keeps its own script and layer
        // flag.
        add(std::string("command/") + row.command, [row](benchmark::State& state) {
            RunCommand(state, row.script, row.withLayer);
        });
    }
    // What every run costs around its commands.
    add("command/empty", [](benchmark::State& state) { RunCommand(state, "x = 1", true); });
    add("kernel/image_copy", ImageCopy);
    add("kernel/invert", InvertKernel);
    add("kernel/median3",
        [](benchmark::State& state) { FilterKernel(state, FilterKind::Median, 3); });
    add("kernel/median15",
        [](benchmark::State& state) { FilterKernel(state, FilterKind::Median, 15); });
    add("kernel/mean3",
        [](benchmark::State& state) { FilterKernel(state, FilterKind::ArithmeticMean, 3); });
    add("kernel/binarize", BinarizeKernel);
    add("kernel/dilate", DilateKernel);
    add("kernel/noise_reduction", NoiseReductionKernel);
    add("kernel/analyze", AnalyzeKernel);
    add("opencv/bitwise_not", OpenCvInvert);
    add("opencv/medianBlur3", [](benchmark::State& state) { OpenCvMedian(state, 3); });
    add("opencv/medianBlur15", [](benchmark::State& state) { OpenCvMedian(state, 15); });
    add("opencv/blur3", OpenCvMean);
    add("opencv/cvtColor+threshold", OpenCvBinarize);
    add("opencv/dilate", [](benchmark::State& state) { OpenCvMorphology(state, cv::MORPH_DILATE); });
    add("opencv/open", [](benchmark::State& state) { OpenCvMorphology(state, cv::MORPH_OPEN); });
    add("opencv/components+contours", OpenCvComponents);
}

} // namespace

int main(int argc, char** argv) {
    // Falls back to the offscreen platform only when none is set, so the run needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv); // fonts of the analysis's info boxes
    // Matches the command-line runner, which records no undo entries, so undo bookkeeping stays
    // out of the command times.
    SetUndoRecording(false);
    // OpenCV on as many threads as our filters.
    cv::setNumThreads(FilterThreadCount());
    // Registration must come before Initialize so that a benchmark filter applies to these
    // benchmarks.
    Register();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Printed after all runs, since the ratios need every recorded time.
    reporter.PrintTable();
    benchmark::Shutdown();
    return 0;
}
