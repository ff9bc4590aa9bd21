// The longest chord at the sizes where its search changes, against the
// definition: the first pair (i < j, i then j ascending) whose calibrated
// length is the largest. Small sets (an analysed particle's outline) compare
// every pair; from a hundred integer points on the convex hull is searched,
// its points sorted by packed keys up to 2^20 points and one by one beyond.
#include "measure/polygon_measures.h"

#include <gtest/gtest.h>

#include <QPointF>

#include <cmath>
#include <random>
#include <vector>

namespace {

LongestChord FirstLongestPair(const std::vector<QPointF>& points, double pixelsPerUnit) {
    LongestChord best;
    bool found = false;
    for (size_t i = 0; i < points.size(); ++i)
        for (size_t j = i + 1; j < points.size(); ++j) {
            const double dx = points[j].x() - points[i].x();
            const double dy = points[j].y() - points[i].y();
            const double length = std::sqrt(dx * dx + dy * dy) / pixelsPerUnit;
            if (!found || length > best.length) {
                best = LongestChord{i, j, length};
                found = true;
            }
        }
    return best;
}

TEST(LongestChordOfFewPoints, IsTheFirstPairOfTheLargestLength) {
    struct Case {
        const char* name;
        int span;      // coordinates 0 .. span - 1 before the offset
        double offset; // added to every coordinate
        double pixelsPerUnit;
    };
    const Case cases[] = {
        {"tiny grid: duplicates and ties everywhere", 3, 0, 1.0},
        {"small grid, calibrated", 15, 0, 0.37},
        {"negative coordinates", 400, -200, 7.5},
        {"largest exact coordinates", 40, 1048535, 1.0},
        {"beyond the exact range", 40, 1048600, 1.0},
        {"fractional coordinates", 20, 0.5, 2.0},
        {"calibration beyond the exact range", 30, 0, 1e250},
    };
    std::mt19937 random(41);
    for (const Case& c : cases) {
        for (int trial = 0; trial < 200; ++trial) {
            SCOPED_TRACE(testing::Message() << c.name << ", trial " << trial);
            const size_t count = 2 + random() % 98;
            std::vector<QPointF> points(count);
            for (QPointF& p : points)
                p = QPointF(int(random() % c.span) + c.offset, int(random() % c.span) + c.offset);
            if (trial % 4 == 0) // every point the same
                points.assign(count, points.front());
            const LongestChord found = FindLongestChord(points, c.pixelsPerUnit);
            const LongestChord expected = FirstLongestPair(points, c.pixelsPerUnit);
            ASSERT_EQ(found.first, expected.first);
            ASSERT_EQ(found.second, expected.second);
            ASSERT_EQ(found.length, expected.length);
        }
    }
}

TEST(LongestChordOfManyPoints, RepeatedPointsBeyondTheKeyedSortKeepTheFirstPair) {
    // Forty points repeated over and over: every pair at the largest distance
    // has a copy among the first forty, so the first pair is found there.
    std::mt19937 random(43);
    for (const size_t count : {size_t(1) << 20, (size_t(1) << 20) + 3}) {
        SCOPED_TRACE(count);
        std::vector<QPointF> pattern(40);
        for (QPointF& p : pattern)
            p = QPointF(int(random() % 2001) - 1000, int(random() % 2001) - 1000);
        std::vector<QPointF> points(count);
        for (size_t i = 0; i < count; ++i)
            points[i] = pattern[i % pattern.size()];
        const LongestChord found = FindLongestChord(points, 1.25);
        const LongestChord expected = FirstLongestPair(pattern, 1.25);
        EXPECT_EQ(found.first, expected.first);
        EXPECT_EQ(found.second, expected.second);
        EXPECT_EQ(found.length, expected.length);
    }
}

} // namespace
