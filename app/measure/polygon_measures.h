// Measures of a closed polygon (the Area tool): perimeter, area, centroid,
// length (longest vertex-to-vertex distance) and width across that length.
#pragma once

#include <QPointF>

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
