// The client rectangle an object's shape covers, for invalidating the view.
#include "measure/object_drawing.h"

#include "measure/geometry.h"
#include "model/pixel_coordinates.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Expects at least one point, because it reads begin() first. The result's right() and bottom()
// are the largest coordinates, inclusive.
QRect BoundingBox(std::initializer_list<QPoint> points) {
    int left = points.begin()->x(), right = left;
    int top = points.begin()->y(), bottom = top;
    for (const QPoint& point : points) {
        left = std::min(left, point.x());
        right = std::max(right, point.x());
        top = std::min(top, point.y());
        bottom = std::max(bottom, point.y());
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QRect PointsBox(const MeasureObject& object, const ViewMapping& mapping) {
    QRect box;
    bool first = true;
    auto add = [&](QPointF imagePoint) {
        const QPoint point = mapping.toClient(imagePoint);
        // Each new point is merged with the two corners of the box so far.
        box = first ? QRect(point, point) : BoundingBox({box.topLeft(), box.bottomRight(), point});
        first = false;
    };
    for (const QPointF& point : object.points)
        add(point);
    // A fitted center's auxiliary point can lie outside the entered points, so it widens the box.
    if (object.toolType == tool::Center && object.centerFound && object.hasAuxPoint())
        add(QPointF(object.auxX, object.auxY));
    return box;
}

// The square around a client center with a radius truncated to whole pixels.
QRect SquareAround(QPoint center, double radius) {
    // The radius is truncated, not rounded: 5.9 becomes 5.
    const int64_t r = TruncatedToInt(radius);
    return QRect(QPoint(ClampedToInt(center.x() - r), ClampedToInt(center.y() - r)),
                 QPoint(ClampedToInt(center.x() + r), ClampedToInt(center.y() + r)));
}

double ClientDistance(QPoint a, QPoint b) {
    return Distance(QPointF(a), QPointF(b));
}

// The rectangle centred on the axis midpoint, a along the axis and l (the
// distance from Q to P2) across it, rotated with the axis.
QRect EllipseBox(const MeasureObject& ellipse, const ViewMapping& mapping) {
    const std::vector<QPointF>& p = ellipse.points;
    const QPointF center = Midpoint(p[0], p[1]);
    const double a = Distance(p[0], p[1]) / 2;
    const double l = Distance(QPointF(ellipse.auxX, ellipse.auxY), p[2]);
    const double radians = LineAngle(p[0], p[1]) * std::numbers::pi / 180;
    const double c = std::abs(std::cos(radians)), s = std::abs(std::sin(radians));
    // These are the half extents of the rotated rectangle. Example: a = 10, l = 4 on a vertical
    // axis (90 degrees) gives halfWidth 4 and halfHeight 10.
    const double halfWidth = a * c + l * s;
    const double halfHeight = a * s + l * c;
    return BoundingBox({mapping.toClient(center - QPointF(halfWidth, halfHeight)),
                        mapping.toClient(center + QPointF(halfWidth, halfHeight))});
}

} // namespace

QRect ObjectScreenBox(const MeasureObject& object, const ViewMapping& mapping) {
    const std::vector<QPointF>& p = object.points;
    if (p.empty())
        return QRect();
    switch (object.toolType) {
    case tool::Circle:
        if (p.size() >= 2) {
            const QPoint center = mapping.toClient(p[1]);
            // p[1] is the center and p[0] a point on the rim; the radius is measured in client
            // pixels.
            return SquareAround(center, ClientDistance(mapping.toClient(p[0]), center));
        }
        break;
    case tool::Arc:
        if (p.size() >= 3) {
            // Points with no circle through them fall through to the plain points box.
            if (const auto circle = CircleThroughPoints(p[0], p[1], p[2])) {
                const QPoint center = mapping.toClient(circle->center);
                return SquareAround(center, ClientDistance(center, mapping.toClient(p[2])));
            }
        }
        break;
    case tool::Ellipse:
        // Without the auxiliary point there is no minor axis, so the points box is used.
        if (p.size() >= 3 && object.hasAuxPoint())
            return EllipseBox(object, mapping);
        break;
    default:
        break;
    }
    return PointsBox(object, mapping);
}
