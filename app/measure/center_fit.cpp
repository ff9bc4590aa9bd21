#include "measure/center_fit.h"

#include "measure/geometry.h"
#include "model/document.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

// CircleCenterChecked refuses a triple when acos(cosine) < 0.001 or > 3.141.
// acos is decreasing, so a cosine clearly above cos(0.001) or below cos(3.141)
// is refused without calling it; only cosines within a hair of those bounds
// go through acos, which keeps the decision identical to the plain test.
const double nearlyZeroAngleCosine = std::cos(0.001);
const double nearlyStraightAngleCosine = std::cos(3.141);
constexpr double boundaryMargin = 1e-9;

bool AngleAccepted(double cosine) {
    if (cosine < nearlyZeroAngleCosine - boundaryMargin &&
        cosine > nearlyStraightAngleCosine + boundaryMargin)
        return true;
    if (cosine > nearlyZeroAngleCosine + boundaryMargin ||
        cosine < nearlyStraightAngleCosine - boundaryMargin)
        return false;
    const double angle = std::acos(cosine);
    return !(angle < 0.001 || angle > 3.141);
}

// Cosines this far inside the accepted range are accepted without the
// division: the denominator is positive, and comparing the numerator with a
// multiple of it errs by a few units in the last place (the denominator is
// kept far from the subnormal range), far less than this margin, so the
// decision is the one AngleAccepted takes on the quotient.
const double clearlyAcceptedAbove = nearlyZeroAngleCosine - 1e-6;
const double clearlyAcceptedBelow = nearlyStraightAngleCosine + 1e-6;

struct CenterSums {
    double count = 0;
    double x = 0, y = 0, xx = 0, yy = 0;
};

// Up to this many points the distances between every two points are
// computed once (half a megabyte at most); beyond it each row is computed
// when its middle point comes up, as the triple loop's own square roots
// would. Past this size a fit takes seconds either way.
constexpr size_t distanceTableMaximumPoints = 256;

double PointDistance(QPointF from, QPointF to) {
    const double dx = from.x() - to.x(), dy = from.y() - to.y();
    return std::sqrt(dx * dx + dy * dy);
}

// The ordered-triple loop. Each triple repeats CircleCenterChecked's
// arithmetic operation for operation (so the sums equal those of calling it),
// with the distances and squared norms that do not depend on the innermost
// index taken out of it, and the distances looked up instead of recomputed
// (the same expression on the same operands: squares do not depend on the
// order of a difference, so every lookup is bit-identical).
CenterSums SumTripleCenters(const std::vector<QPointF>& points) {
    const size_t n = points.size();
    std::vector<double> norms(n);
    for (size_t i = 0; i < n; ++i)
        norms[i] = points[i].x() * points[i].x() + points[i].y() * points[i].y();
    const bool tabled = n <= distanceTableMaximumPoints;
    std::vector<double> table(tabled ? n * n : 0);
    for (size_t k = 0; k < (tabled ? n : 0); ++k)
        for (size_t l = 0; l < n; ++l)
            table[k * n + l] = PointDistance(points[k], points[l]);
    std::vector<double> scratchA(tabled ? 0 : n), scratchB(tabled ? 0 : n);
    const auto row = [&](size_t k, std::vector<double>& scratch) -> const double* {
        if (tabled)
            return table.data() + k * n;
        for (size_t l = 0; l < n; ++l)
            scratch[l] = PointDistance(points[k], points[l]);
        return scratch.data();
    };

    CenterSums sums;
    for (size_t i = 0; i < n; ++i) {
        const double a1 = points[i].x(), a2 = points[i].y(), normA = norms[i];
        const double* const fromA = row(i, scratchA);
        for (size_t k = 0; k < n; ++k) {
            if (k == i)
                continue;
            const double b1 = points[k].x(), b2 = points[k].y(), normB = norms[k];
            const double sideA = fromA[k];
            const double* const fromB = row(k, scratchB);
            for (size_t l = 0; l < n; ++l) {
                if (l == i || l == k)
                    continue;
                const double c1 = points[l].x(), c2 = points[l].y();
                const double sideB = fromA[l];
                if (sideA * sideB == 0)
                    continue;
                const double sideC = fromB[l];
                const double numerator = sideB * sideB + sideA * sideA - sideC * sideC;
                const double denominator = 2 * sideA * sideB;
                if (!(denominator > 1e-290 && numerator < clearlyAcceptedAbove * denominator &&
                      numerator > clearlyAcceptedBelow * denominator)) {
                    double cosine = numerator / denominator;
                    cosine = cosine < -1.0 ? -1.0 : (cosine > 1.0 ? 1.0 : cosine);
                    if (!AngleAccepted(cosine))
                        continue;
                }
                const double d = 2 * (c1 * a2 - c1 * b2 + b2 * a1 - c2 * a1 + c2 * b1 - b1 * a2);
                if (d == 0)
                    continue;
                const double normC = norms[l];
                const double centerY =
                    (normC * (b1 - a1) + (c1 - b1) * normA + normB * (a1 - c1)) / d;
                const double k2 = 2 * centerY;
                const double centerX = CenterXFromAC(a1, b1, c1)
                                           ? (normA - normC - k2 * a2 + k2 * c2) / (2 * (a1 - c1))
                                           : (normB - normA - k2 * b2 + k2 * a2) / (2 * (b1 - a1));
                sums.count += 1;
                sums.x += centerX;
                sums.y += centerY;
                sums.xx += centerX * centerX;
                sums.yy += centerY * centerY;
            }
        }
    }
    return sums;
}

double StandardErrorOfMean(double sum, double sumOfSquares, double count) {
    if (count < 2)
        return 0;
    const double variance = (sumOfSquares - sum * sum / count) / (count - 1);
    return variance > 0 ? std::sqrt(variance) / std::sqrt(count) : 0.0;
}

} // namespace

void SetRadiusStatistics(MeasureObject& path, QPointF center, double pixelsPerUnit) {
    if (path.points.empty())
        return;
    double smallest = 1e30, largest = 0, sum = 0;
    for (const QPointF& p : path.points) {
        const double d = Distance(p, center) / pixelsPerUnit;
        smallest = std::min(smallest, d);
        largest = std::max(largest, d);
        sum += d;
    }
    path.radiusMin = smallest;
    path.radiusMax = largest;
    path.measures[slot::Radius] = sum / static_cast<double>(path.points.size());
}

bool FitCenter(MeasureObject& path, double pixelsPerUnit) {
    if (path.points.size() < 3)
        return false;
    const CenterSums sums = SumTripleCenters(path.points);
    if (sums.count == 0)
        return false;
    const QPointF center(sums.x / sums.count, sums.y / sums.count);
    path.auxX = center.x();
    path.auxY = center.y();
    path.centerSeX = StandardErrorOfMean(sums.x, sums.xx, sums.count);
    path.centerSeY = StandardErrorOfMean(sums.y, sums.yy, sums.count);
    SetRadiusStatistics(path, center, pixelsPerUnit);
    return true;
}

bool FitCenter(MeasureObject& path) {
    return FitCenter(path, TheDocument().calibration.pixelsPerUnit);
}
