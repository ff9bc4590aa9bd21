// The shapes of the object types: handles, segments, outlines and marks.
#include "measure/object_drawing.h"

#include "measure/ellipse_geometry.h"
#include "measure/geometry.h"
#include "measure/object_painter.h"
#include "model/pixel_coordinates.h"

#include <QPainter>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Circles and arcs wider than this (client pixels) would only be flattened
// into millions of segments that all lie outside any surface.
constexpr double MaxRadius = 1 << 22;

// An Area shows a centroid mark only when its aux point is set and is not NoCentroid.
bool HasCentroid(const MeasureObject& area) {
    return area.hasAuxPoint() && area.auxX != NoCentroid;
}

double ClientDistance(QPoint a, QPoint b) {
    return Distance(QPointF(a), QPointF(b));
}

// Client points keep the order of object.points, so index i of one matches index i of the other in
// the drawing code.
std::vector<QPoint> ClientPoints(const ObjectPainter& p, const MeasureObject& object) {
    std::vector<QPoint> points;
    points.reserve(object.points.size());
    for (const QPointF& point : object.points)
        points.push_back(p.client(point));
    return points;
}

// These types draw their sides from two corners rather than straight segments between consecutive
// points.
bool HasRectangleShape(ToolType type) {
    return type == tool::Rectangle || type == tool::Barcode || type == tool::CropRectangle;
}

// A marker is a single handle: White when selected, Cross3 for Marker1, Red otherwise.
void DrawMarker(ObjectPainter& p, const MeasureObject& object, QPoint at) {
    if (object.selected)
        p.handle(at, HandleStyle::White);
    else if (object.toolType == tool::Marker1)
        p.handle(at, HandleStyle::Cross3);
    else
        p.handle(at, HandleStyle::Red);
}

// Crop rectangle corners are filled squares in the object's color, with half size p.size(2) when
// selected and p.size(3) otherwise. Other types get White handles on every point when selected, a
// Hollow handle on a Circle's second point (its center), and Cross handles while under
// construction; otherwise no handles.
void DrawHandles(ObjectPainter& p, const MeasureObject& object, const std::vector<QPoint>& points,
                 ObjectRole role) {
    if (object.toolType == tool::CropRectangle) {
        const int halfSize = p.size(object.selected ? 2 : 3);
        for (const QPoint& point : points)
            p.filledSquare(point, halfSize, p.color());
        return;
    }
    for (size_t i = 0; i < points.size(); ++i) {
        if (object.selected)
            p.handle(points[i], HandleStyle::White);
        else if (object.toolType == tool::Circle && i == 1)
            p.handle(points[i], HandleStyle::Hollow);
        else if (role == ObjectRole::UnderConstruction)
            p.handle(points[i], HandleStyle::Cross);
    }
}

// Straight segments from each point to the next. The segment to the third
// point of a Perpendicular line or an Ellipse starts at the foot Q instead:
// it is the perpendicular (or the minor semi-axis), not a second arm.
void DrawSegments(ObjectPainter& p, const MeasureObject& object,
                  const std::vector<QPoint>& points) {
    // Without an aux point the third segment is drawn from P1 like any other.
    const bool fromFoot =
        (object.toolType == tool::Perpendicular || object.toolType == tool::Ellipse) &&
        object.hasAuxPoint();
    const QPointF foot(object.auxX, object.auxY);
    for (size_t i = 1; i < points.size(); ++i) {
        if (i == 2 && fromFoot) {
            p.line(p.client(foot), points[2]);
            // The small circle at the midpoint of the foot and P2 marks the perpendicular.
            if (object.toolType == tool::Perpendicular)
                p.circle(p.client(Midpoint(foot, object.points[2])), p.size(2));
            continue;
        }
        p.line(points[i - 1], points[i]);
    }
}

