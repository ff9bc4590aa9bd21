#include "measure/contour_trace.h"

#include "measure/polygon_fill.h"

#include <QRect>

#include <algorithm>
#include <cstddef>

namespace {

constexpr int StepX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int StepY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// The direction of the next boundary step from p, or -1 when p has no
// neighbour in the region.
int NextDirection(const WorkImage& work, QPoint p, int previousDirection) {
    const int first = (previousDirection + 5) % 8;
    const int before = (first + 7) % 8;
    bool previousIn = work.inRegion(p.x() + StepX[before], p.y() + StepY[before]);
    for (int k = 0; k < 8; ++k) {
        const int i = (first + k) % 8;
        const bool in = work.inRegion(p.x() + StepX[i], p.y() + StepY[i]);
        if (in && !previousIn)
            return i;
        previousIn = in;
    }
    return -1;
}

} // namespace

std::optional<std::vector<QPoint>> TraceBoundary(const WorkImage& work, QPoint start,
                                                 int64_t regionPixels) {
    if (!work.inRegion(start.x(), start.y()))
        return std::nullopt;
    int direction = NextDirection(work, start, 2);
    if (direction < 0)
        return std::nullopt;
    // A pixel is entered at most once from each of its eight neighbours, so
    // a trace longer than this has lost its way.
    const int64_t maxSteps = 8 * regionPixels + 8;
    std::vector<QPoint> points{start};
    QPoint p = start;
    for (int64_t step = 0; step < maxSteps; ++step) {
        p += QPoint(StepX[direction], StepY[direction]);
        points.push_back(p);
        if (p == start)
            return points;
        direction = NextDirection(work, p, direction);
        if (direction < 0)
            return std::nullopt;
    }
    return std::nullopt;
}

std::vector<QPoint> DropMidpoints(const std::vector<QPoint>& points) {
    if (points.size() < 3)
        return points;
    std::vector<QPoint> kept{points.front()};
    for (size_t i = 1; i + 1 < points.size(); ++i)
        if (points[i - 1] + points[i + 1] != 2 * points[i])
            kept.push_back(points[i]);
    kept.push_back(points.back());
    return kept;
}

namespace {

int FloorDivide4(int value) {
    return value >= 0 ? value / 4 : -((-value + 3) / 4);
}

// The outline filled into a mask of its bounding box: a pixel is filled when
// its centre lies inside the outline or on it. The outline runs through
// pixel centres, so every boundary pixel is such a tie, and our rasteriser
// (centre strictly inside, ties decided by edge side) cannot say it directly.
// Instead the outline is scaled by 4 and each pixel is sampled at eight
// points around its centre, offsets (+-3/8, +-1/8) and (+-1/8, +-3/8): no
// outline edge (horizontal, vertical or diagonal through pixel centres)
// passes through any of them, every 45-degree corner of the outline contains
// one, and none reaches past the pixel's own neighbourhood. A pixel is filled
// when one of them is inside. Pixels of zero-width spikes stay empty.
class OutlineMask {
public:
    OutlineMask(const std::vector<QPoint>& outline, const QRect& bounds)
        : bounds_(bounds), filled_(static_cast<size_t>(bounds.width()) * bounds.height(), 0) {
        std::vector<QPoint> scaled;
        scaled.reserve(outline.size());
        for (const QPoint& p : outline)
            scaled.push_back(4 * (p - bounds.topLeft()));
        // Sample rows and columns 4 v + k, k = -2..1, sit at v + (k + 0.5) / 4.
        const QRect clip(-2, -2, 4 * bounds.width(), 4 * bounds.height());
        FillPolygonRuns(scaled, clip, [this](const PixelRun& run) {
            const int y = FloorDivide4(run.y + 2);
            const int rowOffset = run.y - 4 * y;
            // Rows 1/8 from the centre pair with columns 3/8 from it, and
            // the other way round.
            const bool nearRow = rowOffset == 0 || rowOffset == -1;
            markColumns(y, run, nearRow ? 1 : 0);
            markColumns(y, run, nearRow ? -2 : -1);
        });
    }

    // Mask coordinates; outside the mask nothing is filled.
    bool filled(int x, int y) const {
        if (x < 0 || y < 0 || x >= bounds_.width() || y >= bounds_.height())
            return false;
        return filled_[static_cast<size_t>(y) * bounds_.width() + x] != 0;
    }

private:
    // Fills the pixels x of row y whose sample column 4 x + offset lies in
    // the run.
    void markColumns(int y, const PixelRun& run, int offset) {
        if (y < 0 || y >= bounds_.height())
            return;
        const int first = std::max(FloorDivide4(run.begin - offset + 3), 0);
        const int last = std::min(FloorDivide4(run.end - 1 - offset), bounds_.width() - 1);
        uint8_t* row = &filled_[static_cast<size_t>(y) * bounds_.width()];
        for (int x = first; x <= last; ++x)
            row[x] = 1;
    }

    QRect bounds_;
    std::vector<uint8_t> filled_;
};

} // namespace

std::vector<QPointF> ShiftOutwards(const std::vector<QPoint>& outline) {
    std::vector<QPointF> shifted;
    if (outline.empty())
        return shifted;
    QRect bounds(outline.front(), outline.front());
    for (const QPoint& p : outline)
        bounds |= QRect(p, p);
    const OutlineMask mask(outline, bounds);
    const int lastColumn = bounds.width() - 1;
    const int lastRow = bounds.height() - 1;

    shifted.reserve(outline.size());
    for (const QPoint& p : outline) {
        const int x = p.x() - bounds.left();
        const int y = p.y() - bounds.top();
        double dx = 0, dy = 0;
        if (x == 0) {
            dx = -0.5;
        } else if (x == lastColumn) {
            dx = 0.5;
        } else {
            const bool bottom = y == lastRow;
            if (mask.filled(x - 1, y) || (bottom && mask.filled(x - 1, y - 1)))
                dx += 0.5;
            if (mask.filled(x + 1, y) || (bottom && mask.filled(x + 1, y - 1)))
                dx -= 0.5;
        }
        if (y == 0) {
            dy = -0.5;
        } else if (y == lastRow) {
            dy = 0.5;
        } else {
            if (mask.filled(x, y - 1) || (x == lastColumn && mask.filled(x - 1, y - 1)))
                dy += 0.5;
            if (mask.filled(x, y + 1))
                dy -= 0.5;
        }
        shifted.emplace_back(p.x() + dx, p.y() + dy);
    }
    return shifted;
}
