#include "binary/boundary_tracer.h"

#include <array>
#include <new>

namespace {

// NextDirection[mask][d]: the direction the trace takes from a pixel whose
// set neighbours are the bits of `mask` (bit j = neighbour j), having arrived
// in direction d; -1 when no neighbour j is set with neighbour j - 1 clear
// (all eight neighbours equal).
constexpr std::array<std::array<int8_t, 8>, 256> MakeNextDirectionTable() {
    std::array<std::array<int8_t, 8>, 256> table{};
    for (int mask = 0; mask < 256; ++mask) {
        const int previousClear = ~((mask << 1) | (mask >> 7)) & 0xFF;
        const int entries = mask & previousClear; // bit j: j set, j - 1 clear
        for (int d = 0; d < 8; ++d) {
            table[mask][d] = -1;
            for (int k = 0; k < 8; ++k) {
                const int j = (d + 5 + k) & 7;
                if (entries & (1 << j)) {
                    table[mask][d] = static_cast<int8_t>(j);
                    break;
                }
            }
        }
    }
    return table;
}

constexpr auto NextDirection = MakeNextDirectionTable();

// Neighbour mask of a pixel at least one pixel inside the image.
inline int InteriorMask(const uint8_t* p, const std::ptrdiff_t (&offsets)[8]) {
    int mask = 0;
    for (int j = 0; j < 8; ++j)
        mask |= (p[offsets[j]] != 0) << j;
    return mask;
}

// Neighbour mask of a pixel on the image's edge: outside counts as clear.
int EdgeMask(const LayerPixels& layer, int x, int y) {
    int mask = 0;
    for (int j = 0; j < 8; ++j) {
        const int nx = x + DirectionStepX[j];
        const int ny = y + DirectionStepY[j];
        if (nx >= 0 && ny >= 0 && nx < layer.width && ny < layer.height && layer.row(ny)[nx] != 0)
            mask |= 1 << j;
    }
    return mask;
}

} // namespace

std::size_t MaxBoundaryPoints(int width, int height) {
    return 4 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height) + 2;
}

bool TraceBoundary(const LayerPixels& layer, QPoint start, std::vector<QPoint>& points,
                   std::size_t maxPoints) {
    points.clear();
    const std::ptrdiff_t width = layer.width;
    std::ptrdiff_t offsets[8];
    for (int j = 0; j < 8; ++j)
        offsets[j] = DirectionStepY[j] * width + DirectionStepX[j];

    int x = start.x(), y = start.y();
    int direction = 2;
    try {
        points.push_back(start);
        for (;;) {
            uint8_t* p = layer.row(y) + x;
            *p = BoundaryMark;
            const bool interior = x > 0 && y > 0 && x < layer.width - 1 && y < layer.height - 1;
            const int mask = interior ? InteriorMask(p, offsets) : EdgeMask(layer, x, y);
            const int next = NextDirection[mask][direction];
            if (next < 0) {
                // Only an isolated start pixel has no way on; it stays put,
                // which is the return to the start.
                points.push_back(QPoint(x, y));
                return true;
            }
            x += DirectionStepX[next];
            y += DirectionStepY[next];
            direction = next;
            if (points.size() >= maxPoints)
                return false;
            points.push_back(QPoint(x, y));
            if (x == start.x() && y == start.y())
                return true;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
}
