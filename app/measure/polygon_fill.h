// Which pixels a filled polygon or circle covers, decided by our own
// rasteriser so that intensity masks never depend on a paint engine.
//
// Coverage rule (one rule for every mask): pixel (x, y), the unit square
// [x, x + 1) x [y, y + 1), is covered when its centre (x + 0.5, y + 0.5) lies
// inside the shape.
// - Polygon (integer vertices, closing edge implicit), alternate (even-odd)
//   filling, no antialiasing: the centre is inside when a ray from it to the
//   right crosses the polygon's edges an odd number of times. An edge is
//   crossed when one of its ends lies above the centre's row and the other
//   below; vertices have integer coordinates and centres half-integer ones,
//   so no vertex ever lies on a ray. A crossing exactly at the centre does
//   not count, so a centre on a left edge of the shape is covered and one on
//   a right edge is not. Horizontal edges are never crossed. A pixel whose
//   centre is covered twice (overlapping lobes) is not covered.
// - Circle of radius r about the point (cx, cy) (the ellipse inscribed in
//   the box (cx - r, cy - r)-(cx + r, cy + r)): the centre is inside when its
//   distance from (cx, cy) is below r. A pixel centre is never exactly on
//   such a circle (a sum of two odd squares is never four times a square),
//   so the covered set is symmetric about both axes through (cx, cy) and
//   about both diagonals. Radius 0 covers nothing.
#pragma once

#include <QPoint>
#include <QRect>

#include <functional>
#include <span>

// Covered pixels of one row: x = begin .. end - 1, begin < end.
struct PixelRun {
    int y = 0;
    int begin = 0;
    int end = 0;
};

using PixelRunVisitor = std::function<void(const PixelRun&)>;

// Calls `visit` for every run of covered pixels of the polygon that lies
// inside `clip` (a valid rectangle; pixels outside it are never reported),
// row by row from the top, runs of a row from the left. Work grows with the
// number of edges and the clipped rows, not with the polygon's size; memory
// holds one entry per edge crossing of a clipped row up to 2^20 of them, and
// one per edge beyond.
void FillPolygonRuns(std::span<const QPoint> polygon, const QRect& clip,
                     const PixelRunVisitor& visit);

// The same for the circle of radius `radius` (>= 0) about (centerX, centerY).
void FillCircleRuns(int centerX, int centerY, int radius, const QRect& clip,
                    const PixelRunVisitor& visit);
