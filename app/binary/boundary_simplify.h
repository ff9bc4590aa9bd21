// Turns a traced boundary into the polygon an analysed object keeps.
#pragma once

#include <QPoint>

#include <span>
#include <vector>

// The vertices of the boundary P0 ... Pm (Pm == P0, as TraceBoundary gives
// it): P0, then every Pi (0 < i < m) that is not exactly the midpoint of its
// traced neighbours P(i-1) and P(i+1), in order; Pm is dropped. Each point is
// judged against the traced neighbours, not against the vertices kept so far,
// so only the inner points of straight runs of equal steps go: the polygon
// through the vertices is the traced outline itself, with its corners only.
//
// `vertices` is cleared first and keeps its capacity. A boundary of fewer
// than two points gives no vertices.
void SimplifyBoundary(std::span<const QPoint> boundary, std::vector<QPoint>& vertices);
