// Polygon measures against independent oracles on random polygons: the
// trapezoid form of the shoelace area, a fan-of-triangles centroid, the
// brute-force longest chord and point-to-line distances for the width.
#include "measure/polygon_measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

struct Oracle {
    double perimeter = 0, area = 0, length = 0, width = 0;
    double centroidX = 0, centroidY = 0;
    bool hasCentroid = false;
};

double Hypot(double dx, double dy) {
    return std::sqrt(dx * dx + dy * dy);
}

Oracle Reference(const std::vector<QPointF>& p, double ppu) {
    Oracle o;
    const size_t n = p.size();
    double signedArea = 0, cx = 0, cy = 0;
    for (size_t i = 0; i < n; ++i) {
        const QPointF a = p[i], b = p[(i + 1) % n];
        o.perimeter += Hypot(b.x() - a.x(), b.y() - a.y()) / ppu;
        // Trapezoid under each edge.
        signedArea += (b.x() - a.x()) * (b.y() + a.y()) / 2;
    }
    // Centroid from a fan of triangles about the first vertex.
    double fanArea = 0;
    for (size_t i = 1; i + 1 < n; ++i) {
        const QPointF a = p[0], b = p[i], c = p[i + 1];
        const double t =
            ((b.x() - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (b.y() - a.y())) / 2;
        fanArea += t;
        cx += t * (a.x() + b.x() + c.x()) / 3;
        cy += t * (a.y() + b.y() + c.y()) / 3;
    }
    o.area = std::abs(signedArea) / ppu / ppu;
    o.hasCentroid = fanArea != 0;
    o.centroidX = cx / fanArea;
    o.centroidY = cy / fanArea;

    // Longest chord, first pair on ties; then the farthest vertex on each
    // side by the cross product.
    size_t first = 0, second = 1;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            const double d = Hypot(p[j].x() - p[i].x(), p[j].y() - p[i].y()) / ppu;
            if (d > o.length) {
                o.length = d;
                first = i;
                second = j;
            }
        }
    double sides[2] = {0, 0};
    const QPointF a = p[first], b = p[second];
    const double chord = Hypot(b.x() - a.x(), b.y() - a.y());
    for (size_t k = 0; k < n; ++k) {
        if (k == first || k == second || chord == 0)
            continue;
        const double cross =
            (b.x() - a.x()) * (p[k].y() - a.y()) - (b.y() - a.y()) * (p[k].x() - a.x());
        double& side = sides[k > first && k < second ? 0 : 1];
        side = std::max(side, std::abs(cross) / chord / ppu);
    }
    o.width = sides[0] + sides[1];
    return o;
}

TEST(PolygonMeasures, RandomPolygonsAgreeWithTheOracles) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> coordinate(-300, 300);
    std::uniform_int_distribution<int> count(3, 30);
    for (int trial = 0; trial < 500; ++trial) {
        std::vector<QPointF> points(static_cast<size_t>(count(random)));
        for (QPointF& p : points)
            p = QPointF(coordinate(random), coordinate(random));
        const double ppu = trial % 2 ? 1.0 : 2.5;
        const PolygonResult result = PolygonMeasures(points, ppu);
        const Oracle expected = Reference(points, ppu);
        SCOPED_TRACE(trial);
        EXPECT_NEAR(result.perimeter, expected.perimeter, 1e-9 * expected.perimeter);
        EXPECT_NEAR(result.area, expected.area, 1e-7 * (1 + expected.area));
        EXPECT_EQ(result.length, expected.length);
        // Heron loses digits on flat triangles; the oracle uses the cross product.
        EXPECT_NEAR(result.width, expected.width, 1e-6 * (1 + expected.width));
        ASSERT_EQ(result.centroid.has_value(), expected.hasCentroid);
        if (expected.hasCentroid) {
            EXPECT_NEAR(result.centroid->x(), expected.centroidX,
                        1e-6 * (1 + std::abs(expected.centroidX)));
            EXPECT_NEAR(result.centroid->y(), expected.centroidY,
                        1e-6 * (1 + std::abs(expected.centroidY)));
        }
    }
}

TEST(PolygonMeasures, ExtentIsTheBoundingBoxOfTheVertices) {
    const std::vector<QPointF> points = {{5, 7}, {-3, 9}, {4, -2}, {11, 1}};
    const PixelExtent extent = PolygonMeasures(points, 1).extent;
    EXPECT_EQ(extent.minX, -3);
    EXPECT_EQ(extent.maxX, 11);
    EXPECT_EQ(extent.minY, -2);
    EXPECT_EQ(extent.maxY, 9);
}

// A square has two equal diagonals: the first pair in point order, (0, 2),
// is the length, so the width is measured from vertices 1 and 3.
TEST(PolygonMeasures, LengthTieGoesToTheFirstPair) {
    const std::vector<QPointF> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const PolygonResult result = PolygonMeasures(square, 1);
    EXPECT_DOUBLE_EQ(result.length, std::sqrt(200.0));
    EXPECT_NEAR(result.width, std::sqrt(200.0), 1e-9);

    // A hexagon with a tie between (0, 3) and (1, 4): the chosen (0, 3)
    // puts vertices 1, 2 on one side and 4, 5 on the other.
    const std::vector<QPointF> shape = {{0, 0}, {4, 0}, {4, 1}, {4, 3}, {0, 3}, {0, 1}};
    const PolygonResult l = PolygonMeasures(shape, 1);
    EXPECT_DOUBLE_EQ(l.length, 5);
    // Distance of (4, 0) from the chord (0,0)-(4,3): 12/5; of (0, 3): 12/5.
    EXPECT_NEAR(l.width, 2.4 + 2.4, 1e-9);
}

