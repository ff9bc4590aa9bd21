// The measuring fast paths against the plain computations they replace:
// finalising an Area measures it once, the center fit beyond its distance
// table, and pixel sums over runs long enough to fold their lanes.
#include "core/measure_test_support.h"
#include "support/random_image.h"

#include "imaging/neighbourhood_buffers.h"
#include "measure/center_fit.h"
#include "measure/geometry.h"
#include "measure/intensity_sampling.h"
#include "measure/object_operations.h"
#include "measure/polygon_fill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <random>
#include <span>
#include <vector>

using namespace measure_test;

namespace {

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class FinalisedArea : public MeasureFixture {};

// Finalising lists the Area with exactly what one computation of the listed
// object gives: measures, centroid, unit and info text. A protected info
// text (keepInfoText 1) is used up by finalising, never shown instead.
TEST_F(FinalisedArea, EqualsOneComputationOfTheListedObject) {
    struct AreaCase {
        const char* name;
        std::vector<QPointF> points;
        int32_t keepInfoText;
        InfoBoxContent includes;
    };
    const AreaCase cases[] = {
        {"triangle", {{10, 10}, {90, 20}, {40, 70}}, 0, InfoBoxContent::Measurements},
        {"protected text is used up",
         {{10, 10}, {90, 20}, {40, 70}},
         1,
         InfoBoxContent::LabelAndMeasurements},
        {"crossed polygon", {{5, 5}, {60, 60}, {60, 5}, {5, 60}}, 0, InfoBoxContent::LabelOnly},
        {"one point", {{30, 30}}, 1, InfoBoxContent::Measurements},
    };
    for (const AreaCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAll();
        UseUniformImage(100, 80, Qt::gray);
        TheDocument().displayImage = test_support::RandomBgrImage(100, 80, 3);
        TheDocument().calibration.pixelsPerUnit = 2.5;
        TheSettings().infoBoxIncludes = c.includes;
        TheDocument().currentTool = tool::Area;
        MeasureObject drawn = CreateObject(-1);
        drawn.points = c.points;
        drawn.keepInfoText = c.keepInfoText;
        drawn.infoBoxText = QStringLiteral("stale");
        TheDocument().objectUnderConstruction = drawn;

        const MeasureObject* listed = FinaliseObject(true);
        ASSERT_NE(listed, nullptr);
        MeasureObject again = *listed;
        ComputeMeasures(again);

        EXPECT_NE(listed->infoBoxText, QStringLiteral("stale"));
        EXPECT_EQ(listed->infoBoxText, again.infoBoxText);
        EXPECT_EQ(listed->keepInfoText, 0);
        EXPECT_EQ(listed->unit, again.unit);
        EXPECT_TRUE(SameBits(listed->auxX, again.auxX));
        EXPECT_TRUE(SameBits(listed->auxY, again.auxY));
        for (size_t s = 0; s < listed->measures.size(); ++s)
            EXPECT_TRUE(SameBits(listed->measures[s], again.measures[s])) << "slot " << s;
    }
    ResetAll();
}

// Past its distance table the fit computes each row of distances on the
// way; the sums must still be those of every triple through
// CircleCenterChecked, bit for bit.
TEST(FitCenterWithoutTable, EqualsThePlainTripleLoop) {
    std::mt19937 random(9);
    std::normal_distribution<double> noise(0, 1.5);
    std::vector<QPointF> points;
    for (int i = 0; i < 257; ++i) {
        const double t = 2 * std::numbers::pi * i / 257;
        points.emplace_back(std::round(400 + 120 * std::cos(t) + noise(random)),
                            std::round(300 + 120 * std::sin(t) + noise(random)));
    }
    points[200] = points[3]; // a repeated point: its triples are refused

    double count = 0, sumX = 0, sumY = 0, sumXX = 0, sumYY = 0;
    for (size_t i = 0; i < points.size(); ++i)
        for (size_t k = 0; k < points.size(); ++k)
            for (size_t l = 0; l < points.size(); ++l) {
                if (i == k || i == l || k == l)
                    continue;
                if (const auto center = CircleCenterChecked(points[i], points[k], points[l])) {
                    count += 1;
                    sumX += center->x();
                    sumY += center->y();
                    sumXX += center->x() * center->x();
                    sumYY += center->y() * center->y();
                }
            }
    ASSERT_GT(count, 0);

    MeasureObject path = MakeObject(tool::Center, points);
    ASSERT_TRUE(FitCenter(path, 1.0));
    EXPECT_TRUE(SameBits(path.auxX, sumX / count));
    EXPECT_TRUE(SameBits(path.auxY, sumY / count));
    const double seX = std::sqrt((sumXX - sumX * sumX / count) / (count - 1)) / std::sqrt(count);
    EXPECT_TRUE(SameBits(path.centerSeX, seX));
    EXPECT_NEAR(path.auxX, 400, 1);
    EXPECT_NEAR(path.auxY, 300, 1);
}

// Rectangles cover exactly their pixels x0 .. x1 - 1, y0 .. y1 - 1, so a
// plain loop is the oracle. Runs of up to 4999 pixels pass the 4112 pixels
// after which the lanes must be folded; odd lengths leave tails of every size.
TEST(SumMaskPixelsOfLongRuns, EqualTheSumsOfAPlainLoop) {
    const QImage image = test_support::RandomBgrImage(5001, 7, 17);
    const QRect rectangles[] = {
        QRect(QPoint(0, 0), QPoint(5000, 6)),  QRect(QPoint(1, 2), QPoint(4999, 3)),
        QRect(QPoint(7, 0), QPoint(4119, 6)),  QRect(QPoint(13, 1), QPoint(4126, 1)),
        QRect(QPoint(100, 4), QPoint(114, 5)), QRect(QPoint(4990, 0), QPoint(5000, 6)),
    };
    for (const QRect& r : rectangles) {
        SamplingMask mask;
        mask.shape = SamplingMask::Shape::Polygon;
        mask.polygon = {r.topLeft(), QPoint(r.right() + 1, r.top()),
                        QPoint(r.right() + 1, r.bottom() + 1), QPoint(r.left(), r.bottom() + 1)};
        PixelSums expected;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const uchar* p = image.constScanLine(y) + 3 * x;
                ++expected.count;
                expected.blue += p[0];
                expected.green += p[1];
                expected.red += p[2];
            }
        const PixelSums sums = SumMaskPixels(mask, image);
        SCOPED_TRACE(testing::Message() << r.left() << ".." << r.right());
        EXPECT_EQ(sums.count, expected.count);
        EXPECT_EQ(sums.blue, expected.blue);
        EXPECT_EQ(sums.green, expected.green);
        EXPECT_EQ(sums.red, expected.red);
    }
}

