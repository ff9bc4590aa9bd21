#include "binary/analysis_measuring.h"

#include "measure/center_fit.h"
#include "measure/geometry.h"
#include "measure/object_operations.h"
#include "model/document.h"
#include "model/document_events.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace {

// A region spanning more image bytes than this is not fetched ahead: long
// rows stream in by themselves, and its rows would evict the others'.
constexpr std::size_t MostBytesFetchedAhead = 16 * 1024;

// A region with more vertices than this fits its circle to this many points
// spaced evenly along its outline instead: the fit's work grows with the cube
// of its points (200 points: eight million triples; a ragged outline of
// 15,000 vertices: hours). Particles with fewer vertices are fitted to their
// vertices exactly as before.
constexpr std::size_t CircleFitMaximumPoints = 200;

// `count` points at equal distances along the closed polygon's outline,
// starting at its first vertex and following its order.
std::vector<QPointF> EvenlySpacedAlongOutline(const std::vector<QPointF>& polygon,
                                              std::size_t count) {
    const std::size_t n = polygon.size();
    const auto next = [&](std::size_t i) { return polygon[i + 1 < n ? i + 1 : 0]; };
    double perimeter = 0;
    for (std::size_t i = 0; i < n; ++i)
        perimeter += Distance(polygon[i], next(i));
    if (!(perimeter > 0)) // every vertex the same point
        return std::vector<QPointF>(polygon.begin(), polygon.begin() + std::ptrdiff_t(count));
    std::vector<QPointF> samples;
    samples.reserve(count);
    std::size_t edge = 0;
    double edgeStart = 0; // outline distance of polygon[edge]
    double edgeLength = Distance(polygon[0], next(0));
    for (std::size_t j = 0; j < count; ++j) {
        const double at = perimeter * static_cast<double>(j) / static_cast<double>(count);
        while (edge + 1 < n && edgeStart + edgeLength <= at) {
            edgeStart += edgeLength;
            ++edge;
            edgeLength = Distance(polygon[edge], next(edge));
        }
        const double t = edgeLength > 0 ? std::min((at - edgeStart) / edgeLength, 1.0) : 0.0;
        const QPointF from = polygon[edge], to = next(edge);
        samples.emplace_back(from.x() + t * (to.x() - from.x()),
                             from.y() + t * (to.y() - from.y()));
    }
    return samples;
}

// Replaces a Circle's vertices by the fitted circle: a point on it straight
// above the center, then the center. The radius is the mean distance from
// the center to the points fitted. False when no center can be fitted.
bool FitCircle(MeasureObject& object, double pixelsPerUnit) {
    if (object.points.size() > CircleFitMaximumPoints)
        object.points = EvenlySpacedAlongOutline(object.points, CircleFitMaximumPoints);
    if (!FitCenter(object, pixelsPerUnit))
        return false;
    const QPointF center(object.auxX, object.auxY);
    double sum = 0;
    for (const QPointF& v : object.points)
        sum += Distance(v, center);
    const double radius = sum / static_cast<double>(object.points.size());
    object.points = {QPointF(center.x(), center.y() - radius), center};
    return true;
}

} // namespace

namespace analysis {

// Asks for the display image's bytes under the region's bounding box (none
// without an image matching the layer).
void FetchImageOf(const QImage* display, const PixelBox& box) {
    if (!display)
        return;
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(box.right - box.left + 1);
    if (rowBytes * static_cast<std::size_t>(box.bottom - box.top + 1) > MostBytesFetchedAhead)
        return;
    const qsizetype stride = display->bytesPerLine();
    const uchar* first = display->constBits() + box.top * stride + 3 * qsizetype(box.left);
    for (int y = box.top; y <= box.bottom; ++y, first += stride) {
        for (std::size_t offset = 0; offset < rowBytes; offset += 64)
            __builtin_prefetch(first + offset);
        __builtin_prefetch(first + rowBytes - 1);
    }
}

// Fits the circles and computes the measures of `objects`. Reads nothing
// but its arguments and the display image the context points to, which
// nobody changes during a run, so several run at once on separate objects.
void MeasureQueued(std::span<QueuedObject> objects, ToolType type, double pixelsPerUnit,
                   const MeasureContext& context, const QImage* display) {
    // Measuring a region right after asking for its pixels would wait for
    // memory at every row of a small particle: ask a few regions ahead.
    constexpr std::size_t FetchedAhead = 8;
    for (std::size_t i = 0; i < std::min(FetchedAhead, objects.size()); ++i)
        FetchImageOf(display, objects[i].box);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (i + FetchedAhead < objects.size())
            FetchImageOf(display, objects[i + FetchedAhead].box);
        QueuedObject& queued = objects[i];
        if (type == tool::Circle && !FitCircle(queued.object, pixelsPerUnit)) {
            queued.circleFitted = false;
            continue;
        }
        if (!queued.viaFinalise)
            ComputeMeasuresIn(queued.object, context);
    }
}

MeasuringThreads::MeasuringThreads(int count, ToolType type, double pixelsPerUnit, const MeasureContext& context,
                 const QImage* display)
    : type_(type), pixelsPerUnit_(pixelsPerUnit), context_(context), display_(display) {
    for (int i = 0; i < count; ++i) {
        try {
            threads_.emplace_back([this, i] { work(static_cast<std::size_t>(i)); });
        } catch (const std::system_error&) { // fewer threads then, or none
            break;
        }
    }
}

MeasuringThreads::~MeasuringThreads() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void MeasuringThreads::start(std::span<QueuedObject> batch) {
    {
        const std::lock_guard lock(mutex_);
        batch_ = batch;
        busy_ = threads_.size();
        ++generation_;
    }
    wake_.notify_all();
}

void MeasuringThreads::wait() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return busy_ == 0; });
    batch_ = {};
    if (error_)
        std::rethrow_exception(std::exchange(error_, nullptr));
}

void MeasuringThreads::work(std::size_t index) {
    uint64_t seen = 0;
    const MeasureContext context = context_; // a copy of its own
    for (;;) {
        std::span<QueuedObject> slice;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_)
                return;
            seen = generation_;
            const std::size_t parts = threads_.size();
            const std::size_t first = batch_.size() * index / parts;
            const std::size_t last = batch_.size() * (index + 1) / parts;
            slice = batch_.subspan(first, last - first);
        }
        std::exception_ptr error;
        try {
            MeasureQueued(slice, type_, pixelsPerUnit_, context, display_);
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex_);
            if (error && !error_)
                error_ = error;
            if (--busy_ == 0)
                done_.notify_all();
        }
    }
}

// Lists an object whose measures are computed already, as FinaliseObject
// lists an Area or Circle without an undo entry: the same notifications in
// the same order, the same fields set.
void ListMeasuredObject(MeasureObject&& object) {
    Document& document = TheDocument();
    NotifyDocumentObservers(&DocumentObserver::liveReadoutsCleared);
    document.objects.push_front(std::move(object));
    MeasureObject& listed = document.objects.front();
    NotifyDocumentObservers(&DocumentObserver::viewInvalidated, QRectF());
    AnnounceMeasures(listed);
    FinishListedObject(listed);
}

} // namespace analysis
