// Intensity masks and sampling: the rasteriser against a brute-force
// point-in-polygon oracle, sums against a plain pixel loop, the calibration
// and the hue.
#include "measure/intensity_calibration.h"
#include "measure/intensity_sampling.h"
#include "measure/polygon_fill.h"
#include "measure_test_support.h"
#include "support/random_image.h"

#include <cmath>
#include <random>
#include <set>

using namespace measure_test;

namespace {

// The coverage rule written the slow way: count the edges a ray from the
// pixel centre to the right crosses, in exact integer arithmetic (all values
// doubled so the centre (x + 0.5, y + 0.5) is an integer point).
bool CentreInside(const std::vector<QPoint>& polygon, int x, int y) {
    // Doubling makes pixel centres odd and vertices even, so a centre is never level with a vertex
    // and rows need no tie rule; pixel (3, 0) has centre (7, 1).
    const int64_t px = 2 * int64_t(x) + 1, py = 2 * int64_t(y) + 1;
    bool inside = false;
    // j trails i, so the pairs walk every edge, including the closing one from the last vertex
    // back to the first; an empty polygon runs no iteration and reads as outside.
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const int64_t xi = 2 * int64_t(polygon[i].x()), yi = 2 * int64_t(polygon[i].y());
        const int64_t xj = 2 * int64_t(polygon[j].x()), yj = 2 * int64_t(polygon[j].y());
        // Skips edges that do not straddle the centre's row, including horizontal ones, since both
        // of their ends compare alike.
        if ((yi > py) == (yj > py))
            continue;
        // Crossing strictly right of the centre: px < xi + (py - yi)(xj - xi)/(yj - yi).
        const int64_t lhs = (px - xi) * (yj - yi);
        const int64_t rhs = (py - yi) * (xj - xi);
        // Multiplying the inequality by yj - yi reverses it when that difference is negative,
        // hence the two comparisons.
        if (yj > yi ? lhs < rhs : lhs > rhs)
            inside = !inside;
    }
    return inside;
}

// Turns the reported runs into a set of (x, y) pixels, so they can be compared with the oracle
// pixel by pixel.
std::set<std::pair<int, int>> Covered(std::span<const QPoint> polygon, const QRect& clip) {
    std::set<std::pair<int, int>> pixels;
    // Both start at the smallest int, so the first run passes the order check.
    int previousY = std::numeric_limits<int>::min(), previousEnd = std::numeric_limits<int>::min();
    FillPolygonRuns(polygon, clip, [&](const PixelRun& run) {
        EXPECT_LT(run.begin, run.end);
        // Rows come from the top, runs of a row from the left, never overlapping.
        EXPECT_TRUE(run.y > previousY || (run.y == previousY && run.begin >= previousEnd));
        previousY = run.y;
        previousEnd = run.end;
        for (int x = run.begin; x < run.end; ++x)
            pixels.insert({x, run.y});
    });
    return pixels;
}

TEST(FillPolygonRuns, RandomPolygonsMatchTheBruteForceRule) {
    std::mt19937 random(9);
    std::uniform_int_distribution<int> coordinate(-5, 45);
    std::uniform_int_distribution<int> count(3, 12);
    // Random polygons may cross themselves; the oracle counts edge crossings, the even-odd rule,
    // so self-crossing shapes must match it too.
    for (int trial = 0; trial < 400; ++trial) {
        std::vector<QPoint> polygon(static_cast<size_t>(count(random)));
        for (QPoint& p : polygon)
            p = QPoint(coordinate(random), coordinate(random));
        // Axis-parallel edges and repeated vertices, which random points rarely give.
        if (trial % 4 == 0)
            polygon.push_back(QPoint(polygon.back().x(), polygon.front().y()));
        if (trial % 5 == 0)
            polygon.push_back(polygon.back());
        // Two trials in three use a 40 x 35 clip at the origin and the rest a small offset clip;
        // with coordinates from -5 to 45, polygon edges cross the clip on its sides.
        const QRect clip = trial % 3 ? QRect(0, 0, 40, 35) : QRect(7, 3, 19, 22);
        const std::set<std::pair<int, int>> covered = Covered(polygon, clip);
        // QRect's bottom and right are inclusive (top + height - 1), so these loops visit exactly
        // the clip's pixels.
        for (int y = clip.top(); y <= clip.bottom(); ++y)
            for (int x = clip.left(); x <= clip.right(); ++x)
                ASSERT_EQ(covered.count({x, y}) == 1, CentreInside(polygon, x, y))
                    << "trial " << trial << " pixel " << x << "," << y;
        // The oracle checks only pixels inside the clip, so this catches any run reported outside
        // it.
        for (const auto& [x, y] : covered)
            ASSERT_TRUE(clip.contains(x, y));
    }
}

