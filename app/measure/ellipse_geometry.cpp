/*
 * Ellipse geometry for measurement objects. EllipseAxes derives the semi-axes from an object's
 * first three points and its aux point. EllipsePerimeter turns semi-axes into a length with a
 * truncated series. EllipseOutline builds a closed integer polygon of the ellipse between two axis
 * endpoints.
 */
#include "measure/ellipse_geometry.h"

#include "measure/geometry.h"
#include "model/pixel_coordinates.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

std::optional<EllipseSemiAxes> EllipseAxes(const MeasureObject& ellipse) {
    if (ellipse.points.size() < 3 || !ellipse.hasAuxPoint())
        return std::nullopt;
    const QPointF p0 = ellipse.points[0], p1 = ellipse.points[1], p2 = ellipse.points[2];
    const QPointF q(ellipse.auxX, ellipse.auxY);

    // Half the distance between the first two points is the semi-axis a; coincident points give
    // zero and no result.
    const double a = Distance(p0, p1) / 2;
    if (a == 0)
        return std::nullopt;
    const double fromFirst = Distance(p0, q);
    const double d = a - fromFirst; // Q's offset from the axis center
    // Equal magnitudes make 1 − (d/a)² zero in the next formula, e.g. Q on the first point gives d
    // = a.
    if (std::abs(d) == std::abs(a))
        return std::nullopt;
    const double l = Distance(p2, q);
    const double v = a * a - l * l / (1 - (d / a) * (d / a));
    // Negated so that a NaN also returns nothing.
    if (!(v > 0))
        return std::nullopt;
    const double m = std::sqrt(v); // focal distance

    const double fromSecond = Distance(p1, q);
    const double e1 = std::sqrt((fromFirst + m - a) * (fromFirst + m - a) + l * l);
    const double e2 = std::sqrt((fromSecond + m - a) * (fromSecond + m - a) + l * l);
    const double halfSum = (e1 + e2) / 2;
    // The two focal distances sum to at least the foci's separation; rounding
    // may leave a flat ellipse a hair below it.
    const double bSquared = halfSum * halfSum - m * m;
    return EllipseSemiAxes{a, bSquared > 0 ? std::sqrt(bSquared) : 0.0};
}

double EllipsePerimeter(double a, double b) {
    // (binomial(1/2, n))^2 for n = 0..8.
    static constexpr std::array<double, 9> coefficients = {
        1.0,
        1.0 / 4,
        1.0 / 64,
        1.0 / 256,
        25.0 / 16384,
        49.0 / 65536,
        441.0 / 1048576,
        1089.0 / 4194304,
        184041.0 / 1073741824,
    };
    // Series in h = ((a − b)/(a + b))², truncated after n = 8; a circle (a = b) gives h = 0, sum 1
    // and a perimeter of 2πa.
    const double ratio = (a - b) / (a + b);
    const double h = ratio * ratio;
    double sum = 0, power = 1;
    for (double coefficient : coefficients) {
        sum += coefficient * power;
        power *= h;
    }
    return std::numbers::pi * (a + b) * sum;
}

std::vector<QPoint> EllipseOutline(QPoint e0, QPoint e1, double a, double b) {
    const int64_t x0 = e0.x(), y0 = e0.y(), x1 = e1.x(), y1 = e1.y();
    const double length = std::trunc(Distance(QPointF(e0), QPointF(e1)));
    // Rejects lengths above twice MaxOutlineHalfLength, and NaN lengths too, because the test is
    // negated.
    if (!(length / 2 <= MaxOutlineHalfLength))
        return {};
    const int64_t h = static_cast<int64_t>(length) / 2;

    const double radians = -LineAngle(QPointF(e0), QPointF(e1)) * std::numbers::pi / 180;
    const double c = std::cos(radians), s = std::sin(radians);
    // Integer halves truncate towards zero, as C's division does.
    const double mx = static_cast<double>(x0 + (x1 - x0) / 2);
    const double my = static_cast<double>(y0 + (y1 - y0) / 2);

    std::vector<QPoint> outline;
    // One endpoint, 2h computed points, the other endpoint, up to 2h mirrored points and the
    // closing point: 4h + 3.
    outline.reserve(static_cast<size_t>(4 * h + 3));
    const bool secondIsLower = y1 > y0;
    outline.push_back(secondIsLower ? e1 : e0);
    const double bSquared = b * b, aSquared = a * a;
    // Each k steps one unit along the axis; w is the offset across it, rotated back and placed
    // about the midpoint. Where |k| exceeds a, q is negative and the step is skipped.
    for (int64_t k = -h; k < h; ++k) {
        const double kd = static_cast<double>(k);
        const double q = bSquared - kd * kd * bSquared / aSquared;
        if (!(q >= 0))
            continue;
        const double w = std::sqrt(q);
        outline.emplace_back(TruncatedToInt(kd * c - w * s + mx),
                             TruncatedToInt(kd * s + w * c + my));
    }
    outline.push_back(secondIsLower ? e0 : e1);
    // The other half is the point reflection through the endpoints' midpoint, x0 + x1 − x and y0 +
    // y1 − y, computed in 64 bits and clamped.
    const size_t mirrored = std::min(outline.size(), static_cast<size_t>(2 * h));
    for (size_t i = 0; i < mirrored; ++i) {
        const QPoint p = outline[i];
        outline.emplace_back(ClampedToInt(x0 + x1 - p.x()), ClampedToInt(y0 + y1 - p.y()));
    }
    outline.push_back(outline.front());
    return outline;
}
