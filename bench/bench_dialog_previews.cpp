// From a dialog's Preview to the repainted view, beside the bare operation,
// on the 20-megapixel test photograph: median 3 x 3 and 15 x 15, Canny, and
// one threshold change of the Binarization dialog (the layer thresholded
// again, the overlay rebuilt and painted). The preview path is the one the
// window runs: the pixel work on a worker thread with the view holding its
// picture, the display image rebuilt, the objects recomputed and a frame of
// a 1600 x 1000 view at zoom to fit painted. The dialog should add under 10 %
// to the operation's own time, and a threshold change should be on screen
// within 50 ms.
#include "bench_support.h"

#include "binary/binarization_session.h"
#include "imaging/canny_command.h"
#include "imaging/display_image.h"
#include "imaging/filter_commands.h"
#include "imaging/image_commit.h"
#include "imaging/pixel_access.h"
#include "measure/ui/image_view.h"
#include "model/document.h"
#include "widgets/busy_compute.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <memory>

namespace {

constexpr QSize ViewSize(1600, 1000);

const QImage& Photo() {
    static const QImage photo = bench::PhotoLikeImage();
    return photo;
}

void InstallDocument() {
    Document& document = TheDocument();
    document.image = Photo().copy();
    document.width = document.image.width();
    document.height = document.image.height();
    document.origin = QPointF(0, document.height);
    document.binaryLayer = BinaryLayer();
    document.objects.clear();
    RefreshDisplayImage();
}

// A view at zoom to fit with the window's hooks: the wait cursor's frozen
// frame and the pixel work on a worker thread.
struct ShownView {
    ShownView() {
        view.resize(ViewSize);
        view.show();
        QCoreApplication::processEvents();
        view.zoomToFit();
        frame = QImage(view.viewport()->size(), QImage::Format_RGB32);
        SetWaitCursorHooks({[this] { view.freezeFrame(); }, [this] { view.thawFrame(); }});
        InstallBusyCompute();
    }
    ~ShownView() {
        SetComputeRunner(nullptr);
        SetWaitCursorHooks({});
    }
    void paint() { view.viewport()->render(&frame); }

    ImageView view;
    QImage frame;
};

void BM_FilterPreviewToView(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    InstallDocument();
    ShownView shown;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh dialog each time, so the preview cache never skips the work.
        auto command = std::make_unique<FilterCommand>();
        command->open(FilterKind::Median);
        state.ResumeTiming();
        command->preview(size);
        shown.paint();
        state.PauseTiming();
        command->cancel();
        command.reset();
        state.ResumeTiming();
    }
}

void BM_FilterBare(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const QImage source = Photo();
    QImage destination = source.copy();
    const ConstPixelView from = *ReadPixels(source);
    const PixelView to = *LockPixels(destination, PixelAccess::Write);
    FilterRequest request;
    request.kind = FilterKind::Median;
    request.size = size;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunFilter(request, from, to));
}

void BM_CannyPreviewToView(benchmark::State& state) {
    InstallDocument();
    ShownView shown;
    for (auto _ : state) {
        state.PauseTiming();
        auto command = std::make_unique<CannyCommand>();
        command->open();
        state.ResumeTiming();
        command->preview(CannyParameters{});
        shown.paint();
        state.PauseTiming();
        command->cancel();
        command.reset();
        state.ResumeTiming();
    }
}

void BM_CannyBare(benchmark::State& state) {
    const QImage source = Photo();
    QImage destination = source.copy();
    const ConstPixelView from = *ReadPixels(source);
    const PixelView to = *LockPixels(destination, PixelAccess::Write);
    for (auto _ : state)
        benchmark::DoNotOptimize(DetectEdgesInto(from, to, CannyParameters{}));
}

void BM_BinarizationThresholdToView(benchmark::State& state) {
    InstallDocument();
    ShownView shown;
    BinarizationSession session;
    session.begin();
    int upper = 100;
    for (auto _ : state) {
        upper = upper == 100 ? 101 : 100; // every change a new layer
        benchmark::DoNotOptimize(session.preview(0, upper));
        shown.paint();
    }
    session.cancel();
}

BENCHMARK(BM_FilterBare)->Arg(3)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FilterPreviewToView)->Arg(3)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CannyBare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CannyPreviewToView)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BinarizationThresholdToView)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