TEST(FillPolygonRuns, EdgeRuleOnASquare) {
    // The square (2,2)-(5,5) covers exactly the 3 x 3 pixels 2..4.
    const std::vector<QPoint> square = {{2, 2}, {5, 2}, {5, 5}, {2, 5}};
    // Centres 2.5, 3.5 and 4.5 lie inside 2..5 on both axes; 5.5 does not.
    std::set<std::pair<int, int>> expected;
    for (int y = 2; y < 5; ++y)
        for (int x = 2; x < 5; ++x)
            expected.insert({x, y});
    EXPECT_EQ(Covered(square, QRect(0, 0, 10, 10)), expected);
    // A thin triangle whose slanted edge passes exactly through pixel
    // centres: centres on the left edge are in, on the right edge out.
    const std::vector<QPoint> triangle = {{0, 0}, {4, 4}, {0, 4}};
    // Row y: the edge x = y + 0.5 passes the centre of pixel y; it is the
    // right edge, so pixels 0 .. y - 1 are covered.
    std::set<std::pair<int, int>> rows;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < y; ++x)
            rows.insert({x, y});
    EXPECT_EQ(Covered(triangle, QRect(0, 0, 10, 10)), rows);
}

TEST(FillPolygonRuns, HugeCoordinatesStayBoundedByTheClip) {
    // The differences between these coordinates, near 4e9, do not fit in an int; the quadrilateral
    // encloses the whole 30 x 20 clip, hence 600 pixels.
    const std::vector<QPoint> huge = {{-2000000000, -2000000000},
                                      {2000000000, -1999999999},
                                      {1999999999, 2000000000},
                                      {-2000000000, 1999999000}};
    const std::set<std::pair<int, int>> covered = Covered(huge, QRect(0, 0, 30, 20));
    EXPECT_EQ(covered.size(), 600u);
}

TEST(FillCircleRuns, SymmetricAndMatchingTheDistanceRule) {
    // Radius 0 covers nothing; radius 1 covers the four pixels around (10, 30), whose centres lie
    // sqrt(0.5), about 0.71, away.
    for (int radius : {0, 1, 2, 3, 7, 20}) {
        std::set<std::pair<int, int>> covered;
        FillCircleRuns(10, 30, radius, QRect(-100, -100, 300, 300), [&](const PixelRun& run) {
            for (int x = run.begin; x < run.end; ++x)
                covered.insert({x, run.y});
        });
        int count = 0;
        // The clip spans -100 to 199 on both axes, so these loops check every pixel it can hold.
        for (int y = -100; y < 200; ++y)
            for (int x = -100; x < 200; ++x) {
                const double dx = x + 0.5 - 10, dy = y + 0.5 - 30;
                // The comparison is strict, so a centre exactly at the radius distance counts as
                // outside.
                const bool inside = dx * dx + dy * dy < double(radius) * radius;
                ASSERT_EQ(covered.count({x, y}) == 1, inside) << radius << ": " << x << "," << y;
                count += inside;
                // Mirror images about the vertical and horizontal axes through
                // (10, 30) and about the diagonal.
                EXPECT_EQ(covered.count({19 - x, y}), covered.count({x, y}));
                EXPECT_EQ(covered.count({x, 59 - y}), covered.count({x, y}));
                // Swapping axes about the centre maps (x, y) to (y - 20, x + 20): (12, 30), offset
                // (2.5, 0.5) from the centre, maps to (10, 32), offset (0.5, 2.5).
                EXPECT_EQ(covered.count({y - 20, x + 20}), covered.count({x, y}));
            }
        if (radius == 0) {
            EXPECT_EQ(count, 0);
        }
        if (radius == 1) {
            EXPECT_EQ(count, 4);
        }
    }
}

// Reads each pixel as blue, green and red bytes at 3 * x within its own scan line, so row padding
// is skipped.
PixelSums BruteForceSums(const std::vector<QPoint>& polygon, const QImage& image) {
    PixelSums sums;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (!CentreInside(polygon, x, y))
                continue;
            const uchar* p = image.constScanLine(y) + 3 * x;
            ++sums.count;
            sums.blue += p[0];
            sums.green += p[1];
            sums.red += p[2];
        }
    return sums;
}

