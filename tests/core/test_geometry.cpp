// Direction and vertex angles, circles through three points, arc angles and
// the center fit, each against an independent formula.
#include "measure/center_fit.h"
#include "measure/geometry.h"
#include "measure_test_support.h"

#include <cmath>
#include <numbers>
#include <random>

using namespace measure_test;

namespace {

// Multiplying radians by this factor gives degrees; dividing degrees by it gives radians.
constexpr double degrees = 180 / std::numbers::pi;

struct LineAngleCase {
    const char* name;
    QPointF from, to;
    double expected;
};

// LineAngle gives degrees counter-clockwise from the positive x axis with y taken upwards, from
// the lower end to the upper one; when both ends share a y it runs from the first point to the
// second, and a zero-length line gives 0.
TEST(LineAngle, TableOfDirections) {
    const LineAngleCase cases[] = {
        {"horizontal, first point left", {10, 10}, {50, 10}, 0},
        {"horizontal, first point right", {50, 10}, {10, 10}, 180},
        {"vertical, drawn upwards", {10, 50}, {10, 10}, 90},
        {"vertical, drawn downwards", {10, 10}, {10, 50}, 90},
        {"rising to the right on screen", {0, 10}, {10, 0}, 45},
        {"rising to the left on screen", {10, 10}, {0, 0}, 135},
        {"order of the ends does not matter once y differs", {10, 0}, {0, 10}, 45},
        {"zero length", {7, 7}, {7, 7}, 0},
    };
    for (const LineAngleCase& c : cases)
        EXPECT_NEAR(LineAngle(c.from, c.to), c.expected, 1e-9) << c.name;
}

// The direction of the upper end seen from the lower one, by atan2 with y
// flipped to point up: an independent formula for the law-of-cosines one.
TEST(LineAngle, AgreesWithAtan2OnRandomSegments) {
    std::mt19937 random(1);
    std::uniform_real_distribution<double> coordinate(-500, 500);
    for (int i = 0; i < 2000; ++i) {
        const QPointF a(coordinate(random), coordinate(random));
        const QPointF b(coordinate(random), coordinate(random));
        // When the y values are equal, lower is a and upper is b, which matches LineAngle's tie
        // rule in the table.
        const QPointF lower = b.y() > a.y() ? b : a;
        const QPointF upper = b.y() > a.y() ? a : b;
        // lower.y - upper.y is never negative, so atan2 yields 0 to 180 degrees.
        const double expected = std::atan2(lower.y() - upper.y(), upper.x() - lower.x()) * degrees;
        EXPECT_NEAR(LineAngle(a, b), expected, 1e-6)
            << a.x() << "," << a.y() << " " << b.x() << "," << b.y();
    }
}

// VertexAngle(a, b, c) is the angle in degrees at b between the arms to a and to c, from 0 (folded
// back) to 180 (straight).
TEST(VertexAngle, TableOfAngles) {
    const struct {
        const char* name;
        QPointF a, b, c;
        double expected;
    } cases[] = {
        {"right angle", {10, 0}, {0, 0}, {0, 10}, 90},
        {"straight", {-10, 0}, {0, 0}, {10, 0}, 180},
        {"folded back", {10, 0}, {0, 0}, {20, 0}, 0},
        {"60 degrees", {1, 0}, {0, 0}, {0.5, std::sqrt(3.0) / 2}, 60},
        {"vertex on the first arm end", {5, 5}, {5, 5}, {0, 10}, 0},
        {"vertex on the second arm end", {0, 10}, {5, 5}, {5, 5}, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(VertexAngle(c.a, c.b, c.c), c.expected, 1e-6) << c.name;
}

TEST(CircleThroughPoints, RandomTriplesLieOnTheirCircle) {
    std::mt19937 random(2);
    std::uniform_real_distribution<double> coordinate(-1000, 1000);
    int found = 0;
    // Random triples are practically never collinear, so every one of them must yield a circle.
    for (int i = 0; i < 1000; ++i) {
        const QPointF p[3] = {{coordinate(random), coordinate(random)},
                              {coordinate(random), coordinate(random)},
                              {coordinate(random), coordinate(random)}};
        const auto circle = CircleThroughPoints(p[0], p[1], p[2]);
        ASSERT_TRUE(circle);
        ++found;
        for (const QPointF& q : p)
            EXPECT_NEAR(Distance(q, circle->center), circle->radius, 1e-6 * circle->radius);
    }
    EXPECT_EQ(found, 1000);
}

TEST(CircleThroughPoints, CollinearPointsHaveNoCircle) {
    // Collinear points are rejected whether the line is sloped, horizontal or vertical, and so are
    // two coincident points.
    EXPECT_FALSE(CircleThroughPoints({0, 0}, {1, 1}, {5, 5}));
    EXPECT_FALSE(CircleThroughPoints({0, 3}, {1, 3}, {7, 3}));
    EXPECT_FALSE(CircleThroughPoints({2, 0}, {2, 1}, {2, 9}));
    EXPECT_FALSE(CircleThroughPoints({4, 4}, {4, 4}, {9, 1}));
}

TEST(CircleCenterChecked, AgreesWithCircleThroughPointsWhenWellConditioned) {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> coordinate(-100, 100);
    for (int i = 0; i < 1000; ++i) {
        const QPointF a(coordinate(random), coordinate(random));
        const QPointF b(coordinate(random), coordinate(random));
        const QPointF c(coordinate(random), coordinate(random));
        // Triples whose angle at a lies within one degree of 0 or 180 are skipped; they are far
        // from CircleCenterChecked's 0.001 rad refusal threshold, so both functions are expected
        // to succeed.
        if (VertexAngle(b, a, c) < 1 || VertexAngle(b, a, c) > 179)
            continue;
        const auto checked = CircleCenterChecked(a, b, c);
        const auto circle = CircleThroughPoints(a, b, c);
        ASSERT_TRUE(checked && circle);
        // The tolerance grows with 1 + radius, as near-degenerate triples give large circles.
        EXPECT_NEAR(checked->x(), circle->center.x(), 1e-6 * (1 + circle->radius));
        EXPECT_NEAR(checked->y(), circle->center.y(), 1e-6 * (1 + circle->radius));
    }
}

TEST(CircleCenterChecked, PointsWhoseXDiffersOnlyByRoundingKeepTheirCenter) {
    // A and C lie straight above each other in theory; C's x carries a
    // rounding error, as points computed along an outline do.
    const QPointF center(10.3, 20.7);
    // All three points lie 5 from the center: (3,4), (-5,0) and (3,-4) are offsets of length 5.
    const QPointF a = center + QPointF(3, 4);
    const QPointF b = center + QPointF(-5, 0);
    const QPointF c = center + QPointF(3 + 1e-13, -4);
    // This checks that the offset of 1e-13 survived addition, so the unequal-x path meets an x
    // difference close to zero.
    ASSERT_NE(a.x(), c.x());
    const auto checked = CircleCenterChecked(a, b, c);
    ASSERT_TRUE(checked);
    EXPECT_NEAR(checked->x(), center.x(), 1e-9);
    EXPECT_NEAR(checked->y(), center.y(), 1e-9);
}

TEST(CircleCenterChecked, RefusesNearlyCollinearAndCoincidentPoints) {
    // The angle at the first point decides: below 0.001 or above 3.141 rad.
    EXPECT_FALSE(CircleCenterChecked({0, 0}, {100, 0}, {100, 0.05}));  // 0.0005 rad at a
    EXPECT_TRUE(CircleCenterChecked({0, 0}, {100, 0}, {100, 0.2}));    // 0.002 rad at a
    EXPECT_FALSE(CircleCenterChecked({0, 0}, {100, 0}, {-100, 0.01})); // pi - 0.0001 at a
    // Coincident points are refused whichever position holds the duplicate.
    EXPECT_FALSE(CircleCenterChecked({5, 5}, {5, 5}, {9, 1}));
    EXPECT_FALSE(CircleCenterChecked({5, 5}, {9, 1}, {5, 5}));
}

TEST(ArcAngle, ShortSideLongSideAndSemicircle) {
    // Circle of radius 50 about (100, 100); the chord from 150 to 30 degrees
    // (measured on screen) subtends 120 degrees.
    const auto onCircle = [](double angle) {
        return QPointF(100 + 50 * std::cos(angle / degrees), 100 - 50 * std::sin(angle / degrees));
    };
    struct ArcCase {
        const char* name;
        double start, middle, end;
        double expected;
    };
    // ArcAngle follows the arc from the first point through the middle one to the last: with the
    // middle at 270 instead of 90, the same chord gives 360 - 120 = 240.
    const ArcCase cases[] = {
        {"middle point on the shorter side", 150, 90, 30, 120},
        {"middle point on the longer side", 150, 270, 30, 240},
        {"semicircle", 180, 90, 0, 180},
        {"almost a full circle", 10, 180, 350, 340},
    };
    for (const ArcCase& c : cases) {
        MeasureObject arc =
            MakeObject(tool::Arc, {onCircle(c.start), onCircle(c.middle), onCircle(c.end)});
        const auto circle = CircleThroughPoints(arc.points[0], arc.points[1], arc.points[2]);
        ASSERT_TRUE(circle) << c.name;
        EXPECT_NEAR(ArcAngle(arc, circle->radius), c.expected, 1e-6) << c.name;
    }
}

// The plain definition: every ordered triple through CircleCenterChecked.
struct ReferenceFit {
    // Count of accepted centers, with the sums and sums of squares of their coordinates.
    double count = 0, x = 0, y = 0, xx = 0, yy = 0;
};
// Visits all n(n-1)(n-2) ordered triples of distinct indices, because the acceptance test depends
// on the angle at the first point of the triple.
ReferenceFit ReferenceCenterSums(const std::vector<QPointF>& p) {
    ReferenceFit sums;
    for (size_t i = 0; i < p.size(); ++i)
        for (size_t k = 0; k < p.size(); ++k)
            for (size_t l = 0; l < p.size(); ++l) {
                // Only equal indices are skipped; two equal point values at different indices
                // still reach CircleCenterChecked and are refused there.
                if (i == k || i == l || k == l)
                    continue;
                if (const auto center = CircleCenterChecked(p[i], p[k], p[l])) {
                    sums.count += 1;
                    sums.x += center->x();
                    sums.y += center->y();
                    sums.xx += center->x() * center->x();
                    sums.yy += center->y() * center->y();
                }
            }
    return sums;
}

// EXPECT_EQ on doubles requires FitCenter to produce exactly these sums; changing the order in
// which it visits triples or adds their centers can break this test.
TEST(FitCenter, EqualsThePlainTripleLoopExactly) {
    std::mt19937 random(4);
    std::normal_distribution<double> noise(0, 2);
    std::uniform_real_distribution<double> angle(0, 2 * std::numbers::pi);
    for (int points : {3, 4, 7, 25}) {
        MeasureObject path = MakeObject(tool::Center, {});
        for (int i = 0; i < points; ++i) {
            const double t = angle(random);
            path.points.emplace_back(300 + 80 * std::cos(t) + noise(random),
                                     200 + 80 * std::sin(t) + noise(random));
        }
        // A repeated point and two nearly collinear neighbours exercise the
        // refusals.
        path.points.push_back(path.points[0]);
        path.points.emplace_back(path.points[1].x() + 1e-4, path.points[1].y());
        const ReferenceFit reference = ReferenceCenterSums(path.points);
        // The second argument scales the reported radius: in the clicked-points test, 2.5 turns
        // the pixel radius 25 into 10.
        ASSERT_TRUE(FitCenter(path, 1.0));
        EXPECT_EQ(path.auxX, reference.x / reference.count) << points;
        EXPECT_EQ(path.auxY, reference.y / reference.count) << points;
        const double n = reference.count;
        // The expected standard error is the sample standard deviation of the centers (n - 1 in
        // the divisor), computed from the sums, divided by sqrt(n).
        EXPECT_DOUBLE_EQ(path.centerSeX,
                         std::sqrt((reference.xx - reference.x * reference.x / n) / (n - 1)) /
                             std::sqrt(n));
        EXPECT_DOUBLE_EQ(path.centerSeY,
                         std::sqrt((reference.yy - reference.y * reference.y / n) / (n - 1)) /
                             std::sqrt(n));
    }
}

// Clicked points have whole or simple coordinates, so two of them often
// share an x exactly; the center formula switches branches on that equality.
TEST(FitCenter, ClickedPointsOnACircleGiveItsCenterAndRadius) {
    // Points of radius 25 with whole coordinates, unevenly spread.
    const QPointF offsets[] = {{25, 0},  {24, 7},  {20, 15},   {15, 20}, {0, 25},
                               {-7, 24}, {-24, 7}, {-20, -15}, {7, -24}, {20, -15}};
    MeasureObject path = MakeObject(tool::Center, {});
    for (const QPointF& offset : offsets)
        path.points.push_back(QPointF(40, 60) + offset);
    ASSERT_TRUE(FitCenter(path, 2.5));
    EXPECT_NEAR(path.auxX, 40, 1e-9);
    EXPECT_NEAR(path.auxY, 60, 1e-9);
    EXPECT_NEAR(path.centerSeX, 0, 1e-6);
    EXPECT_NEAR(path.centerSeY, 0, 1e-6);
    // The radius 25 divided by the scale 2.5 is 10; min and max are equal because every point lies
    // on the circle.
    EXPECT_NEAR(path.measure(column::Radius), 10, 1e-9);
    EXPECT_NEAR(path.radiusMin, 10, 1e-9);
    EXPECT_NEAR(path.radiusMax, 10, 1e-9);
}

TEST(FitCenter, NoisyPathsGiveTheCenterWithinItsStandardError) {
    std::mt19937 random(12);
    std::normal_distribution<double> noise(0, 0.5);
    MeasureObject path = MakeObject(tool::Center, {});
    // 24 points, one every 15 degrees, on a circle of radius 60 about (200, 150), with noise of sd
    // 0.5 and rounding to whole pixels.
    for (int degrees = 0; degrees < 360; degrees += 15) {
        const double t = degrees * std::numbers::pi / 180;
        // Whole-pixel clicks, as the view delivers them at 100 %.
        path.points.emplace_back(std::round(200 + 60 * std::cos(t) + noise(random)),
                                 std::round(150 + 60 * std::sin(t) + noise(random)));
    }
    ASSERT_TRUE(FitCenter(path, 1.0));
    EXPECT_NEAR(path.auxX, 200, 0.5);
    EXPECT_NEAR(path.auxY, 150, 0.5);
    EXPECT_GT(path.centerSeX, 0);
    // With noisy points the radii spread out, so the fitted radius lies strictly between the
    // extremes.
    EXPECT_LT(path.radiusMin, path.measure(column::Radius));
    EXPECT_GT(path.radiusMax, path.measure(column::Radius));
}

TEST(FitCenter, FailsWithoutAUsableTripleAndChangesNothing) {
    // Empty, one point, two points, four collinear points and three identical points all leave no
    // usable triple.
    for (const std::vector<QPointF>& points :
         std::vector<std::vector<QPointF>>{{},
                                           {{1, 1}},
                                           {{1, 1}, {5, 5}},
                                           {{0, 0}, {1, 1}, {2, 2}, {7, 7}},
                                           {{3, 3}, {3, 3}, {3, 3}}}) {
        MeasureObject path = MakeObject(tool::Center, points);
        // A radius is preset so the test can check that a failed fit leaves the object's measures
        // and auxiliary point untouched.
        path.measures[slot::Radius] = 42;
        EXPECT_FALSE(FitCenter(path, 1.0));
        EXPECT_FALSE(path.hasAuxPoint());
        EXPECT_EQ(path.measure(column::Radius), 42);
    }
}

} // namespace
