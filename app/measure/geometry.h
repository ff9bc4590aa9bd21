// Plane geometry the measures are built from: direction and vertex angles,
// circles through three points and the angle of a three-point arc.
//
// Every function takes image pixel coordinates (x to the right, y downwards)
// and returns degrees for angles. None of them fails with an exception: a
// degenerate input gives the value or the empty optional stated here.
#pragma once

#include "model/measure_object.h"

#include <QPointF>

#include <cmath>
#include <optional>

// Direction of the segment (x0, y0)-(x1, y1) in 0..180 degrees, counted
// counter-clockwise from the positive x axis as seen on screen. The angle is
// taken at the segment's lower end on screen (the larger y; point 0 when both
// y are equal), so a horizontal segment gives 0 when point 0 is left of
// point 1 and 180 when it is right of it. A zero-length segment gives 0.
double LineAngle(double x0, double y0, double x1, double y1);
double LineAngle(QPointF from, QPointF to);

// Angle at b between the arms b-a and b-c, 0..180 degrees; 0 when either arm
// has zero length.
double VertexAngle(QPointF a, QPointF b, QPointF c);

struct CircleFit {
    QPointF center;
    double radius = 0; // pixels
};

// The circle through three points (x^2 + y^2 + 2gx + 2fy + c = 0 solved for
// g, f and c). Empty when the points are collinear, that is when one of the
// two determinants is exactly zero.
std::optional<CircleFit> CircleThroughPoints(QPointF p0, QPointF p1, QPointF p2);

// Center of the circle through a, b and c, refusing nearly collinear triples:
// empty when a coincides with b or c, when the angle at a is below 0.001 or
// above 3.141 radians, or when the determinant is zero. Used by the center
// fit, which averages it over every ordered triple.
// Which of the two equal expressions for the center's x divides by the larger
// difference: a - c (the classical choice whenever a and c differ by half a
// pixel or more, so whole-pixel points keep it) or b - a. Dividing by a
// difference that is zero only in theory would throw the center far away.
inline bool CenterXFromAC(double a1, double b1, double c1) {
    const double ac = a1 - c1 < 0 ? c1 - a1 : a1 - c1;
    const double ba = b1 - a1 < 0 ? a1 - b1 : b1 - a1;
    return ac >= 0.5 || ac >= ba;
}
std::optional<QPointF> CircleCenterChecked(QPointF a, QPointF b, QPointF c);

// Central angle of an arc from P0 through P1 to P2 on a circle of radius r
// (pixels), 0..360 degrees: the chord P0-P2's central angle when P1 lies on
// the shorter arc, otherwise 360 minus it. Chord ratios above 1 (rounding on
// a circle through the points) count as 1.
double ArcAngle(const MeasureObject& arc, double radius);

// Euclidean distance, written out (not hypot) so every measure rounds alike.
inline double Distance(QPointF a, QPointF b) {
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    return std::sqrt(dx * dx + dy * dy);
}

inline QPointF Midpoint(QPointF a, QPointF b) {
    return QPointF((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
}
