#include "measure/polygon_measures.h"

#include "measure/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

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

// The longest chord by comparing every pair. The calibrated distance is a
// non-decreasing function of the squared pixel distance, so only a pair with
// a larger squared distance can replace the best pair; pairs that merely tie
// after rounding never do, which keeps "first pair wins" exact.
LongestChord AllPairsLongestChord(std::span<const QPointF> points, double pixelsPerUnit) {
    const size_t n = points.size();
    LongestChord chord;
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
                    chord.first = i;
                    chord.second = j;
                }
            }
        }
    }
    chord.length = n > 1 ? bestLength : 0.0;
    return chord;
}

// Below this many points comparing every pair is cheaper than the hull.
constexpr size_t hullPathMinimumPoints = 100;

// Integer coordinates up to 2^20 in magnitude keep the hull path exact:
// differences, squares and their sums (at most 2^43) and the hull's cross
// products are exact doubles. Two different squared distances differ by a
// factor of at least 1 + 2^-45, far more than the rounding of the square root
// and of a division by a pixelsPerUnit in 1e-200..1e200 (about 2^-52 each),
// so their calibrated lengths differ too: the longest chords are exactly the
// pairs of largest squared distance.
constexpr double exactCoordinateLimit = 1 << 20;

bool HullPathIsExact(std::span<const QPointF> points, double pixelsPerUnit) {
    if (!(pixelsPerUnit >= 1e-200 && pixelsPerUnit <= 1e200))
        return false;
    for (const QPointF& p : points)
        for (const double c : {p.x(), p.y()})
            if (!(std::abs(c) <= exactCoordinateLimit) || c != std::floor(c))
                return false;
    return true;
}

struct IndexedPoint {
    double x = 0;
    double y = 0;
    size_t index = 0;
};

// > 0 when o, a, b turn counter-clockwise (y up); exact for the coordinates
// HullPathIsExact admits.
double Turn(const IndexedPoint& o, const IndexedPoint& a, const IndexedPoint& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Coordinates of the hull path lie within +-2^20: shifted by 2^20 each takes
// 22 bits, which leaves 20 bits of a 64-bit key for the index.
constexpr int CoordinateKeyBits = 22;
constexpr int IndexKeyBits = 64 - 2 * CoordinateKeyBits;
constexpr double CoordinateKeyOffset = exactCoordinateLimit;

// The points in the order x, then y, then index. Up to 2^20 points the
// three are packed into one integer key, which sorts several times faster
// than comparing them one by one.
void SortByPosition(std::span<const QPointF> points, std::vector<IndexedPoint>& sorted) {
    const size_t n = points.size();
    sorted.resize(n);
    if (n <= (size_t(1) << IndexKeyBits)) {
        thread_local std::vector<uint64_t> keys;
        keys.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const auto x = static_cast<uint64_t>(points[i].x() + CoordinateKeyOffset);
            const auto y = static_cast<uint64_t>(points[i].y() + CoordinateKeyOffset);
            keys[i] = x << (CoordinateKeyBits + IndexKeyBits) | y << IndexKeyBits | i;
        }
        std::sort(keys.begin(), keys.end());
        constexpr uint64_t CoordinateMask = (uint64_t(1) << CoordinateKeyBits) - 1;
        constexpr uint64_t IndexMask = (uint64_t(1) << IndexKeyBits) - 1;
        for (size_t k = 0; k < n; ++k) {
            const uint64_t key = keys[k];
            sorted[k] = IndexedPoint{
                static_cast<double>(key >> (CoordinateKeyBits + IndexKeyBits)) -
                    CoordinateKeyOffset,
                static_cast<double>((key >> IndexKeyBits) & CoordinateMask) - CoordinateKeyOffset,
                static_cast<size_t>(key & IndexMask)};
        }
        return;
    }
    for (size_t i = 0; i < n; ++i)
        sorted[i] = IndexedPoint{points[i].x(), points[i].y(), i};
    std::sort(sorted.begin(), sorted.end(), [](const IndexedPoint& a, const IndexedPoint& b) {
        if (a.x != b.x)
            return a.x < b.x;
        if (a.y != b.y)
            return a.y < b.y;
        return a.index < b.index;
    });
}

// Both ends of a farthest pair are corners of the convex hull (the squared
// distance to a fixed point is strictly convex along any segment), so only
// corner pairs are compared. Duplicated points keep their lowest index, and
// among corner pairs of equal distance the lowest index pair wins: that is
// the first pair the all-pairs search meets.
LongestChord HullLongestChord(std::span<const QPointF> points, double pixelsPerUnit) {
    // Reused from call to call: the measures of thousands of analysed
    // objects are computed in a row.
    thread_local std::vector<IndexedPoint> sorted, hull;
    SortByPosition(points, sorted);
    sorted.erase(std::unique(sorted.begin(), sorted.end(),
                             [](const IndexedPoint& a, const IndexedPoint& b) {
                                 return a.x == b.x && a.y == b.y;
                             }),
                 sorted.end());
    const size_t m = sorted.size();
    if (m == 1) // every point the same: the first pair, length 0
        return LongestChord{0, 1, std::sqrt(0.0) / pixelsPerUnit};

    // Andrew's monotone chain; collinear points are dropped, so only corners remain.
    hull.resize(2 * m);
    size_t k = 0;
    for (size_t i = 0; i < m; ++i) {
        while (k >= 2 && Turn(hull[k - 2], hull[k - 1], sorted[i]) <= 0)
            --k;
        hull[k++] = sorted[i];
    }
    for (size_t i = m - 1, lowerEnd = k + 1; i-- > 0;) {
        while (k >= lowerEnd && Turn(hull[k - 2], hull[k - 1], sorted[i]) <= 0)
            --k;
        hull[k++] = sorted[i];
    }
    hull.resize(k - 1);

    double bestSquared = -1;
    size_t first = 0, second = 0;
    for (size_t a = 0; a < hull.size(); ++a)
        for (size_t b = a + 1; b < hull.size(); ++b) {
            const double dx = hull[b].x - hull[a].x;
            const double dy = hull[b].y - hull[a].y;
            const double squared = dx * dx + dy * dy;
            const size_t i = std::min(hull[a].index, hull[b].index);
            const size_t j = std::max(hull[a].index, hull[b].index);
            if (squared > bestSquared ||
                (squared == bestSquared && (i < first || (i == first && j < second)))) {
                bestSquared = squared;
                first = i;
                second = j;
            }
        }
    return LongestChord{first, second, std::sqrt(bestSquared) / pixelsPerUnit};
}

} // namespace

LongestChord FindLongestChord(std::span<const QPointF> points, double pixelsPerUnit) {
    if (points.size() >= hullPathMinimumPoints && HullPathIsExact(points, pixelsPerUnit))
        return HullLongestChord(points, pixelsPerUnit);
    return AllPairsLongestChord(points, pixelsPerUnit);
}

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

    const LongestChord chord = FindLongestChord(points, pixelsPerUnit);
    const size_t first = chord.first, second = chord.second;
    result.length = chord.length;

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
