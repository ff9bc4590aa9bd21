#include "measure/magic_contour.h"

#include "measure/contour_trace.h"
#include "measure/object_operations.h"
#include "measure/region_grow.h"
#include "model/document.h"
#include "model/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The sample rectangle, corners normalised; a click (at most one pixel apart
// in both directions) becomes the 7 x 7 square around it. Coordinates are
// kept 64-bit: corners far outside the image must neither overflow nor wrap
// into it.
struct SampleRectangle {
    int64_t left, top, right, bottom;
};

SampleRectangle NormalisedRectangle(QPoint corner0, QPoint corner1) {
    SampleRectangle r{
        std::min<int64_t>(corner0.x(), corner1.x()), std::min<int64_t>(corner0.y(), corner1.y()),
        std::max<int64_t>(corner0.x(), corner1.x()), std::max<int64_t>(corner0.y(), corner1.y())};
    if (r.right - r.left <= 1 && r.bottom - r.top <= 1) {
        r.left -= 3;
        r.top -= 3;
        r.right += 3;
        r.bottom += 3;
    }
    return r;
}

// The rectangle limited to the image, as a QRect (empty when it misses).
QRect WithinImage(const SampleRectangle& r, int width, int height) {
    const int64_t left = std::max<int64_t>(r.left, 0);
    const int64_t top = std::max<int64_t>(r.top, 0);
    const int64_t right = std::min<int64_t>(r.right, int64_t(width) - 1);
    const int64_t bottom = std::min<int64_t>(r.bottom, int64_t(height) - 1);
    if (left > right || top > bottom)
        return {};
    return QRect(QPoint(int(left), int(top)), QPoint(int(right), int(bottom)));
}

// Tolerances beyond this cannot come from the toolbar (1 to 32); the limit
// keeps the retry loop finite for any number a caller passes.
constexpr double MaxTolerance = 1e6;

// The integer work values within mean +- tolerance x SD, limited to the
// values pixels can have.
struct ValueRange {
    int low = 0;
    int high = -1;
    bool operator==(const ValueRange&) const = default;
};

ValueRange RangeFor(const SampleStatistics& statistics, double tolerance) {
    const double low = std::ceil(statistics.mean - tolerance * statistics.sd);
    const double high = std::floor(statistics.mean + tolerance * statistics.sd);
    return ValueRange{static_cast<int>(std::clamp(low, 0.0, double(MaxWorkValue + 1))),
                      static_cast<int>(std::clamp(high, -1.0, double(MaxWorkValue)))};
}

bool SpansWholeImage(const GrownRegion& region, int width, int height) {
    return region.topLeft == QPoint(0, 0) && region.bottomRight == QPoint(width - 1, height - 1);
}

// Grows the region from the seed, narrowing the tolerance by 0.5 while the
// growing overflows or the region spans the whole image. The region stays
// flagged in `work` on success.
std::optional<GrownRegion> GrowWithRetries(WorkImage& work, QPoint seed,
                                           const SampleStatistics& statistics, double tolerance) {
    std::optional<ValueRange> failedRange;
    for (double t = std::min(tolerance, MaxTolerance); t >= 1; t -= 0.5) {
        const ValueRange range = RangeFor(statistics, t);
        // The same range grows the same region: it would fail the same way.
        if (range == failedRange)
            continue;
        const GrowOutcome outcome = GrowRegion(work, seed, range.low, range.high);
        const GrownRegion& region = outcome.region;
        if (!outcome.stackFull && !SpansWholeImage(region, work.width(), work.height())) {
            if (region.pixelCount == 0 || region.topLeft == region.bottomRight)
                return std::nullopt;
            return region;
        }
        // Only the flags of the region's pixels differ from the work image
        // before the growing: clearing them is the whole restore, and a
        // range that failed once is not grown again.
        work.clearRegion(region.bounds);
        failedRange = range;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::vector<QPointF>> MagicContour(const QImage& composite, QPoint corner0,
                                                 QPoint corner1, double tolerance) {
    if (composite.isNull() || !(tolerance >= 1))
        return std::nullopt;
    const QImage bgr = composite.format() == QImage::Format_BGR888
                           ? composite
                           : composite.convertToFormat(QImage::Format_BGR888);
    const int width = bgr.width();
    const int height = bgr.height();

    const SampleRectangle rectangle = NormalisedRectangle(corner0, corner1);
    const int64_t seedX = (rectangle.left + rectangle.right) / 2;
    const int64_t seedY = (rectangle.top + rectangle.bottom) / 2;
    if (seedX < 0 || seedY < 0 || seedX >= width || seedY >= height)
        return std::nullopt;
    const QPoint seed(static_cast<int>(seedX), static_cast<int>(seedY));

    WorkImage work(bgr);
    if (!work.valid())
        return std::nullopt;
    const std::optional<SampleStatistics> statistics =
        RobustStatistics(SampleHistogram(work, WithinImage(rectangle, width, height)));
    if (!statistics)
        return std::nullopt;

    // The seed takes the sample's mean so that an odd pixel under the click
    // cannot stop the region before it starts.
    work.setValue(seed.x(), seed.y(), static_cast<uint16_t>(std::trunc(statistics->mean)));
    const std::optional<GrownRegion> region = GrowWithRetries(work, seed, *statistics, tolerance);
    if (!region)
        return std::nullopt;

    const std::optional<std::vector<QPoint>> boundary =
        TraceBoundary(work, region->topLeft, region->pixelCount);
    if (!boundary)
        return std::nullopt;
    return ShiftOutwards(DropMidpoints(*boundary));
}

bool AddMagicContourObject(const QImage& composite, QPoint imageCorner0, QPoint imageCorner1) {
    Document& document = TheDocument();
    if (!document.hasImage())
        return false;
    MeasureObject object = CreateObject(-1);
    object.toolType = tool::Area;
    std::optional<std::vector<QPointF>> outline =
        MagicContour(composite, imageCorner0, imageCorner1, TheSettings().magicContourTolerance);
    if (!outline)
        return false; // the object never reached the document: nothing to undo
    object.points = std::move(*outline);
    document.objectUnderConstruction = std::move(object);
    return FinaliseObject(true) != nullptr;
}