TEST(PolygonMeasures, TwoPointsHaveOnlyALength) {
    const std::vector<QPointF> points = {{0, 0}, {30, 40}};
    const PolygonResult result = PolygonMeasures(points, 5);
    EXPECT_EQ(result.length, 10);
    EXPECT_EQ(result.perimeter, 0);
    EXPECT_EQ(result.area, 0);
    EXPECT_EQ(result.width, 0);
    EXPECT_FALSE(result.centroid);
    EXPECT_EQ(result.extent.maxX, 30);
}

TEST(PolygonMeasures, DegeneratePolygons) {
    // All vertices on a line: no area, no centroid, a width of 0.
    const std::vector<QPointF> line = {{0, 0}, {5, 5}, {10, 10}};
    const PolygonResult flat = PolygonMeasures(line, 1);
    EXPECT_EQ(flat.area, 0);
    EXPECT_FALSE(flat.centroid);
    EXPECT_NEAR(flat.width, 0, 1e-6);
    EXPECT_FALSE(std::isnan(flat.width));
    // Every vertex the same: everything 0, nothing NaN.
    const std::vector<QPointF> point = {{3, 3}, {3, 3}, {3, 3}};
    const PolygonResult dot = PolygonMeasures(point, 1);
    EXPECT_EQ(dot.length, 0);
    EXPECT_EQ(dot.width, 0);
    EXPECT_EQ(dot.perimeter, 0);
    // A single vertex and none at all.
    EXPECT_EQ(PolygonMeasures(std::vector<QPointF>{{1, 2}}, 1).length, 0);
    EXPECT_EQ(PolygonMeasures(std::vector<QPointF>{}, 1).area, 0);
    // A figure eight with equal lobes: the signed area cancels.
    const std::vector<QPointF> eight = {{0, 0}, {10, 10}, {10, 0}, {0, 10}};
    const PolygonResult bow = PolygonMeasures(eight, 1);
    EXPECT_EQ(bow.area, 0);
    EXPECT_FALSE(bow.centroid);
}

// The longest chord by its definition: over every pair (i < j, i then j
// ascending), the first whose calibrated distance is the largest.
LongestChord FirstLongestPair(const std::vector<QPointF>& p, double ppu) {
    LongestChord best;
    bool found = false;
    for (size_t i = 0; i < p.size(); ++i)
        for (size_t j = i + 1; j < p.size(); ++j) {
            const double d = Hypot(p[j].x() - p[i].x(), p[j].y() - p[i].y()) / ppu;
            if (!found || d > best.length) {
                best = LongestChord{i, j, d};
                found = true;
            }
        }
    return best;
}

// Integer polygons take the convex-hull path; it must pick the very pair the
// all-pairs search picks, ties, duplicates and collinear runs included.
TEST(LongestChord, HullPathPicksTheSamePairAsEveryPair) {
    struct ChordCase {
        const char* name;
        int span;       // coordinates 0 .. span - 1 (before the offset)
        double offset;  // added to every coordinate
        bool collinear; // all points on one line through the origin
        double ppu;
    };
    const ChordCase cases[] = {
        {"tiny grid: duplicates and ties everywhere", 4, 0, false, 1.0},
        {"small grid, calibrated", 12, 0, false, 3.7},
        {"wide grid, negative coordinates", 5000, -2500, false, 0.3},
        {"collinear with repeats", 30, 0, true, 1.0},
        {"largest exact coordinates", 64, 1048512, false, 2.0},
        {"beyond the exact range: every pair", 64, 1048600, false, 2.0},
        {"huge calibration: lengths underflow and tie", 50, 0, false, 1e305},
        {"fractional coordinates: every pair", 40, 0.25, false, 1.0},
    };
    std::mt19937 random(21);
    for (const ChordCase& c : cases) {
        std::uniform_int_distribution<int> coordinate(0, c.span - 1);
        std::uniform_int_distribution<int> count(40, 300);
        for (int trial = 0; trial < 40; ++trial) {
            std::vector<QPointF> points(static_cast<size_t>(count(random)));
            for (QPointF& p : points) {
                const double x = coordinate(random) + c.offset;
                p = QPointF(x, c.collinear ? -2 * x : coordinate(random) + c.offset);
            }
            // A polygon's outline visits its far corners more than once.
            if (trial % 3 == 0)
                points.push_back(points[static_cast<size_t>(trial) % points.size()]);
            const LongestChord found = FindLongestChord(points, c.ppu);
            const LongestChord expected = FirstLongestPair(points, c.ppu);
            SCOPED_TRACE(testing::Message() << c.name << ", trial " << trial);
            ASSERT_EQ(found.first, expected.first);
            ASSERT_EQ(found.second, expected.second);
            ASSERT_EQ(found.length, expected.length);
            EXPECT_EQ(PolygonMeasures(points, c.ppu).length, expected.length);
        }
    }
}

// A digital disc's outline: many diameters of nearly the same length.
TEST(LongestChord, DiscOutlineMatchesEveryPair) {
    for (const int radius : {20, 57, 140}) {
        std::vector<QPointF> outline;
        for (int k = 0; k < 8 * radius; ++k) {
            const double t = 2 * std::numbers::pi * k / (8 * radius);
            outline.emplace_back(std::round(500 + radius * std::cos(t)),
                                 std::round(400 + radius * std::sin(t)));
        }
        const LongestChord found = FindLongestChord(outline, 1.5);
        const LongestChord expected = FirstLongestPair(outline, 1.5);
        SCOPED_TRACE(radius);
        EXPECT_EQ(found.first, expected.first);
        EXPECT_EQ(found.second, expected.second);
        EXPECT_EQ(found.length, expected.length);
    }
}

} // namespace
