// The polygon rasteriser's edge arithmetic on the shapes its shortcuts are
// for: outlines made of vertical and diagonal edges (traced outlines),
// coordinates around the limits where it changes its integer width, and
// polygons too tall to gather all crossings at once. Every covered pixel is
// checked against the centre rule counted the slow way.
#include "measure/polygon_fill.h"

#include <gtest/gtest.h>

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// Whether the centre (x + 0.5, y + 0.5) is inside by the even-odd rule, in
// exact arithmetic on doubled coordinates. 128-bit products: the
// coordinates below reach 2^26.
bool CentreInside(const std::vector<QPoint>& polygon, int64_t x, int64_t y) {
    const __int128 px = 2 * x + 1, py = 2 * y + 1;
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const __int128 xi = 2 * int64_t(polygon[i].x()), yi = 2 * int64_t(polygon[i].y());
        const __int128 xj = 2 * int64_t(polygon[j].x()), yj = 2 * int64_t(polygon[j].y());
        if ((yi > py) == (yj > py))
            continue;
        const __int128 lhs = (px - xi) * (yj - yi);
        const __int128 rhs = (py - yi) * (xj - xi);
        if (yj > yi ? lhs < rhs : lhs > rhs)
            inside = !inside;
    }
    return inside;
}

// Every pixel of the clip: covered by a run exactly when its centre is
// inside, and no run outside the clip.
void ExpectCentreRule(const std::vector<QPoint>& polygon, const QRect& clip) {
    std::vector<uint8_t> covered(static_cast<size_t>(clip.width()) * clip.height(), 0);
    FillPolygonRuns(polygon, clip, [&](const PixelRun& run) {
        ASSERT_TRUE(clip.contains(run.begin, run.y) && clip.contains(run.end - 1, run.y));
        for (int x = run.begin; x < run.end; ++x)
            ++covered[static_cast<size_t>(run.y - clip.top()) * clip.width() + (x - clip.left())];
    });
    for (int y = clip.top(); y <= clip.bottom(); ++y)
        for (int x = clip.left(); x <= clip.right(); ++x)
            ASSERT_EQ(
                covered[static_cast<size_t>(y - clip.top()) * clip.width() + (x - clip.left())],
                CentreInside(polygon, x, y) ? 1 : 0)
                << "pixel " << x << "," << y;
}

TEST(FillPolygonEdges, WalksOfUnitStepsFollowTheCentreRule) {
    // Closed walks of the eight unit steps, with runs of equal steps merged
    // into one edge as a simplified outline has them: vertical, horizontal
    // and diagonal edges of every length, crossing and touching themselves.
    constexpr int StepX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    constexpr int StepY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    std::mt19937 random(17);
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        QPoint at(20 + int(random() % 10), 20 + int(random() % 10));
        const QPoint start = at;
        std::vector<QPoint> polygon{at};
        const int edges = 3 + int(random() % 14);
        for (int e = 0; e < edges; ++e) {
            const int d = int(random() % 8), length = 1 + int(random() % 9);
            at += QPoint(StepX[d] * length, StepY[d] * length);
            polygon.push_back(at);
        }
        // Back to the start by a diagonal and a straight edge.
        const int dx = start.x() - at.x(), dy = start.y() - at.y();
        const int diagonal = std::min(std::abs(dx), std::abs(dy));
        at += QPoint(dx > 0 ? diagonal : -diagonal, dy > 0 ? diagonal : -diagonal);
        polygon.push_back(at);
        ExpectCentreRule(polygon, trial % 3 ? QRect(-25, -25, 110, 110) : QRect(18, 15, 21, 26));
    }
}

TEST(FillPolygonEdges, CoordinatesAroundTheIntegerWidthLimits) {
    // Shapes a few dozen pixels across, placed where coordinates, slopes and
    // rows below the first clipped row cross 2^24.
    struct Case {
        const char* name;
        int offsetX, offsetY;
        int scale; // stretches every other vertex's x (steep and long edges)
        QRect clip;
    };
    const int limit = 1 << 24;
    const Case cases[] = {
        {"near the origin", 0, 0, 1, QRect(-5, -5, 60, 60)},
        {"x just below the limit", limit - 30, 0, 1, QRect(limit - 35, -5, 60, 60)},
        {"x across the limit", limit - 10, 0, 1, QRect(limit - 15, -5, 60, 60)},
        {"negative x across the limit", -limit - 10, 0, 1, QRect(-limit - 15, -5, 60, 60)},
        {"edges starting far above the clip", 0, -limit - 5, 1, QRect(-5, 0, 60, 40)},
        {"slopes across the limit", 0, 0, 1 << 20, QRect(-5, -5, 60, 60)},
    };
    std::mt19937 random(23);
    for (const Case& c : cases) {
        for (int trial = 0; trial < 40; ++trial) {
            SCOPED_TRACE(std::string(c.name) + ", trial " + std::to_string(trial));
            std::vector<QPoint> polygon;
            const int count = 3 + int(random() % 8);
            for (int i = 0; i < count; ++i) {
                const int x = int(random() % 50), y = int(random() % 50);
                // Far vertices reach the clip through long edges.
                const bool far = c.offsetY != 0 && i % 2 == 0;
                polygon.emplace_back(c.offsetX + (i % 2 ? x : x * c.scale),
                                     far ? c.offsetY + y : y);
            }
            ExpectCentreRule(polygon, c.clip);
        }
    }
}

TEST(FillPolygonEdges, PolygonsTallerThanAMillionRowsFollowTheCentreRule) {
    // Over 2^20 rows the edges are stepped through a list of active ones
    // instead of all crossings being gathered at once.
    const int rows = (1 << 20) + 300;
    const QRect clip(-2, 0, 7, rows);
    std::mt19937 random(29);
    for (int trial = 0; trial < 2; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        std::vector<QPoint> polygon;
        const int count = 3 + trial * 4;
        for (int i = 0; i < count; ++i)
            polygon.emplace_back(int(random() % 9) - 2, i == 0 ? -5 : int(random() % (rows + 10)));
        polygon.emplace_back(2, rows + 4);
        ExpectCentreRule(polygon, clip);
    }
}

} // namespace
