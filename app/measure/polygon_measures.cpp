#include "measure/polygon_measures.h"

#include "measure/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

void Extend(PixelExtent& extent, QPointF p) {
    extent.minX = std::min(extent.minX, p.x());
    extent.maxX = std::max(extent.maxX, p.x());
    extent.minY = std::min(extent.minY, p.y());
    extent.maxY = std::max(extent.maxY, p.y());
}

// Distance of `vertex` from the chord from `first` to `second` of calibrated
// length `chord`, from the triangle's area by Heron's formula.
double HeronHeight(QPointF first, QPointF vertex, QPointF second, double chord,
                   double pixelsPerUnit) {
    if (chord == 0)
        return 0;
    const double a = Distance(first, vertex) / pixelsPerUnit;
    const double b = Distance(vertex, second) / pixelsPerUnit;
    const double s = (a + b + chord) / 2;
    // Rounding can make the product of a flat triangle slightly negative.
    const double product = s * (s - a) * (s - b) * (s - chord);
    const double area = product > 0 ? std::sqrt(product) : 0.0;
    return 2 * area / chord;
}

} // namespace

PolygonResult PolygonMeasures(std::span<const QPointF> points, double pixelsPerUnit) {
    PolygonResult result;
    const size_t n = points.size();
    if (n == 0)
        return result;
    result.extent = PixelExtent{points[0].x(), points[0].x(), points[0].y(), points[0].y()};
    if (n == 2) {
        Extend(result.extent, points[1]);
        result.length = Distance(points[0], points[1]) / pixelsPerUnit;
        return result;
    }

    double signedSum = 0, sumX = 0, sumY = 0;
    for (size_t i = 0; i < n; ++i) {
        const QPointF p = points[i];
        const QPointF q = points[i + 1 < n ? i + 1 : 0];
        Extend(result.extent, p);
        result.perimeter += Distance(p, q) / pixelsPerUnit;
        const double cross = q.y() * p.x() - q.x() * p.y();
        signedSum += cross;
        sumX += (q.x() + p.x()) * cross;
        sumY += (q.y() + p.y()) * cross;
    }
    if (signedSum != 0)
        result.centroid = QPointF(sumX / (3 * signedSum), sumY / (3 * signedSum));
    result.area = std::abs(signedSum) * 0.5 / pixelsPerUnit / pixelsPerUnit;

    // The longest chord. The calibrated distance is a non-decreasing function
    // of the squared pixel distance, so only a pair with a larger squared
    // distance can replace the best pair; pairs that merely tie after
    // rounding never do, which keeps "first pair wins" exact.
    size_t first = 0, second = 0;
    double bestSquared = -1, bestLength = -1;
    for (size_t i = 0; i + 1 < n; ++i) {
        const double xi = points[i].x(), yi = points[i].y();
        for (size_t j = i + 1; j < n; ++j) {
            const double dx = points[j].x() - xi;
            const double dy = points[j].y() - yi;
            const double squared = dx * dx + dy * dy;
            if (squared > bestSquared) {
                bestSquared = squared;
                const double length = std::sqrt(squared) / pixelsPerUnit;
                if (length > bestLength) {
                    bestLength = length;
                    first = i;
                    second = j;
                }
            }
        }
    }
    result.length = n > 1 ? bestLength : 0.0;

    double sideOne = 0, sideTwo = 0;
    for (size_t k = 0; k < n; ++k) {
        if (k == first || k == second)
            continue;
        const double height =
            HeronHeight(points[first], points[k], points[second], result.length, pixelsPerUnit);
        double& side = (k > first && k < second) ? sideOne : sideTwo;
        side = std::max(side, height);
    }
    result.width = sideOne + sideTwo;
    return result;
}
