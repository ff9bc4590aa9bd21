// The outline of a marked region: an 8-neighbour trace of its boundary
// pixels, thinned to the ends of straight runs and moved half a pixel out so
// that it runs around the pixels rather than through their centres.
#pragma once

#include "measure/region_grow.h"

#include <QPoint>
#include <QPointF>

#include <optional>
#include <vector>

// The boundary pixels of the region marked in `work`, clockwise on screen,
// from `start` (the leftmost pixel of the region's top row) back to it.
// Neighbours are numbered 0 north, 1 north-east, 2 east ... 7 north-west;
// from each pixel the trace moves to the first neighbour, searched cyclically
// from (previous direction + 5) mod 8, that is in the region while the one
// before it is not. The first move searches as if the previous direction
// were 2 (east).
//
// The trace ends on coming back to `start`. Entering the start pixel early
// would need it to join two parts of the region, which a 4-connected region
// whose top row starts there cannot do: the trace cuts past it diagonally.
//
// Nothing when `start` is not in the region or has no neighbour in it.
std::optional<std::vector<QPoint>> TraceBoundary(const WorkImage& work, QPoint start,
                                                 int64_t regionPixels);

// Drops every point that lies exactly halfway between its two neighbours in
// the list, so that straight runs keep only their ends. The first and last
// points stay.
std::vector<QPoint> DropMidpoints(const std::vector<QPoint>& points);

// Moves every point of a closed outline through pixel centres half a pixel
// outwards, onto the boundary of the pixels. Which way is out is read from
// the outline filled into a mask of its bounding box (even-odd rule; a pixel
// whose centre lies on the outline counts as filled): x moves -0.5 in the
// leftmost column, +0.5 in the rightmost, otherwise +0.5 when the pixel to
// the left is filled and -0.5 when the one to the right is (on the bottom
// row also when the pixel up-left, respectively up-right, is); y moves -0.5
// on the top row, +0.5 on the bottom row, otherwise +0.5 when the pixel
// above is filled (in the rightmost column also when the one up-left is) and
// -0.5 when the one below is. Corners land on pixel corners and other points
// on pixel edges; only where the region is one pixel thin can a point stay
// on a centre line, as one point cannot move out on both sides.
std::vector<QPointF> ShiftOutwards(const std::vector<QPoint>& outline);