void DrawRectangleSides(ObjectPainter& p, const std::vector<QPoint>& points) {
    if (points.size() < 2)
        return;
    // Corners are stored as P0, (x2, y0), P2, (x0, y2); one still being drawn
    // has only its two entered corners.
    const QPoint a = points[0];
    // Worked, two corners: P0 (10,10) and P1 (30,20) give the sides (10,10), (30,10), (30,20),
    // (10,20), back to (10,10).
    const QPoint c = points.size() >= 3 ? points[2] : points[1];
    const std::vector<QPoint> sides{a, QPoint(c.x(), a.y()), c, QPoint(a.x(), c.y()), a};
    p.polyline(sides);
}

void DrawArea(ObjectPainter& p, const MeasureObject& object, const std::vector<QPoint>& points,
              ObjectRole role) {
    // A listed Area on screen is one closed polyline, and its centroid shows only when
    // showAreaCentroid is on. When printing or under construction it gets segments plus a closing
    // line, and its centroid is drawn whenever it has one.
    const bool closedOutline = !p.printing() && role == ObjectRole::Listed;
    if (closedOutline) {
        std::vector<QPoint> outline = points;
        // points is never empty here: DrawObject returns before drawing an object without points.
        outline.push_back(points.front());
        p.polyline(outline);
        if (p.resources().showAreaCentroid && HasCentroid(object))
            p.circle(p.client(QPointF(object.auxX, object.auxY)), p.size(3));
        return;
    }
    DrawSegments(p, object, points);
    if (points.size() >= 2)
        p.line(points.back(), points.front());
    if (HasCentroid(object))
        p.circle(p.client(QPointF(object.auxX, object.auxY)), p.size(3));
}

void DrawCircle(ObjectPainter& p, const std::vector<QPoint>& points) {
    if (points.size() < 2)
        return;
    // The center is P1 and P0 lies on the circle; the radius is truncated in client pixels, and
    // the negated comparison also rejects NaN.
    const double radius = std::trunc(ClientDistance(points[0], points[1]));
    if (!(radius <= MaxRadius))
        return;
    const int r = static_cast<int>(radius);
    const QPoint center = points[1];
    p.circle(center, r);
    if (p.resources().showCircleQuadrants) {
        p.line(center - QPoint(r, 0), center + QPoint(r, 0));
        p.line(center - QPoint(0, r), center + QPoint(0, r));
    }
}

void DrawEllipse(ObjectPainter& p, const MeasureObject& object, const std::vector<QPoint>& points) {
    if (points.size() < 3)
        return;
    const auto axes = EllipseAxes(object);
    if (!axes)
        return;
    // The semi-axes are converted to client distances so the outline matches the zoom of P0 and
    // P1.
    const ViewMapping& mapping = p.mapping();
    const std::vector<QPoint> outline = EllipseOutline(
        points[0], points[1], mapping.toClientDistance(axes->a), mapping.toClientDistance(axes->b));
    p.polyline(outline);
}

// Equal x gives slope 0 instead of a division by zero.
double Slope(QPointF from, QPointF to) {
    if (from.x() == to.x())
        return 0;
    return (to.y() - from.y()) / (to.x() - from.x());
}

// Whether the arc from P0 through P1 to P2 runs clockwise on screen. The
// comparisons of x use client points, the slopes image points.
bool ArcIsClockwise(const std::vector<QPoint>& c, const std::vector<QPointF>& image) {
    const int x0 = c[0].x(), x1 = c[1].x(), x2 = c[2].x();
    const int y0 = c[0].y(), y1 = c[1].y();
    const double m02 = Slope(image[0], image[2]);
    const double m01 = Slope(image[0], image[1]);
    // Worked with identical client and image points P0 (0,0), P1 (5,5), P2 (10,0): x0 < x2 and x1
    // > x0, so m02 = 0 is compared with m01 = 1 and the result is false.
    if (x0 == x2)
        return x1 >= x0;
    if (x0 < x2) {
        if (x1 == x0)
            return y1 < y0;
        return x1 > x0 ? m02 > m01 : m02 <= m01;
    }
    if (x1 == x0)
        return y1 >= y0;
    return x1 < x0 ? m02 > m01 : m02 <= m01;
}

// Direction of a client point seen from the center, degrees counter-clockwise
// on screen from the positive x axis.
double ScreenAngle(QPoint center, QPoint point) {
    // y is negated because client y grows downward, which matches QPainter's counter-clockwise
    // angle convention.
    return std::atan2(-(point.y() - center.y()), point.x() - center.x()) * 180 / std::numbers::pi;
}

