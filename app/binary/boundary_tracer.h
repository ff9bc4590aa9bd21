// Follows the outer edge of a region of the binary layer, pixel by pixel.
//
// The layer is one byte per pixel, row after row without gaps; any non-zero
// byte counts as set, and pixels outside the image count as clear. Every
// pixel the trace stands on is marked with BoundaryMark, which still counts as
// set, so a later scan can tell a traced edge from an untouched one.
#pragma once

#include <QPoint>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The byte a traced boundary pixel (and, during an analysis, a filled
// interior) holds until the analysis turns it back into 255.
inline constexpr uint8_t BoundaryMark = 32;

// Direction codes of the tracer, clockwise from north, rows growing
// downward: 0 N (0, -1), 1 NE (+1, -1), 2 E (+1, 0), 3 SE (+1, +1), 4 S (0, +1),
// 5 SW (-1, +1), 6 W (-1, 0), 7 NW (-1, -1).
inline constexpr int DirectionStepX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
inline constexpr int DirectionStepY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// A writable view of a layer.
struct LayerPixels {
    std::span<uint8_t> bytes; // width x height
    int width = 0;
    int height = 0;

    uint8_t* row(int y) const { return bytes.data() + static_cast<std::size_t>(y) * width; }
};

// Traces the boundary that starts at `start` (a set pixel) with initial
// direction east, as if the trace had arrived from the pixel to its left.
//
// Each step marks the current pixel, then looks at its eight neighbours in
// the order d + 5, d + 6, ..., d + 12 (modulo 8, d the current direction) and
// moves to the first neighbour j that is set while neighbour j - 1 is clear;
// j becomes the direction. The new position is appended to `points`. The
// trace ends as soon as it stands on the start pixel again, which is appended
// too, so the points run P0 = start ... Pm = start. A pixel with no set
// neighbour never moves: its boundary is (start, start).
//
// Stopping at the first return to the start pixel means a start pixel that
// joins two lobes only by a corner ends the trace after the first lobe.
//
// `points` is cleared first and keeps its capacity, so a caller that traces
// many regions allocates only while the longest boundary grows. Returns false
// (points then incomplete) when the boundary would exceed `maxPoints` or
// memory runs out.
bool TraceBoundary(const LayerPixels& layer, QPoint start, std::vector<QPoint>& points,
                   std::size_t maxPoints);

// The same trace, keeping only the corners: `vertices` ends as
// SimplifyBoundary would make it of the points TraceBoundary gives, without
// those points being stored. Returns false under the same conditions; the
// vertices then hold the corners so far and the last position reached, and
// every pixel the trace marked lies within their bounding box.
bool TraceBoundaryCorners(const LayerPixels& layer, QPoint start, std::vector<QPoint>& vertices,
                          std::size_t maxPoints);

// The longest boundary a width x height layer can have: a trace passes each
// pixel at most four times.
std::size_t MaxBoundaryPoints(int width, int height);