TEST(SumMaskPixels, EqualsAPlainLoopOnARandomImageOfOddSize) {
    const QImage image = test_support::RandomBgrImage(37, 23, 10); // rows padded to 4 bytes
    std::mt19937 random(11);
    std::uniform_int_distribution<int> coordinate(-10, 50);
    // Coordinates from -10 to 50 overshoot the 37 x 23 image, so the sums must leave out the parts
    // outside it.
    for (int trial = 0; trial < 100; ++trial) {
        SamplingMask mask;
        mask.shape = SamplingMask::Shape::Polygon;
        for (int i = 0; i < 6; ++i)
            mask.polygon.emplace_back(coordinate(random), coordinate(random));
        const PixelSums sums = SumMaskPixels(mask, image);
        const PixelSums expected = BruteForceSums(mask.polygon, image);
        ASSERT_EQ(sums.count, expected.count) << trial;
        EXPECT_EQ(sums.red, expected.red);
        EXPECT_EQ(sums.green, expected.green);
        EXPECT_EQ(sums.blue, expected.blue);
    }
}

TEST(SumMaskPixels, SumsDoNotWrapOnALargeImage) {
    // 4200 x 4100 white pixels: 17.2 million x 255 exceeds 32 bits.
    QImage image(4200, 4100, QImage::Format_BGR888);
    // Filling with white sets all three bytes of every pixel to 255.
    image.fill(Qt::white);
    SamplingMask mask;
    mask.shape = SamplingMask::Shape::Polygon;
    mask.polygon = {{0, 0}, {4200, 0}, {4200, 4100}, {0, 4100}};
    const PixelSums sums = SumMaskPixels(mask, image);
    EXPECT_EQ(sums.count, 4200ull * 4100);
    EXPECT_EQ(sums.red, 4200ull * 4100 * 255);
    // The default calibration is expected to map the raw mean of 255 / 255 to exactly 1.
    const IntensityValues values = IntensitiesFromSums(sums, IntensityCalibration{});
    EXPECT_EQ(values.intensity, 1.0);
}

TEST(MaskOf, RoundsHalvesAwayFromZeroAndTruncatesTheEllipseAxis) {
    // Each vertex is rounded half away from zero: (1.5, -1.5) to (2, -2), (2.49, 7.5) to (2, 8),
    // and (-0.5, 3) to (-1, 3).
    const MeasureObject area = MakeObject(tool::Area, {{1.5, -1.5}, {2.49, 7.5}, {-0.5, 3}});
    const SamplingMask polygon = MaskOf(area);
    ASSERT_EQ(polygon.shape, SamplingMask::Shape::Polygon);
    EXPECT_EQ(polygon.polygon, (std::vector<QPoint>{{2, -2}, {2, 8}, {-1, 3}}));

    // The second point, rounded, is the centre (10.5 to 11); the radius is the distance 20.4 -
    // 10.5 = 9.9.
    const MeasureObject circle = MakeObject(tool::Circle, {{20.4, 10}, {10.5, 10}});
    const SamplingMask disc = MaskOf(circle);
    ASSERT_EQ(disc.shape, SamplingMask::Shape::Circle);
    EXPECT_EQ(disc.circleCenter, QPoint(11, 10));
    EXPECT_EQ(disc.circleRadius, 9); // 9.9 truncated

    EXPECT_EQ(MaskOf(MakeObject(tool::Barcode, {{0, 0}, {9, 0}, {9, 9}, {0, 9}})).shape,
              SamplingMask::Shape::None);
    EXPECT_EQ(MaskOf(MakeObject(tool::Length, {{0, 0}, {9, 9}})).shape, SamplingMask::Shape::None);
}

TEST(HueDegrees, PrimaryAndSecondaryColours) {
    const struct {
        double r, g, b, hue;
    } cases[] = {{1, 0, 0, 0},   {1, 1, 0, 60},  {0, 1, 0, 120},     {0, 1, 1, 180},
                 {0, 0, 1, 240}, {1, 0, 1, 300}, {0.5, 0.5, 0.5, 0}, {0, 0, 0, 0}};
    // Grey and black have no hue and are expected to read 0, the same as red.
    for (const auto& c : cases)
        EXPECT_NEAR(HueDegrees(c.r, c.g, c.b), c.hue, 1e-9) << c.r << " " << c.g << " " << c.b;
    // Just below red on the colour circle: -1e-16 degrees plus 360 rounds to
    // 360 itself, which must read 0.
    const double nearlyRed = HueDegrees(1, 0, 1e-18);
    EXPECT_GE(nearlyRed, 0);
    EXPECT_LT(nearlyRed, 360);
}

