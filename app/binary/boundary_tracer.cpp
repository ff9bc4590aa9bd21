#include "binary/boundary_tracer.h"

#include <algorithm>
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

// The step NextDirection gives, with its move: one load per step gives
// both, where looking the move up by the direction would wait for the
// first load before starting the second.
struct Step {
    int8_t direction; // -1: no way on
    int8_t dx;
    int8_t dy;
};

constexpr std::array<std::array<Step, 8>, 256> MakeNextStepTable() {
    std::array<std::array<Step, 8>, 256> table{};
    for (int mask = 0; mask < 256; ++mask)
        for (int d = 0; d < 8; ++d) {
            const int8_t next = NextDirection[mask][d];
            table[mask][d] = next < 0 ? Step{-1, 0, 0}
                                      : Step{next, static_cast<int8_t>(DirectionStepX[next]),
                                             static_cast<int8_t>(DirectionStepY[next])};
        }
    return table;
}

constexpr auto NextStep = MakeNextStepTable();

// Neighbour mask of a pixel at least one pixel inside the image, `width`
// bytes to a row.
inline int InteriorMask(const uint8_t* p, std::ptrdiff_t width) {
    const uint8_t* above = p - width;
    const uint8_t* below = p + width;
    return (above[0] != 0) | (above[1] != 0) << 1 | (p[1] != 0) << 2 | (below[1] != 0) << 3 |
           (below[0] != 0) << 4 | (below[-1] != 0) << 5 | (p[-1] != 0) << 6 | (above[-1] != 0) << 7;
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

namespace {

// The walk of TraceBoundary. With `CornersOnly`, a point is kept only where
// the walk turns: a traced point is the midpoint of its neighbours exactly
// when the steps into and out of it are the same unit move.
template <bool CornersOnly>
bool Walk(const LayerPixels& layer, QPoint start, std::vector<QPoint>& points,
          std::size_t maxPoints) {
    // The points are written through a local cursor into room made ahead:
    // the marks are byte stores, which the compiler must assume could change
    // the vector's own pointers, so push_back would reload them every step.
    constexpr std::size_t FirstRoom = 256;
    std::size_t count = 0;
    QPoint* out = nullptr;
    std::size_t room = 0;
    const auto makeRoom = [&] {
        points.resize(std::max(FirstRoom, 2 * room));
        out = points.data();
        room = points.size();
    };
    // One slot stays spare, for the position reached when room runs out.
    const auto append = [&](QPoint point) {
        out[count++] = point;
        if (count == room - 1)
            makeRoom();
    };
    const auto finish = [&](bool complete) {
        points.resize(count);
        return complete;
    };

    const std::ptrdiff_t width = layer.width;
    const int lastX = layer.width - 1, lastY = layer.height - 1;
    int x = start.x(), y = start.y();
    uint8_t* p = layer.row(y) + x;
    uint8_t* const startPixel = p;
    int direction = 2;
    int previousMove = -1;  // the direction of the last step taken
    std::size_t traced = 1; // points of the whole boundary so far
    try {
        points.clear();
        makeRoom();
        append(start);
        for (;;) {
            *p = BoundaryMark;
            const bool interior = x > 0 && y > 0 && x < lastX && y < lastY;
            const int mask = interior ? InteriorMask(p, width) : EdgeMask(layer, x, y);
            const Step step = NextStep[mask][direction];
            if (step.direction < 0) {
                // Only an isolated start pixel has no way on; it stays put,
                // which is the return to the start.
                if (!CornersOnly)
                    append(QPoint(x, y));
                return finish(true);
            }
            if (CornersOnly) {
                if (previousMove >= 0 && step.direction != previousMove)
                    append(QPoint(x, y));
                previousMove = step.direction;
            }
            x += step.dx;
            y += step.dy;
            p += step.dy * width + step.dx;
            direction = step.direction;
            if (traced >= maxPoints) {
                if (CornersOnly)
                    append(QPoint(x, y));
                return finish(false);
            }
            if (!CornersOnly)
                append(QPoint(x, y));
            ++traced;
            if (p == startPixel)
                return finish(true);
        }
    } catch (const std::bad_alloc&) {
        if (CornersOnly && out)
            out[count++] = QPoint(x, y);
        return finish(false);
    }
}

} // namespace

bool TraceBoundary(const LayerPixels& layer, QPoint start, std::vector<QPoint>& points,
                   std::size_t maxPoints) {
    return Walk<false>(layer, start, points, maxPoints);
}

bool TraceBoundaryCorners(const LayerPixels& layer, QPoint start, std::vector<QPoint>& vertices,
                          std::size_t maxPoints) {
    return Walk<true>(layer, start, vertices, maxPoints);
}
