// The three-point ellipse: its semi-axes, its perimeter and the integer
// outline polygon that its intensity mask, its drawing and its hit test share.
#pragma once

#include "model/measure_object.h"

#include <QPoint>

#include <optional>
#include <vector>

struct EllipseSemiAxes {
    double a = 0; // along the entered axis P0-P1, pixels
    double b = 0; // across it, pixels
};

// Semi-axes of the ellipse whose axis the user entered as P0-P1 and that
// passes through P2, using Q (the auxiliary point: the foot of P2 on the line
// P0-P1) for P2's position along the axis. The entered axis is taken as the
// major axis: the foci lie on it at the focal distance that puts P2 on the
// ellipse. Empty when there are fewer than three points or no auxiliary
// point, when P0 = P1, when Q lies on an axis end (at P0, or as far from P0
// as P1 is), or when P2 lies outside every ellipse this axis could be the
// major axis of.
std::optional<EllipseSemiAxes> EllipseAxes(const MeasureObject& ellipse);

// Perimeter of an ellipse of semi-axes a and b (any units, a + b > 0): the
// Gauss-Kummer series pi (a + b) sum c_n h^n, h = ((a - b) / (a + b))^2,
// c_n the square of the binomial coefficient (1/2 over n), cut after h^8.
// Its relative error grows with flatness: below 1e-12 at b = a / 2, 5e-6 at
// b = a / 10, 4.6e-4 for a segment (b = 0: 3.99817 a instead of 4 a).
double EllipsePerimeter(double a, double b);

// Axes longer than this many pixels (twice the count) have no outline: the
// polygon would need millions of points for a shape far beyond any image.
inline constexpr int MaxOutlineHalfLength = 1 << 20;

// Closed integer outline of the ellipse with axis ends e0 and e1 (semi-axis a
// along them) and semi-axis b across: it starts at the axis end with the
// larger y (e1 when e1 is lower on screen, else e0), walks one side in steps
// of one pixel along the axis, passes the other axis end, mirrors the first
// side through the center and repeats its first point. Coordinates are
// truncated towards zero. Empty for an axis longer than
// 2 x MaxOutlineHalfLength pixels.
std::vector<QPoint> EllipseOutline(QPoint e0, QPoint e1, double a, double b);
