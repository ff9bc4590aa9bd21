// Measures of a closed polygon (the Area tool): perimeter, area, centroid,
// length (longest vertex-to-vertex distance) and width across that length.
#pragma once

#include <QPointF>

#include <cstddef>
#include <optional>
#include <span>

// Smallest and largest pixel coordinates of a set of points.
struct PixelExtent {
    double minX = 0;
    double maxX = 0;
    double minY = 0;
    double maxY = 0;
};

struct PolygonResult {
    double perimeter = 0;            // calibrated, closing edge included
    double area = 0;                 // calibrated
    double length = 0;               // calibrated
    double width = 0;                // calibrated
    std::optional<QPointF> centroid; // pixels; empty when the signed area is 0
    PixelExtent extent;
};

// The longest chord between two of `points`: the first pair (i < j, in the
// order i, then j ascending) whose calibrated distance
// sqrt(dx * dx + dy * dy) / pixelsPerUnit is the largest. Fewer than two
// points: first = second = 0, length 0.
//
// Integer coordinates (traced outlines) take a fast path: the farthest pair
// is between two convex-hull vertices and their squared distances are exact,
// so only hull pairs are compared (time n log n + h^2 for h hull vertices).
// The pair and the length are those of the all-pairs search, to the bit.
struct LongestChord {
    std::size_t first = 0;
    std::size_t second = 0;
    double length = 0;
};
LongestChord FindLongestChord(std::span<const QPointF> points, double pixelsPerUnit);

// Measures of the polygon through `points` (the closing edge back to the
// first point is implicit), in units of `pixelsPerUnit` pixels (> 0).
//
// - Perimeter runs through the vertices (not the pixel outline some tools
//   count) and includes the closing edge.
// - Area is the shoelace area, the absolute value of the signed sum, so a
//   self-intersecting polygon's lobes of opposite orientation cancel.
// - Length is the largest distance between two vertices; on equal distances
//   the first pair in the order (i, then j ascending) wins.
// - Width is the sum of the largest distances from that chord of the
//   vertices on each of its two sides (a side without vertices gives 0), each
//   distance 2T / Length with T the triangle area by Heron's formula.
// - Two points: only Length and the extent; everything else 0, no centroid.
// - No points: everything 0.
PolygonResult PolygonMeasures(std::span<const QPointF> points, double pixelsPerUnit);
