#include "measure/polygon_fill.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using Wide = __int128;

// floor(numerator / denominator) for denominator > 0.
Wide FloorDivide(Wide numerator, Wide denominator) {
    Wide quotient = numerator / denominator;
    if (numerator % denominator != 0 && numerator < 0)
        --quotient;
    return quotient;
}

int64_t FloorDivide64(int64_t numerator, int64_t denominator) {
    int64_t quotient = numerator / denominator;
    if (numerator % denominator != 0 && numerator < 0)
        --quotient;
    return quotient;
}

// Coordinates and row counts below 2^24 keep an edge's arithmetic within
// 64 bits; the 128-bit division the general case needs costs several times more.
constexpr int64_t smallLimit = int64_t(1) << 24;

// A non-horizontal edge, stepped row by row. At row v the edge crosses the
// line y = v + 0.5 at X(v); the pixels left of the crossing (centre < X) are
// those x < k(v) = ceil(X(v) - 0.5), and
//   X(v) - 0.5 = (2 x0 dy + (2v + 1 - 2 y0) dx - dy) / (2 dy)
// with the edge oriented downwards (dy > 0). k is kept exact as
// numerator = k * denominator - remainder, 0 <= remainder < denominator,
// so stepping a row adds 2 dx to the numerator without any rounding.
struct ActiveEdge {
    int64_t firstRow = 0;
    int64_t lastRow = 0;
    int64_t k = 0;
    int64_t remainder = 0;
    int64_t denominator = 0;
    int64_t stepQuotient = 0;
    int64_t stepRemainder = 0;

    void step() {
        k += stepQuotient;
        remainder -= stepRemainder;
        if (remainder < 0) {
            remainder += denominator;
            k += 1;
        }
    }
};

struct FillScratch {
    std::vector<ActiveEdge> pending;
    std::vector<ActiveEdge> active;
    std::vector<int64_t> crossings;
    std::vector<int64_t> rowStarts;
    bool inUse = false;
};

// Marks scratch lists taken for one fill, emptied, and frees them when done.
class ScratchUse {
public:
    explicit ScratchUse(FillScratch& scratch) : scratch_(scratch) {
        scratch_.inUse = true;
        scratch_.pending.clear();
        scratch_.active.clear();
        scratch_.crossings.clear();
        scratch_.rowStarts.clear();
    }
    ~ScratchUse() { scratch_.inUse = false; }
    ScratchUse(const ScratchUse&) = delete;
    ScratchUse& operator=(const ScratchUse&) = delete;

private:
    FillScratch& scratch_;
};

// The edge from p to q clipped to the rows firstClipRow..lastClipRow; false
// when it crosses none of those rows.
bool MakeEdge(QPoint p, QPoint q, int64_t firstClipRow, int64_t lastClipRow, ActiveEdge& edge) {
    if (p.y() == q.y())
        return false;
    if (p.y() > q.y())
        std::swap(p, q);
    const int64_t x0 = p.x(), y0 = p.y();
    const int64_t dx = int64_t(q.x()) - x0, dy = int64_t(q.y()) - y0;
    // Row centres v + 0.5 strictly between y0 and y0 + dy: v = y0 .. y0 + dy - 1.
    edge.firstRow = std::max(y0, firstClipRow);
    edge.lastRow = std::min(y0 + dy - 1, lastClipRow);
    if (edge.firstRow > edge.lastRow)
        return false;
    edge.denominator = 2 * dy;
    const int64_t rowsDown = edge.firstRow - y0;
    if (std::abs(x0) < smallLimit && std::abs(dx) < smallLimit && dy < smallLimit &&
        rowsDown < smallLimit) {
        if (dx % dy == 0) {
            // Vertical and diagonal edges, all a traced outline has: with
            // dx = q dy the numerator is dy m, m = 2 x0 + (2 rowsDown + 1) q - 1,
            // so k = ceil(m / 2) and no division is needed.
            const int64_t q = dx / dy;
            const int64_t m = 2 * x0 + (2 * rowsDown + 1) * q - 1;
            edge.k = (m + 1) >> 1;
            edge.remainder = dy * (2 * edge.k - m);
            edge.stepQuotient = q;
            edge.stepRemainder = 0;
            return true;
        }
        // Every product below stays under 2^53: 64-bit division suffices.
        const int64_t numerator = 2 * x0 * dy + (2 * rowsDown + 1) * dx - dy;
        const int64_t k = -FloorDivide64(-numerator, edge.denominator);
        edge.k = k;
        edge.remainder = k * edge.denominator - numerator;
        edge.stepQuotient = FloorDivide64(2 * dx, edge.denominator);
        edge.stepRemainder = 2 * dx - edge.stepQuotient * edge.denominator;
        return true;
    }
    const Wide numerator =
        Wide(2) * x0 * dy + (Wide(2) * edge.firstRow + 1 - Wide(2) * y0) * dx - dy;
    // ceil(n / d) = -floor(-n / d)
    const Wide k = -FloorDivide(-numerator, edge.denominator);
    edge.k = static_cast<int64_t>(k);
    edge.remainder = static_cast<int64_t>(k * edge.denominator - numerator);
    edge.stepQuotient = static_cast<int64_t>(FloorDivide(Wide(2) * dx, edge.denominator));
    edge.stepRemainder = 2 * dx - edge.stepQuotient * edge.denominator;
    return true;
}

