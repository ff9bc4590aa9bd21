#include "binary/boundary_fill.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// floor(numerator / denominator) for denominator > 0.
int64_t FloorDivide(int64_t numerator, int64_t denominator) {
    int64_t quotient = numerator / denominator;
    if (numerator % denominator != 0 && numerator < 0)
        --quotient;
    return quotient;
}

// The edge from `a` to `b` oriented downward; it crosses the rows
// top <= y < bottom, so a vertex where the outline passes on counts once and a
// vertex at a peak or a valley twice or not at all.
struct DownwardEdge {
    QPoint top, bottom;
};

DownwardEdge Oriented(QPoint a, QPoint b) {
    return a.y() < b.y() ? DownwardEdge{a, b} : DownwardEdge{b, a};
}

} // namespace

void MarkPolygonInterior(const LayerPixels& layer, std::span<const QPoint> vertices, uint8_t mark,
                         PolygonFillScratch& scratch) {
    const std::size_t count = vertices.size();
    if (count < 3)
        return;
    int minY = vertices[0].y(), maxY = minY;
    for (const QPoint& v : vertices) {
        minY = std::min(minY, v.y());
        maxY = std::max(maxY, v.y());
    }
    const std::size_t rows = static_cast<std::size_t>(maxY - minY) + 1;

    // Crossings per row, counted as a difference array, then turned into the
    // offset of each row's crossings.
    std::vector<int32_t>& offsets = scratch.rowOffsets;
    offsets.assign(rows + 1, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const DownwardEdge e = Oriented(vertices[i], vertices[i + 1 < count ? i + 1 : 0]);
        if (e.top.y() == e.bottom.y())
            continue;
        ++offsets[static_cast<std::size_t>(e.top.y() - minY)];
        --offsets[static_cast<std::size_t>(e.bottom.y() - minY)];
    }
    int32_t running = 0, total = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        running += offsets[r];
        offsets[r] = total;
        total += running;
    }
    offsets[rows] = total;

    // Each crossing is stored as the first pixel to its right: a pixel is
    // inside when an odd number of crossings lie left of it. The row offsets
    // serve as write cursors meanwhile.
    std::vector<int32_t>& crossings = scratch.crossings;
    crossings.resize(static_cast<std::size_t>(total));
    for (std::size_t i = 0; i < count; ++i) {
        const DownwardEdge e = Oriented(vertices[i], vertices[i + 1 < count ? i + 1 : 0]);
        const int64_t dy = e.bottom.y() - e.top.y();
        if (dy == 0)
            continue;
        const int64_t dx = e.bottom.x() - e.top.x();
        for (int64_t step = 0; step < dy; ++step) {
            const std::size_t r = static_cast<std::size_t>(e.top.y() - minY + step);
            const int64_t right = e.top.x() + FloorDivide(step * dx, dy) + 1;
            crossings[static_cast<std::size_t>(offsets[r]++)] = static_cast<int32_t>(right);
        }
    }
    // The cursors advanced each row's offset to the next row's start.
    for (std::size_t r = rows; r > 0; --r)
        offsets[r] = offsets[r - 1];
    offsets[0] = 0;

    for (std::size_t r = 0; r < rows; ++r) {
        int32_t* begin = crossings.data() + offsets[r];
        int32_t* end = crossings.data() + offsets[r + 1];
        if (end - begin < 2)
            continue;
        std::sort(begin, end);
        uint8_t* row = layer.row(minY + static_cast<int>(r));
        for (int32_t* c = begin; c + 1 < end; c += 2) {
            const int32_t from = std::max(c[0], 0);
            const int32_t to = std::min(c[1], layer.width);
            if (from < to)
                std::memset(row + from, mark, static_cast<std::size_t>(to - from));
        }
    }
}