void DrawArc(ObjectPainter& p, const MeasureObject& object, const std::vector<QPoint>& points) {
    if (points.size() < 3)
        return;
    const auto circle = CircleThroughPoints(object.points[0], object.points[1], object.points[2]);
    if (!circle)
        return;
    const QPoint center = p.client(circle->center);
    const double radius = std::trunc(ClientDistance(center, points[2]));
    if (!(radius <= MaxRadius))
        return;
    const int r = static_cast<int>(radius);
    const double start = ScreenAngle(center, points[0]);
    const double end = ScreenAngle(center, points[2]);
    // Equal directions make a full circle, as the arc primitive does.
    double span = ArcIsClockwise(points, object.points) ? -std::fmod(start - end + 720, 360)
                                                        : std::fmod(end - start + 720, 360);
    if (span == 0)
        span = 360;
    // drawArc takes sixteenths of a degree, so 90 degrees becomes 1440.
    p.painter().drawArc(QRect(center.x() - r, center.y() - r, 2 * r, 2 * r),
                        static_cast<int>(std::lround(start * 16)),
                        static_cast<int>(std::lround(span * 16)));
}

void DrawShape(ObjectPainter& p, const MeasureObject& object, ObjectRole role) {
    const std::vector<QPoint> points = ClientPoints(p, object);
    const ToolType type = object.toolType;
    // points.front() exists because DrawObject skips objects without points.
    if (type == tool::Marker1 || type == tool::Marker2) {
        DrawMarker(p, object, points.front());
        return;
    }
    DrawHandles(p, object, points, role);
    if (type == tool::Area) {
        DrawArea(p, object, points, role);
        return;
    }
    // Rectangle types and Arc skip straight segments because the switch draws their sides or
    // curve.
    if (!HasRectangleShape(type) && type != tool::Arc)
        DrawSegments(p, object, points);

    switch (type) {
    case tool::Middle:
        if (points.size() >= 2)
            p.circle(p.client(Midpoint(object.points[0], object.points[1])), p.size(3));
        break;
    case tool::Center:
        // A Center whose fit failed draws only its segments and handles.
        if (object.centerFound && object.hasAuxPoint())
            p.circle(p.client(QPointF(object.auxX, object.auxY)), p.size(3));
        break;
    case tool::Circle:
        DrawCircle(p, points);
        break;
    case tool::Rectangle:
    case tool::Barcode:
    case tool::CropRectangle:
        DrawRectangleSides(p, points);
        break;
    case tool::Ellipse:
        DrawEllipse(p, object, points);
        break;
    case tool::Arc:
        DrawArc(p, object, points);
        break;
    default:
        break;
    }
}

} // namespace

// Red is in the low byte of a ColorRef, green in the next and blue in the third. Worked:
// 0x00FF8000 gives red 0, green 128 and blue 255.
QColor ColorFromColorRef(ColorRef color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>(color >> 8 & 0xFF),
                  static_cast<int>(color >> 16 & 0xFF));
}

QRect DrawObject(QPainter& painter, const MeasureObject& object, DrawMode mode, QPointF offset,
                 const ViewMapping& mapping, const DrawResources& resources, ObjectRole role) {
    if (object.points.empty() || object.deleted)
        return QRect();
    {
        ObjectPainter p(painter, mode, offset, mapping, resources, object.color);
        DrawShape(p, object, role);
    }
    // The returned rectangle is the info box's, empty in Erase mode, for a hidden info box, or for
    // a deleted object or one without points.
    if (mode == DrawMode::Erase || !object.infoBoxVisible)
        return QRect();
    return DrawInfoBox(painter, object, mode, offset, mapping, resources);
}

QRect DrawObject(QPainter& painter, const MeasureObject& object, DrawMode mode, QPointF offset,
                 const ViewMapping& mapping) {
    // Uses the screen's draw resources.
    return DrawObject(painter, object, mode, offset, mapping, ScreenDrawResources());
}
