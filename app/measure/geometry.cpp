#include "measure/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double DegreesPerRadian = 180.0 / std::numbers::pi;

// acos of a cosine that rounding may have pushed just outside -1..1.
double AcosClamped(double cosine) {
    return std::acos(std::clamp(cosine, -1.0, 1.0));
}

} // namespace

double LineAngle(double x0, double y0, double x1, double y1) {
    // V is the lower end on screen, P the other; the angle at V between VP
    // and a reference point 400 pixels to V's right, by the law of cosines.
    const bool firstIsLower = !(y1 > y0);
    const QPointF v = firstIsLower ? QPointF(x0, y0) : QPointF(x1, y1);
    const QPointF p = firstIsLower ? QPointF(x1, y1) : QPointF(x0, y0);
    constexpr double reference = 400.0;
    const double d = (p.x() - v.x()) * (p.x() - v.x()) + (p.y() - v.y()) * (p.y() - v.y());
    const double rx = v.x() + reference - p.x();
    const double ry = v.y() - p.y();
    const double denominatorSquared = d * reference * reference;
    if (denominatorSquared == 0)
        return 0;
    const double cosine =
        (d + reference * reference - (rx * rx + ry * ry)) / (2 * std::sqrt(denominatorSquared));
    return AcosClamped(cosine) * DegreesPerRadian;
}

double LineAngle(QPointF from, QPointF to) {
    return LineAngle(from.x(), from.y(), to.x(), to.y());
}

double VertexAngle(QPointF a, QPointF b, QPointF c) {
    const auto squared = [](QPointF p, QPointF q) {
        return (p.x() - q.x()) * (p.x() - q.x()) + (p.y() - q.y()) * (p.y() - q.y());
    };
    const double u = squared(c, b);
    const double v = squared(b, a);
    if (u * v == 0)
        return 0;
    return AcosClamped((u + v - squared(c, a)) / (2 * std::sqrt(u * v))) * DegreesPerRadian;
}

std::optional<CircleFit> CircleThroughPoints(QPointF p0, QPointF p1, QPointF p2) {
    const double x1 = p0.x(), y1 = p0.y();
    const double x2 = p1.x(), y2 = p1.y();
    const double x3 = p2.x(), y3 = p2.y();
    const double x12 = x1 - x2, x13 = x1 - x3;
    const double y12 = y1 - y2, y13 = y1 - y3;
    const double y31 = y3 - y1, y21 = y2 - y1;
    const double x31 = x3 - x1, x21 = x2 - x1;
    const double sx13 = x1 * x1 - x3 * x3;
    const double sy13 = y1 * y1 - y3 * y3;
    const double sx21 = x2 * x2 - x1 * x1;
    const double sy21 = y2 * y2 - y1 * y1;

    const double df = 2 * (y31 * x12 - y21 * x13);
    const double dg = 2 * (x31 * y12 - x21 * y13);
    if (df == 0 || dg == 0)
        return std::nullopt;
    const double f = (sx13 * x12 + sy13 * x12 + sx21 * x13 + sy21 * x13) / df;
    const double g = (sx13 * y12 + sy13 * y12 + sx21 * y13 + sy21 * y13) / dg;
    const double c = -x1 * x1 - y1 * y1 - 2 * g * x1 - 2 * f * y1;
    const double radiusSquared = g * g + f * f - c;
    return CircleFit{QPointF(-g, -f), std::sqrt(std::max(radiusSquared, 0.0))};
}

std::optional<QPointF> CircleCenterChecked(QPointF a, QPointF b, QPointF c) {
    const double a1 = a.x(), a2 = a.y();
    const double b1 = b.x(), b2 = b.y();
    const double c1 = c.x(), c2 = c.y();
    const double sideA = Distance(a, b);
    const double sideB = Distance(c, a);
    const double sideC = Distance(c, b);
    if (sideA * sideB == 0)
        return std::nullopt;
    const double cosine = std::clamp(
        (sideB * sideB + sideA * sideA - sideC * sideC) / (2 * sideA * sideB), -1.0, 1.0);
    const double angle = std::acos(cosine);
    if (angle < 0.001 || angle > 3.141)
        return std::nullopt;
    const double d = 2 * (c1 * a2 - c1 * b2 + b2 * a1 - c2 * a1 + c2 * b1 - b1 * a2);
    if (d == 0)
        return std::nullopt;
    const double normA = a1 * a1 + a2 * a2;
    const double normB = b1 * b1 + b2 * b2;
    const double normC = c1 * c1 + c2 * c2;
    const double centerY = (normC * (b1 - a1) + (c1 - b1) * normA + normB * (a1 - c1)) / d;
    const double k = 2 * centerY;
    const double centerX = CenterXFromAC(a1, b1, c1)
                               ? (normA - normC - k * a2 + k * c2) / (2 * (a1 - c1))
                               : (normB - normA - k * b2 + k * a2) / (2 * (b1 - a1));
    return QPointF(centerX, centerY);
}

double ArcAngle(const MeasureObject& arc, double radius) {
    if (arc.points.size() < 3 || !(radius > 0))
        return 0;
    const auto centralAngle = [radius](QPointF p, QPointF q) {
        return 2 * std::asin(std::min(Distance(p, q) / (2 * radius), 1.0)) * DegreesPerRadian;
    };
    const QPointF p0 = arc.points[0], p1 = arc.points[1], p2 = arc.points[2];
    const double t02 = centralAngle(p0, p2);
    const double t01 = centralAngle(p0, p1);
    const double t12 = centralAngle(p1, p2);
    return t01 + t12 <= t02 + 1e-7 ? t02 : 360 - t02;
}