class IntensitySampling : public MeasureFixture {};

TEST_F(IntensitySampling, WhiteImageGivesOneForEverySampledType) {
    UseUniformImage(200, 150, QColor(255, 255, 255));
    MeasureObject ellipse = MakeObject(tool::Ellipse, {{20, 80}, {120, 80}, {70, 60}});
    ellipse.auxX = 70;
    ellipse.auxY = 80;
    const MeasureObject objects[] = {
        MakeObject(tool::Area, {{10, 10}, {60, 15}, {30, 70}}),
        MakeObject(tool::Circle, {{90, 40}, {70, 40}}),
        MakeObject(tool::Rectangle, {{100, 100}, {150, 100}, {150, 140}, {100, 140}}),
        ellipse,
    };
    // On an all-white image, every sampled shape reads 1 in each channel with hue 0, whatever
    // pixels it covers.
    for (const MeasureObject& object : objects) {
        const IntensityValues values = SampleIntensities(object);
        EXPECT_EQ(values.intensity, 1.0) << object.toolType;
        EXPECT_EQ(values.red, 1.0);
        EXPECT_EQ(values.green, 1.0);
        EXPECT_EQ(values.blue, 1.0);
        EXPECT_EQ(values.hue, 0.0);
    }
}

TEST_F(IntensitySampling, NoPixelsInsideTheImageGivesMissingValues) {
    UseUniformImage(50, 50, QColor(255, 255, 255));
    MeasureObject undefinedEllipse = MakeObject(tool::Ellipse, {{10, 25}, {40, 25}, {25, 5}});
    undefinedEllipse.auxX = 25;
    undefinedEllipse.auxY = 25;
    // None of these objects yields a pixel to sample: one lies outside the image, one is a
    // degenerate rectangle, one is a circle whose 0.4 radius truncates to 0, and one is a type
    // without a mask.
    const MeasureObject objects[] = {
        MakeObject(tool::Area, {{60, 60}, {90, 60}, {90, 90}}),        // outside
        MakeObject(tool::Rectangle, {{5, 5}, {5, 5}, {5, 5}, {5, 5}}), // no area
        MakeObject(tool::Circle, {{10.4, 10}, {10, 10}}),              // radius 0
        MakeObject(tool::Barcode, {{0, 0}, {50, 0}, {50, 50}, {0, 50}}),
        undefinedEllipse,
    };
    for (const MeasureObject& object : objects) {
        const IntensityValues values = SampleIntensities(object);
        EXPECT_EQ(values.intensity, MissingValue) << object.toolType;
        EXPECT_EQ(values.hue, MissingValue);
    }
    // An empty displayed image also gives missing values, even for an area that would lie inside
    // the image.
    TheDocument().displayImage = QImage();
    EXPECT_EQ(SampleIntensities(MakeObject(tool::Area, {{0, 0}, {9, 0}, {9, 9}})).intensity,
              MissingValue);
}

TEST_F(IntensitySampling, OtherImageFormatsAreReadAsBgr) {
    UseUniformImage(40, 40, QColor(51, 102, 153));
    // Although the displayed image becomes ARGB32, the channels are expected to match the colour:
    // red 51 / 255 = 0.2 and blue 153 / 255 = 0.6.
    TheDocument().displayImage = TheDocument().image.convertToFormat(QImage::Format_ARGB32);
    const IntensityValues values =
        SampleIntensities(MakeObject(tool::Rectangle, {{0, 0}, {40, 0}, {40, 40}, {0, 40}}));
    EXPECT_NEAR(values.red, 0.2, 1e-12);
    EXPECT_NEAR(values.blue, 0.6, 1e-12);
}