// Masks spanning megabytes are summed in row bands on several threads. The
// sums must not depend on how many: every band count against one plain loop
// over the runs of the whole mask, for a ragged polygon and a circle that
// both reach past the image's edges.
TEST(SumMaskPixelsInBands, EqualTheSumsOfAPlainLoopForEveryThreadCount) {
    const QImage image = test_support::RandomBgrImage(1601, 1203, 23);
    SamplingMask star;
    star.shape = SamplingMask::Shape::Polygon;
    std::mt19937 random(5);
    std::uniform_real_distribution<double> radius(450.0, 900.0);
    for (int i = 0; i < 1000; ++i) {
        const double angle = 2 * std::numbers::pi * i / 1000;
        const double r = radius(random);
        star.polygon.emplace_back(int(800 + r * std::cos(angle)), int(600 + r * std::sin(angle)));
    }
    SamplingMask circle;
    circle.shape = SamplingMask::Shape::Circle;
    circle.circleCenter = QPoint(300, 700);
    circle.circleRadius = 1000;

    for (const SamplingMask* mask : {&star, &circle}) {
        PixelSums expected;
        const auto add = [&](const PixelRun& run) {
            for (int x = run.begin; x < run.end; ++x) {
                const uchar* p = image.constScanLine(run.y) + 3 * x;
                ++expected.count;
                expected.blue += p[0];
                expected.green += p[1];
                expected.red += p[2];
            }
        };
        if (mask->shape == SamplingMask::Shape::Polygon)
            FillPolygonRuns(mask->polygon, image.rect(), add);
        else
            FillCircleRuns(mask->circleCenter.x(), mask->circleCenter.y(), mask->circleRadius,
                           image.rect(), add);
        ASSERT_GT(expected.count, 1000000u);
        for (int threads : {1, 2, 3, 8}) {
            SCOPED_TRACE(testing::Message() << (mask == &star ? "star" : "circle") << " on "
                                            << threads << " threads");
            SetFilterThreadCount(threads);
            const PixelSums sums = SumMaskPixels(*mask, image);
            EXPECT_EQ(sums.count, expected.count);
            EXPECT_EQ(sums.blue, expected.blue);
            EXPECT_EQ(sums.green, expected.green);
            EXPECT_EQ(sums.red, expected.red);
        }
    }
    SetFilterThreadCount(0);
}

// The fill reuses its edge lists between calls; a visitor that fills another
// polygon meanwhile must get the same runs as a fill on its own.
TEST(FillPolygonRunsNested, AVisitorFillingAnotherPolygonChangesNoRuns) {
    const std::vector<QPoint> outer = {{2, 1}, {40, 5}, {30, 33}, {4, 25}};
    const std::vector<QPoint> inner = {{10, 10}, {20, 12}, {12, 22}};
    const QRect clip(0, 0, 50, 40);
    const auto collect = [&](std::span<const QPoint> polygon) {
        std::vector<PixelRun> runs;
        FillPolygonRuns(polygon, clip, [&](const PixelRun& run) { runs.push_back(run); });
        return runs;
    };
    const std::vector<PixelRun> outerAlone = collect(outer), innerAlone = collect(inner);
    ASSERT_FALSE(outerAlone.empty());
    ASSERT_FALSE(innerAlone.empty());

    std::vector<PixelRun> outerRuns;
    FillPolygonRuns(outer, clip, [&](const PixelRun& run) {
        outerRuns.push_back(run);
        const std::vector<PixelRun> innerRuns = collect(inner);
        ASSERT_EQ(innerRuns.size(), innerAlone.size());
        for (size_t i = 0; i < innerRuns.size(); ++i)
            EXPECT_TRUE(innerRuns[i].y == innerAlone[i].y &&
                        innerRuns[i].begin == innerAlone[i].begin &&
                        innerRuns[i].end == innerAlone[i].end);
    });
    ASSERT_EQ(outerRuns.size(), outerAlone.size());
    for (size_t i = 0; i < outerRuns.size(); ++i)
        EXPECT_TRUE(outerRuns[i].y == outerAlone[i].y &&
                    outerRuns[i].begin == outerAlone[i].begin &&
                    outerRuns[i].end == outerAlone[i].end)
            << "run " << i;
}

} // namespace