void EmitRun(int64_t y, int64_t begin, int64_t end, const QRect& clip,
             const PixelRunVisitor& visit) {
    begin = std::max<int64_t>(begin, clip.left());
    end = std::min<int64_t>(end, int64_t(clip.right()) + 1);
    if (begin < end)
        visit(PixelRun{static_cast<int>(y), static_cast<int>(begin), static_cast<int>(end)});
}

// Largest s >= 0 with s * s < value, for value > 0.
int64_t RootBelow(Wide value) {
    int64_t s = static_cast<int64_t>(std::sqrt(static_cast<double>(value)));
    while (s > 0 && Wide(s) * s >= value)
        --s;
    while (Wide(s + 1) * (s + 1) < value)
        ++s;
    return s;
}

// A row of a small shape crosses a handful of edges: sorting them by
// insertion beats the general sort.
void SortCrossings(int64_t* begin, int64_t* end) {
    constexpr std::ptrdiff_t InsertionLimit = 16;
    if (end - begin > InsertionLimit) {
        std::sort(begin, end);
        return;
    }
    for (int64_t* i = begin + 1; i < end; ++i) {
        const int64_t value = *i;
        int64_t* j = i;
        for (; j > begin && j[-1] > value; --j)
            *j = j[-1];
        *j = value;
    }
}

// Up to these many rows and crossings, every crossing of every row is
// computed into one array bucketed by row; beyond them the edges are stepped
// through an active list, whose memory grows with the edges only.
constexpr int64_t BucketedRowsLimit = int64_t(1) << 20;
constexpr int64_t BucketedCrossingsLimit = int64_t(1) << 20;

// The runs of the rows top..bottom from the crossings of `edges`, bucketed:
// no sorting of edges, no list of active ones. Every crossing is the same k
// the active list would step to, so the runs are the same.
void BucketedRuns(const std::vector<ActiveEdge>& edges, int64_t top, int64_t bottom,
                  const QRect& clip, const PixelRunVisitor& visit, FillScratch& scratch) {
    const size_t rows = static_cast<size_t>(bottom - top) + 1;
    std::vector<int64_t>& starts = scratch.rowStarts;
    starts.assign(rows + 1, 0);
    for (const ActiveEdge& edge : edges) {
        ++starts[static_cast<size_t>(edge.firstRow - top)];
        --starts[static_cast<size_t>(edge.lastRow - top) + 1];
    }
    // Edges per row, then the offset of each row's crossings.
    int64_t running = 0, offset = 0;
    for (size_t r = 0; r < rows; ++r) {
        running += starts[r];
        starts[r] = offset;
        offset += running;
    }
    starts[rows] = offset;

    std::vector<int64_t>& crossings = scratch.crossings;
    crossings.resize(static_cast<size_t>(offset));
    // The starts serve as write cursors, leaving each at the next row's start.
    for (ActiveEdge edge : edges) {
        for (int64_t row = edge.firstRow;; ++row) {
            crossings[static_cast<size_t>(starts[static_cast<size_t>(row - top)]++)] = edge.k;
            if (row == edge.lastRow)
                break;
            edge.step();
        }
    }
    for (size_t r = rows; r > 0; --r)
        starts[r] = starts[r - 1];
    starts[0] = 0;

    for (size_t r = 0; r < rows; ++r) {
        int64_t* begin = crossings.data() + starts[r];
        int64_t* end = crossings.data() + starts[r + 1];
        SortCrossings(begin, end);
        for (const int64_t* c = begin; c + 1 < end; c += 2)
            EmitRun(top + static_cast<int64_t>(r), c[0], c[1], clip, visit);
    }
}

} // namespace