TEST(IntensitiesFromSums, CalibrationEdgeCases) {
    // One pixel (51, 102, 153): raw intensity 0.4.
    const PixelSums sums{1, 51, 102, 153};
    const IntensityValues plain = IntensitiesFromSums(sums, {0.0, 1.0});
    EXPECT_NEAR(plain.intensity, 0.4, 1e-15);
    // Levels 0.2 and 0.6 map a raw v to (v - 0.2) / 0.4: intensity 0.4 becomes 0.5, red 0.2
    // becomes 0, and blue 0.6 becomes 1.
    const IntensityValues stretched = IntensitiesFromSums(sums, {0.2, 0.6});
    EXPECT_NEAR(stretched.intensity, 0.5, 1e-12);
    EXPECT_NEAR(stretched.red, 0.0, 1e-12);
    EXPECT_NEAR(stretched.blue, 1.0, 1e-12);
    // Outside the levels the values leave 0..1.
    const IntensityValues beyond = IntensitiesFromSums(sums, {0.5, 0.55});
    EXPECT_LT(beyond.intensity, 0);
    // Black equal to white: everything reads that level.
    const IntensityValues equal = IntensitiesFromSums(sums, {0.3, 0.3});
    EXPECT_EQ(equal.intensity, 0.3);
    EXPECT_EQ(equal.red, 0.3);
    EXPECT_EQ(equal.green, 0.3);
    EXPECT_EQ(equal.blue, 0.3);
    // Hue reads 0, as for grey, since all three channels are equal.
    EXPECT_EQ(equal.hue, 0.0);
}

// Set Average Intensity: "Minimum" on an object of raw 0.2 and "Maximum" on
// one of 0.8 make an object of raw 0.5 read 0.5, the references 0 and 1.
TEST_F(IntensitySampling, SetAverageIntensityCalibratesBlackAndWhite) {
    Document& document = TheDocument();
    UseUniformImage(300, 100, QColor(0, 0, 0));
    const auto paint = [&](int left, int grey) {
        for (int y = 0; y < 100; ++y)
            for (int x = left; x < left + 100; ++x)
                document.image.setPixelColor(x, y, QColor(grey, grey, grey));
    };
    paint(0, 51);            // 0.2
    paint(100, 204);         // 0.8
    paint(200, 255 / 2 + 1); // 128 / 255, a hair above 0.5
    // Copied to the displayed image after painting, since sampling reads that image.
    document.displayImage = document.image;
    const auto addSquare = [&](int left) -> MeasureObject& {
        document.objects.push_back(MakeObject(
            tool::Rectangle,
            {{left + 10.0, 10}, {left + 90.0, 10}, {left + 90.0, 90}, {left + 10.0, 90}}));
        ComputeMeasures(document.objects.back());
        return document.objects.back();
    };
    MeasureObject& dark = addSquare(0);
    MeasureObject& light = addSquare(100);
    MeasureObject& middle = addSquare(200);
    // Raw 0.2 is suggested as black and raw 0.8 as white.
    EXPECT_EQ(SuggestedIntensityReference(dark), IntensityReference::Black);
    EXPECT_EQ(SuggestedIntensityReference(light), IntensityReference::White);

    MeasureEvents events;
    ASSERT_TRUE(SetIntensityReference(dark, IntensityReference::Black));
    ASSERT_TRUE(SetIntensityReference(light, IntensityReference::White));
    EXPECT_NEAR(document.intensityCalibration.blackLevel, 0.2, 1e-12);
    EXPECT_NEAR(document.intensityCalibration.whiteLevel, 0.8, 1e-12);
    EXPECT_NEAR(dark.measure(column::AvgIntensity), 0, 1e-12);
    EXPECT_NEAR(light.measure(column::AvgIntensity), 1, 1e-12);
    // (128 / 255 - 0.2) / 0.6 comes out just above 0.5, since 128 / 255 is about 0.502.
    EXPECT_NEAR(middle.measure(column::AvgIntensity), (128.0 / 255 - 0.2) / 0.6, 1e-12);
    // The raw value shown in the dialog is the uncalibrated one.
    EXPECT_NEAR(*RawAverageIntensity(middle), 128.0 / 255, 1e-12);
    EXPECT_TRUE(events.statisticsRefreshed);
    EXPECT_TRUE(document.modified);

    // A length has no intensity, so the reference is refused and the white level stays at 0.8.
    MeasureObject nothing = MakeObject(tool::Length, {{0, 0}, {5, 5}});
    EXPECT_FALSE(SetIntensityReference(nothing, IntensityReference::White));
    EXPECT_NEAR(document.intensityCalibration.whiteLevel, 0.8, 1e-12);
}

TEST_F(IntensitySampling, BrightnessOfTheDisplayedImageIsWhatCounts) {
    UseUniformImage(60, 60, QColor(100, 100, 100));
    // Only the displayed image changes: the image stays at 100 while the view shows 120.
    TheDocument().displayImage.fill(QColor(120, 120, 120)); // the view applied brightness
    const MeasureObject area = MakeObject(tool::Area, {{0, 0}, {60, 0}, {60, 60}});
    EXPECT_NEAR(SampleIntensities(area).intensity, 120.0 / 255, 1e-12);
}

} // namespace
