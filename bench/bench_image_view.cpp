// Painting the image view: one frame of a 1600 x 1000 view over the
// 20-megapixel test photograph holding 5,000 objects of every type, each with
// its info box shown, at zoom to fit (every object on screen) and at 100 %
// (scrolled into the middle of the image), rendered offscreen into an image.
// Runs with the image alone and with the objects but no info boxes show what
// each part costs. The view should paint a frame in under 16 ms. CPU time counts
// every thread (Qt scales images on a thread pool); on a busy machine it is
// the figure to read, the wall time waits for the other processes.
#include "bench_objects.h"
#include "bench_support.h"

#include "measure/compute_measures.h"
#include "measure/info_anchor.h"
#include "measure/object_drawing.h"
#include "measure/ui/image_view.h"
#include "model/document.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

namespace {

constexpr int ObjectCount = 5000;
constexpr QSize ViewSize(1600, 1000);

void InstallDocument() {
    Document& document = TheDocument();
    if (document.hasImage())
        return;
    document.image = bench::PhotoLikeImage();
    document.displayImage = document.image;
    document.width = document.image.width();
    document.height = document.image.height();
    document.origin = QPointF(0, document.height);
    document.calibration.pixelsPerUnit = 3.7;
}

// Objects of every measuring type at random places, measured so their info
// boxes carry real texts.
void InstallObjects(bool withObjects, bool withInfoBoxes) {
    Document& document = TheDocument();
    document.objects.clear();
    if (!withObjects)
        return;
    const MeasureContext context = DocumentMeasureContext();
    int i = 0;
    for (MeasureObject& o : bench::MixedObjects(5, ObjectCount, document.width, document.height)) {
        o.color = MakeColorRef(255, 255, 0);
        ComputeMeasuresIn(o, context);
        if (o.infoBoxText.isEmpty())
            o.infoBoxText = QStringLiteral("Object %1").arg(i);
        UpdateInfoAnchor(o);
        InfoBoxSize(o);
        o.infoBoxVisible = withInfoBoxes;
        document.objects.push_back(std::move(o));
        ++i;
    }
}

enum class Zoom { Fit, Actual };

enum class Content { ImageOnly, Objects, ObjectsAndInfoBoxes };

void PaintFrames(benchmark::State& state, Zoom zoom, Content content) {
    InstallDocument();
    InstallObjects(content != Content::ImageOnly, content == Content::ObjectsAndInfoBoxes);
    Document& document = TheDocument();
    ImageView view;
    view.resize(ViewSize);
    view.show();
    QCoreApplication::processEvents();
    if (zoom == Zoom::Fit) {
        view.zoomToFit();
    } else {
        view.setZoomPercent(100);
        view.scrollTo(QPoint(view.contentSize().width() / 2, view.contentSize().height() / 2));
    }
    QWidget* viewport = view.viewport();
    QImage frame(viewport->size(), QImage::Format_RGB32);
    int drawnObjects = 0;
    for (auto _ : state)
        viewport->render(&frame);
    const ViewMapping mapping{document.effectiveZoomPercent(), document.view.scrollX,
                              document.view.scrollY};
    for (const MeasureObject& object : document.objects)
        drawnObjects += ObjectScreenBox(object, mapping).intersects(frame.rect());
    state.counters["zoom%"] = document.effectiveZoomPercent();
    state.counters["objects on screen"] = drawnObjects;
    document.objects.clear();
}

void BM_PaintFit(benchmark::State& state) {
    PaintFrames(state, Zoom::Fit, static_cast<Content>(state.range(0)));
}
void BM_PaintActualSize(benchmark::State& state) {
    PaintFrames(state, Zoom::Actual, static_cast<Content>(state.range(0)));
}
// Argument: 0 the image alone, 1 with the objects, 2 with their info boxes too.
BENCHMARK(BM_PaintFit)->DenseRange(0, 2)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintActualSize)
    ->DenseRange(0, 2)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

// Widgets need an application object, on the offscreen platform unless a
// display is chosen.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