void FillPolygonRuns(std::span<const QPoint> polygon, const QRect& clip,
                     const PixelRunVisitor& visit) {
    const size_t n = polygon.size();
    if (n < 3 || !clip.isValid())
        return;
    // The edge lists of one thread are reused from call to call: masks are
    // summed for thousands of small objects in a row. A visitor that fills
    // another polygon gets lists of its own.
    thread_local FillScratch shared;
    FillScratch local;
    FillScratch& scratch = shared.inUse ? local : shared;
    const ScratchUse use(scratch);
    std::vector<ActiveEdge>& pending = scratch.pending;
    std::vector<ActiveEdge>& active = scratch.active;
    std::vector<int64_t>& crossings = scratch.crossings;
    // Room for every edge first, then the kept ones written in place.
    pending.resize(n);
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i)
        if (MakeEdge(polygon[i], polygon[i + 1 < n ? i + 1 : 0], clip.top(), clip.bottom(),
                     pending[kept]))
            ++kept;
    pending.resize(kept);
    if (pending.empty())
        return;
    int64_t top = pending.front().firstRow, bottom = pending.front().lastRow;
    int64_t total = 0;
    for (const ActiveEdge& edge : pending) {
        top = std::min(top, edge.firstRow);
        bottom = std::max(bottom, edge.lastRow);
        total += edge.lastRow - edge.firstRow + 1;
    }
    if (bottom - top < BucketedRowsLimit && total <= BucketedCrossingsLimit) {
        BucketedRuns(pending, top, bottom, clip, visit, scratch);
        return;
    }

    // Edges enter the active list in the order of their first row.
    std::sort(pending.begin(), pending.end(),
              [](const ActiveEdge& a, const ActiveEdge& b) { return a.firstRow < b.firstRow; });

    size_t next = 0;
    int64_t row = pending.front().firstRow;
    while (next < pending.size() || !active.empty()) {
        if (active.empty())
            row = std::max(row, pending[next].firstRow);
        while (next < pending.size() && pending[next].firstRow == row)
            active.push_back(pending[next++]);

        crossings.clear();
        for (const ActiveEdge& edge : active)
            crossings.push_back(edge.k);
        SortCrossings(crossings.data(), crossings.data() + crossings.size());
        for (size_t c = 0; c + 1 < crossings.size(); c += 2)
            EmitRun(row, crossings[c], crossings[c + 1], clip, visit);

        // Step the edges that go on to the next row, drop the others.
        bool ending = false;
        for (ActiveEdge& edge : active) {
            if (edge.lastRow > row)
                edge.step();
            else
                ending = true;
        }
        if (ending)
            std::erase_if(active, [row](const ActiveEdge& edge) { return edge.lastRow <= row; });
        ++row;
    }
}

void FillCircleRuns(int centerX, int centerY, int radius, const QRect& clip,
                    const PixelRunVisitor& visit) {
    if (radius <= 0 || !clip.isValid())
        return;
    const int64_t r = radius;
    const int64_t firstRow = std::max<int64_t>(int64_t(centerY) - r, clip.top());
    const int64_t lastRow = std::min<int64_t>(int64_t(centerY) + r - 1, clip.bottom());
    const Wide radiusSquared4 = Wide(4) * r * r;
    for (int64_t y = firstRow; y <= lastRow; ++y) {
        // In doubled coordinates the centre offsets 2(y + 0.5 - cy) are odd.
        const int64_t oddY = 2 * (y - centerY) + 1;
        const Wide room = radiusSquared4 - Wide(oddY) * oddY;
        if (room <= 0)
            continue;
        // |2(x + 0.5 - cx)| <= s with s the largest value whose square is below room.
        const int64_t s = RootBelow(room);
        // 2x + 1 - 2cx >= -s  <=>  x >= ceil((2cx - 1 - s) / 2)
        // 2x + 1 - 2cx <=  s  <=>  x <= floor((2cx - 1 + s) / 2)
        const int64_t low = -static_cast<int64_t>(FloorDivide(-(Wide(2) * centerX - 1 - s), 2));
        const int64_t high = static_cast<int64_t>(FloorDivide(Wide(2) * centerX - 1 + s, 2));
        EmitRun(y, low, high + 1, clip, visit);
    }
}
