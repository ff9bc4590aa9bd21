/*
 * Drops traced points that lie exactly halfway between their traced neighbours, leaving only the
 * outline's corners.
 */
#include "binary/boundary_simplify.h"

#include <cstddef>

void SimplifyBoundary(std::span<const QPoint> boundary, std::vector<QPoint>& vertices) {
    vertices.clear();
    if (boundary.size() < 2)
        return;
    const std::size_t last = boundary.size() - 1;
    vertices.push_back(boundary[0]);
    for (std::size_t i = 1; i < last; ++i) {
        const QPoint before = boundary[i - 1], point = boundary[i], after = boundary[i + 1];
        // Exactly the midpoint, in integers: 2 P = before + after.
        const bool midpoint =
            2 * point.x() == before.x() + after.x() && 2 * point.y() == before.y() + after.y();
        if (!midpoint)
            vertices.push_back(point);
    }
}
