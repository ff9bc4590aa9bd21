// Magic Contour against independent oracles: the pixel set a shape covers
// (each outline vertex must be a corner between a region and a non-region
// pixel, and the outline must separate region centres from the others), a
// flood fill of the background for the traced boundary pixels, and hand
// computations for the sample statistics.
#include "document_fixture.h"

#include "binary/binary_display.h"
#include "document/undo_command.h"
#include "measure/contour_trace.h"
#include "measure/magic_contour.h"
#include "measure/region_grow.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using PixelSet = std::function<bool(int x, int y)>;

// A Format_BGR888 image whose pixel (x, y) is the grey level grey(x, y).
QImage GreyImage(int width, int height, const std::function<int(int x, int y)>& grey) {
    QImage image(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width; ++x)
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = static_cast<uchar>(grey(x, y));
    }
    return image;
}

// A shape of grey 200 on black.
QImage ShapeImage(int width, int height, const PixelSet& shape) {
    return GreyImage(width, height, [&](int x, int y) { return shape(x, y) ? 200 : 0; });
}

PixelSet Disc(double cx, double cy, double r) {
    return [=](int x, int y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

PixelSet Box(int left, int top, int right, int bottom) {
    return [=](int x, int y) { return x >= left && x <= right && y >= top && y <= bottom; };
}

double ShoelaceArea(const std::vector<QPointF>& p) {
    double twice = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const QPointF a = p[i], b = p[(i + 1) % p.size()];
        twice += a.x() * b.y() - b.x() * a.y();
    }
    return std::abs(twice) / 2;
}

enum class Side { Inside, On, Outside };

// Even-odd test with an explicit on-edge case; coordinates here are multiples
// of 0.5, so every comparison is exact.
Side SideOf(const std::vector<QPointF>& polygon, QPointF q) {
    bool inside = false;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const QPointF a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        const double cross = (b.x() - a.x()) * (q.y() - a.y()) - (b.y() - a.y()) * (q.x() - a.x());
        if (cross == 0 && q.x() >= std::min(a.x(), b.x()) && q.x() <= std::max(a.x(), b.x()) &&
            q.y() >= std::min(a.y(), b.y()) && q.y() <= std::max(a.y(), b.y()))
            return Side::On;
        if ((a.y() > q.y()) != (b.y() > q.y()) &&
            q.x() < a.x() + (q.y() - a.y()) * (b.x() - a.x()) / (b.y() - a.y()))
            inside = !inside;
    }
    return inside ? Side::Inside : Side::Outside;
}

int64_t CountPixels(const PixelSet& region, int width, int height) {
    int64_t count = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            count += region(x, y) ? 1 : 0;
    return count;
}

// Whether a point with coordinates in halves lies on the boundary of the
// pixel set: a pixel corner between pixels in and out of it, or a point on
// a pixel edge between a pixel in it and one out of it. Pixel centres and
// points inside or outside the set are not.
bool OnPixelBoundary(QPointF p, const PixelSet& in) {
    const bool halfX = std::floor(p.x()) != p.x(), halfY = std::floor(p.y()) != p.y();
    const int right = static_cast<int>(std::floor(p.x() + 0.5));
    const int below = static_cast<int>(std::floor(p.y() + 0.5));
    if (halfX && halfY) {
        const int count = in(right - 1, below - 1) + in(right, below - 1) + in(right - 1, below) +
                          in(right, below);
        return count > 0 && count < 4;
    }
    if (halfX)
        return in(right - 1, below) != in(right, below);
    if (halfY)
        return in(right, below - 1) != in(right, below);
    return false;
}

// The outline runs along the boundary of `region`'s pixels: closed, every
// vertex on that boundary, every region centre inside or on the outline and
// every other centre outside or on it.
void ExpectOutlineOf(const std::vector<QPointF>& outline, const PixelSet& region, int width,
                     int height) {
    ASSERT_GE(outline.size(), 4u);
    EXPECT_EQ(outline.front(), outline.back());
    const PixelSet in = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height && region(x, y);
    };
    for (const QPointF& p : outline) {
        ASSERT_EQ(2 * p.x(), std::floor(2 * p.x())) << p.x();
        ASSERT_EQ(2 * p.y(), std::floor(2 * p.y())) << p.y();
        EXPECT_TRUE(OnPixelBoundary(p, in)) << "(" << p.x() << ", " << p.y() << ")";
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Side side = SideOf(outline, QPointF(x, y));
            if (in(x, y))
                EXPECT_NE(side, Side::Outside) << "region pixel " << x << ", " << y;
            else
                EXPECT_NE(side, Side::Inside) << "outside pixel " << x << ", " << y;
        }
}

// --- Outlines -------------------------------------------------------------

struct OutlineCase {
    const char* name;
    int width, height;
    PixelSet shape;
    QPoint corner0, corner1;
    // Outlines without diagonal steps enclose exactly the region's pixels;
    // each diagonal step cuts across a corner pixel and adds half a pixel.
    bool staircaseFree;
};

class MagicContourOutlineTest : public testing::TestWithParam<OutlineCase> {};

TEST_P(MagicContourOutlineTest, FollowsTheRegionsPixelBoundaryHalfAPixelOut) {
    const OutlineCase& c = GetParam();
    const QImage image = ShapeImage(c.width, c.height, c.shape);
    const std::optional<std::vector<QPointF>> outline =
        MagicContour(image, c.corner0, c.corner1, 5);
    ASSERT_TRUE(outline.has_value());
    ExpectOutlineOf(*outline, c.shape, c.width, c.height);
    const double pixels = static_cast<double>(CountPixels(c.shape, c.width, c.height));
    const double area = ShoelaceArea(*outline);
    if (c.staircaseFree) {
        EXPECT_EQ(area, pixels);
    } else {
        EXPECT_GE(area, pixels);
        EXPECT_LE(area, pixels + 0.5 * static_cast<double>(outline->size()));
    }
}

const PixelSet LShape = [](int x, int y) {
    return Box(5, 4, 24, 9)(x, y) || Box(5, 10, 11, 30)(x, y);
};
const PixelSet RingWithHole = [](int x, int y) {
    return Box(4, 4, 30, 30)(x, y) && !Box(12, 12, 20, 20)(x, y);
};

INSTANTIATE_TEST_SUITE_P(
    Shapes, MagicContourOutlineTest,
    testing::Values(OutlineCase{"click_in_disc", 48, 40, Disc(20, 18, 11), QPoint(20, 18),
                                QPoint(20, 18), false},
                    OutlineCase{"drag_in_disc", 48, 40, Disc(20, 18, 11), QPoint(15, 15),
                                QPoint(24, 21), false},
                    OutlineCase{"rectangle", 40, 30, Box(6, 5, 30, 20), QPoint(10, 10),
                                QPoint(10, 10), true},
                    OutlineCase{"rectangle_at_image_edges", 40, 30, Box(0, 0, 25, 29),
                                QPoint(10, 10), QPoint(12, 12), true},
                    OutlineCase{"l_shape", 40, 40, LShape, QPoint(8, 20), QPoint(8, 20), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MagicContourTest, HoleInsideTheRegionIsEnclosedNotOutlined) {
    const QImage image = ShapeImage(36, 36, RingWithHole);
    const auto outline = MagicContour(image, QPoint(7, 7), QPoint(8, 8), 5);
    ASSERT_TRUE(outline.has_value());
    ExpectOutlineOf(*outline, Box(4, 4, 30, 30), 36, 36);
}

// The 4-connected component of `mask` around `seed` with its holes filled:
// every pixel that the background outside the image cannot reach.
std::vector<uint8_t> FilledComponent(const std::vector<uint8_t>& mask, int width, int height,
                                     QPoint seed) {
    const auto index = [&](QPoint p) { return static_cast<size_t>(p.y()) * width + p.x(); };
    const auto flood = [&](std::vector<uint8_t>& reached, std::deque<QPoint> queue,
                           const std::function<bool(QPoint)>& passable) {
        while (!queue.empty()) {
            const QPoint p = queue.front();
            queue.pop_front();
            for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                const QPoint q = p + d;
                if (q.x() < 0 || q.y() < 0 || q.x() >= width || q.y() >= height ||
                    reached[index(q)] || !passable(q))
                    continue;
                reached[index(q)] = 1;
                queue.push_back(q);
            }
        }
    };
    std::vector<uint8_t> component(mask.size(), 0);
    component[index(seed)] = 1;
    flood(component, {seed}, [&](QPoint q) { return mask[index(q)] != 0; });
    std::vector<uint8_t> outside(mask.size(), 0);
    std::deque<QPoint> border;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x == 0 || y == 0 || x == width - 1 || y == height - 1) &&
                !component[index(QPoint(x, y))]) {
                outside[index(QPoint(x, y))] = 1;
                border.push_back(QPoint(x, y));
            }
    flood(outside, border, [&](QPoint q) { return component[index(q)] == 0; });
    for (uint8_t& pixel : outside)
        pixel = !pixel;
    return outside;
}

// Unions of blocks at least 3 pixels wide and high: notches, steps, holes
// and blocks that touch only at a corner.
TEST(MagicContourTest, OutlinesOfRandomBlockyRegionsFollowTheirPixelBoundary) {
    std::mt19937 random(1212);
    const auto uniform = [&](int low, int high) {
        return low + static_cast<int>(random() % static_cast<unsigned>(high - low + 1));
    };
    for (int trial = 0; trial < 200; ++trial) {
        const int width = uniform(8, 30), height = uniform(8, 30);
        std::vector<uint8_t> mask(static_cast<size_t>(width) * height, 0);
        QRect first;
        for (int blocks = uniform(1, 5); blocks > 0; --blocks) {
            const int left = uniform(1, width - 4), top = uniform(1, height - 4);
            const QRect block(QPoint(left, top),
                              QPoint(uniform(left + 2, width - 2), uniform(top + 2, height - 2)));
            for (int y = block.top(); y <= block.bottom(); ++y)
                for (int x = block.left(); x <= block.right(); ++x)
                    mask[static_cast<size_t>(y) * width + x] = 1;
            if (first.isNull())
                first = block;
        }
        const QImage image = GreyImage(
            width, height, [&](int x, int y) { return mask[size_t(y) * width + x] ? 200 : 0; });
        const auto outline = MagicContour(image, first.topLeft(), first.bottomRight(), 5);
        ASSERT_TRUE(outline.has_value()) << "trial " << trial;
        const std::vector<uint8_t> region = FilledComponent(mask, width, height, first.center());
        ExpectOutlineOf(
            *outline, [&](int x, int y) { return region[size_t(y) * width + x] != 0; }, width,
            height);
        if (testing::Test::HasFailure())
            FAIL() << "trial " << trial;
    }
}

// --- Failures -------------------------------------------------------------

TEST(MagicContourTest, UniformImageGivesNothingAtAnyTolerance) {
    const QImage image = GreyImage(30, 20, [](int, int) { return 77; });
    for (double tolerance : {1.0, 5.0, 32.0})
        for (QPoint click : {QPoint(15, 10), QPoint(1, 1), QPoint(29, 19)})
            EXPECT_FALSE(MagicContour(image, click, click, tolerance).has_value())
                << tolerance << " at " << click.x() << ", " << click.y();
}

TEST(MagicContourTest, ToleranceBelowOneFailsAtOnce) {
    const QImage image = ShapeImage(40, 40, Disc(20, 20, 10));
    EXPECT_TRUE(MagicContour(image, QPoint(20, 20), QPoint(20, 20), 1).has_value());
    for (double tolerance : {0.0, 0.5, 0.99, -3.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_FALSE(MagicContour(image, QPoint(20, 20), QPoint(20, 20), tolerance).has_value())
            << tolerance;
}

struct SampleCase {
    const char* name;
    QPoint corner0, corner1;
    bool found;
};

class MagicContourSampleTest : public testing::TestWithParam<SampleCase> {};

// A block in the image's top-left corner: the first row and column are part
// of it but never sampled.
TEST_P(MagicContourSampleTest, NeedsFourSampledPixels) {
    const SampleCase& c = GetParam();
    const QImage image = ShapeImage(40, 40, Box(0, 0, 20, 20));
    EXPECT_EQ(MagicContour(image, c.corner0, c.corner1, 5).has_value(), c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Rectangles, MagicContourSampleTest,
    testing::Values(SampleCase{"drag_along_column_0", QPoint(0, 5), QPoint(0, 18), false},
                    SampleCase{"drag_along_row_0", QPoint(18, 0), QPoint(3, 0), false},
                    SampleCase{"three_pixels", QPoint(1, 5), QPoint(3, 5), false},
                    SampleCase{"four_pixels", QPoint(4, 5), QPoint(1, 5), true},
                    // A click widens to 7 x 7, leaving 3 x 3 sampled pixels.
                    SampleCase{"click_on_the_corner_pixel", QPoint(0, 0), QPoint(0, 0), true},
                    SampleCase{"click_outside_the_image", QPoint(-10, 5), QPoint(-10, 5), false},
                    SampleCase{"centre_outside_the_image", QPoint(-60, 5), QPoint(10, 8), false},
                    SampleCase{"far_corners", QPoint(std::numeric_limits<int>::min(), 0),
                               QPoint(std::numeric_limits<int>::max(), 0), false}),
    [](const auto& info) { return std::string(info.param.name); });

// A spine (columns 1 to 3) with `teeth` one-pixel-high teeth to its right,
// every other row. Growing down the spine's third column pushes one seed per
// tooth.
QImage Comb(int teeth) {
    const int height = 2 * teeth + 20;
    return ShapeImage(24, height, [=](int x, int y) {
        const bool spine = x >= 1 && x <= 3 && y >= 8 && y < height - 8;
        const bool tooth = x >= 4 && x <= 20 && y >= 10 && y < 10 + 2 * teeth && y % 2 == 0;
        return spine || tooth;
    });
}

TEST(MagicContourTest, RegionTooRaggedForTheSeedStackFailsSilently) {
    // Sampled in the spine only: SD 0, so every tolerance gives the same range.
    const auto contour = [](int teeth) {
        return MagicContour(Comb(teeth), QPoint(1, 9), QPoint(3, 2 * teeth + 8), 5);
    };
    EXPECT_TRUE(contour(1000).has_value());
    EXPECT_FALSE(contour(1100).has_value());
}

// Wide samples at high tolerance give ranges far beyond every pixel value.
// Pixels already in the region must still count as out of range, or a region
// two columns wide makes the columns push each other forever.
TEST(MagicContourTest, RangeBeyondEveryPixelValueStillEnds) {
    // A stripe of g = 3570 and 3402 on black, sampled in the stripe: mean
    // 3486, SD 85, so tolerance 32 reaches from 770 to over 6000.
    const PixelSet stripe = Box(10, 3, 11, 26);
    const QImage striped = GreyImage(
        24, 30, [&](int x, int y) { return stripe(x, y) ? ((x + y) % 2 ? 255 : 243) : 0; });
    const auto outline = MagicContour(striped, QPoint(10, 4), QPoint(11, 25), 32);
    ASSERT_TRUE(outline.has_value());
    ExpectOutlineOf(*outline, stripe, 24, 30);
    EXPECT_EQ(ShoelaceArea(*outline), 2.0 * 24);

    // Black and white rows two pixels wide, sampled over 8 of each: mean
    // 1785, SD 1843.6, so tolerance 32 reaches past 60000, and even
    // tolerance 1 takes in every pixel: the region spans the image each time.
    const QImage rows = GreyImage(2, 20, [](int, int y) { return y % 2 ? 255 : 0; });
    EXPECT_FALSE(MagicContour(rows, QPoint(1, 2), QPoint(1, 17), 32).has_value());
}

// --- Boundary trace --------------------------------------------------------

// Pixels of a marked region that touch (4-neighbour) the background reachable
// from outside the image, found by a flood fill of that background.
std::vector<std::vector<bool>> OuterBoundaryPixels(const WorkImage& work) {
    const int w = work.width() + 2, h = work.height() + 2; // a frame of background
    const auto region = [&](int x, int y) { return work.inRegion(x - 1, y - 1); };
    std::vector<std::vector<bool>> outside(h, std::vector<bool>(w, false));
    std::deque<QPoint> queue{QPoint(0, 0)};
    outside[0][0] = true;
    while (!queue.empty()) {
        const QPoint p = queue.front();
        queue.pop_front();
        for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
            const QPoint q = p + d;
            if (q.x() < 0 || q.y() < 0 || q.x() >= w || q.y() >= h || outside[q.y()][q.x()] ||
                region(q.x(), q.y()))
                continue;
            outside[q.y()][q.x()] = true;
            queue.push_back(q);
        }
    }
    std::vector<std::vector<bool>> boundary(work.height(), std::vector<bool>(work.width(), false));
    for (int y = 0; y < work.height(); ++y)
        for (int x = 0; x < work.width(); ++x)
            boundary[y][x] = work.inRegion(x, y) && (outside[y][x + 1] || outside[y + 2][x + 1] ||
                                                     outside[y + 1][x] || outside[y + 1][x + 2]);
    return boundary;
}

TEST(BoundaryTraceTest, VisitsExactlyThePixelsTouchingTheOutsideOnRandomRegions) {
    std::mt19937 random(20261212);
    for (int trial = 0; trial < 300; ++trial) {
        const int width = 4 + static_cast<int>(random() % 20);
        const int height = 4 + static_cast<int>(random() % 20);
        const QImage image = GreyImage(width, height, [&](int, int) {
            return random() % 3 == 0 ? 0 : 100; // mostly foreground: ragged shapes with holes
        });
        WorkImage work(image);
        const QPoint seed(static_cast<int>(random() % width), static_cast<int>(random() % height));
        if (work.value(seed.x(), seed.y()) == 0)
            continue;
        const GrowOutcome grown = GrowRegion(work, seed, 1400, 1400);
        ASSERT_FALSE(grown.stackFull);
        if (grown.region.pixelCount < 2)
            continue;
        const auto trace = TraceBoundary(work, grown.region.topLeft, grown.region.pixelCount);
        ASSERT_TRUE(trace.has_value()) << "trial " << trial;
        EXPECT_EQ(trace->front(), grown.region.topLeft);
        EXPECT_EQ(trace->back(), grown.region.topLeft);
        std::vector<std::vector<bool>> visited(height, std::vector<bool>(width, false));
        for (size_t i = 0; i < trace->size(); ++i) {
            const QPoint p = (*trace)[i];
            ASSERT_TRUE(work.inRegion(p.x(), p.y())) << "trial " << trial;
            if (i > 0) { // 8-neighbour steps
                const QPoint step = p - (*trace)[i - 1];
                EXPECT_TRUE(std::abs(step.x()) <= 1 && std::abs(step.y()) <= 1 && !step.isNull());
            }
            visited[p.y()][p.x()] = true;
        }
        EXPECT_EQ(visited, OuterBoundaryPixels(work)) << "trial " << trial;
    }
}

TEST(BoundaryTraceTest, DropsOnlyPointsHalfwayBetweenTheirNeighbours) {
    const std::vector<QPoint> trace{{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 2}, {4, 3},
                                    {3, 3}, {4, 3}, {3, 2}, {1, 1}, {0, 0}};
    // (1, 0) and (3, 1) sit halfway; (3, 3) turns back, (1, 1) is a jump.
    const std::vector<QPoint> expected{{0, 0}, {2, 0}, {4, 2}, {4, 3}, {3, 3},
                                       {4, 3}, {3, 2}, {1, 1}, {0, 0}};
    EXPECT_EQ(DropMidpoints(trace), expected);
}

// --- Sample statistics ----------------------------------------------------

struct StatisticsCase {
    const char* name;
    std::vector<std::pair<int, int64_t>> values; // value, how often
    std::optional<SampleStatistics> expected;
};

class RobustStatisticsTest : public testing::TestWithParam<StatisticsCase> {};

TEST_P(RobustStatisticsTest, MatchesTheHandComputation) {
    const StatisticsCase& c = GetParam();
    std::vector<int64_t> histogram(MaxWorkValue + 1, 0);
    for (const auto& [value, count] : c.values)
        histogram[value] += count;
    const std::optional<SampleStatistics> result = RobustStatistics(histogram);
    ASSERT_EQ(result.has_value(), c.expected.has_value());
    if (!result)
        return;
    EXPECT_NEAR(result->mean, c.expected->mean, 1e-12);
    EXPECT_NEAR(result->sd, c.expected->sd, 1e-12);
    EXPECT_EQ(result->count, c.expected->count);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, RobustStatisticsTest,
    testing::Values(
        // Pass 1: 49 values, sum 5148, sum of squares 579696: mean 105.06,
        // SD 28.45, so 300 lies beyond mean + 4 SD = 218.9. Pass 2: 48 values,
        // mean 101, (489696 - 4848^2 / 48) / 47 = 48 / 47. Pass 3 keeps all 48.
        StatisticsCase{"outlier_dropped",
                       {{100, 24}, {102, 24}, {300, 1}},
                       SampleStatistics{101, std::sqrt(48.0 / 47.0), 48}},
        // Pass 1 (402 values): mean 1005.47, SD 100.24: 3000 goes. Pass 2
        // (401): mean 1000.50, SD 9.99: 1200 goes. Pass 3 (400): SD 0, and
        // pass 4 keeps the same 400.
        StatisticsCase{"outliers_dropped_one_pass_after_another",
                       {{1000, 400}, {1200, 1}, {3000, 1}},
                       SampleStatistics{1000, 0, 400}},
        // 17 values can never put one of them beyond 4 SD: (n - 1) / sqrt(n) < 4.
        StatisticsCase{
            "small_sample_keeps_its_outlier",
            {{10, 8}, {12, 8}, {100, 1}},
            SampleStatistics{276.0 / 17, std::sqrt((11952 - 276.0 * 276 / 17) / 16), 17}},
        StatisticsCase{"four_values",
                       {{1, 1}, {2, 1}, {3, 1}, {4, 1}},
                       SampleStatistics{2.5, std::sqrt(5.0 / 3.0), 4}},
        StatisticsCase{"three_values", {{1, 1}, {2, 1}, {3, 1}}, std::nullopt},
        StatisticsCase{"one_value", {{7, 1}}, std::nullopt},
        StatisticsCase{"empty", {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The document ---------------------------------------------------------

class AddMagicContourTest : public DocumentTest {
protected:
    static void Open(const QImage& image) {
        OpenImage(image.width(), image.height());
        document().image = image;
        document().displayImage = QImage();
        document().compositeImage = QImage();
    }
    // What the image view hands over: the composite, built when dropped.
    static const QImage& Shown() {
        if (document().compositeImage.isNull())
            BuildComposite();
        return document().compositeImage;
    }
};

TEST_F(AddMagicContourTest, AddsOneFinishedAreaThatUndoRemoves) {
    const QImage image = ShapeImage(48, 40, Disc(20, 18, 11));
    Open(image);
    document().currentTool = 3211; // the Magic Contour tool
    TheSettings().magicContourTolerance = 5;

    ASSERT_TRUE(AddMagicContourObject(Shown(), QPoint(20, 18), QPoint(20, 18)));
    ASSERT_EQ(document().objects.size(), 1u);
    const MeasureObject& area = document().objects.front();
    EXPECT_EQ(area.toolType, tool::Area);
    EXPECT_EQ(area.points, *MagicContour(image, QPoint(20, 18), QPoint(20, 18), 5));
    EXPECT_FALSE(document().objectUnderConstruction.has_value());
    EXPECT_EQ(area.measure(column::Area), ShoelaceArea(area.points));
    EXPECT_TRUE(document().modified);
    EXPECT_EQ(document().currentTool, tool::Selection);

    ASSERT_EQ(UndoDepth(), 1);
    EXPECT_EQ(UndoEntries().front().kind, UndoKind::ObjectAdded);
    Undo();
    EXPECT_TRUE(document().objects.empty());
}

TEST_F(AddMagicContourTest, FailureChangesNothing) {
    Open(GreyImage(30, 20, [](int, int) { return 90; }));
    document().modified = false;
    EXPECT_FALSE(AddMagicContourObject(Shown(), QPoint(10, 10), QPoint(10, 10)));
    EXPECT_TRUE(document().objects.empty());
    EXPECT_FALSE(document().objectUnderConstruction.has_value());
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_FALSE(document().modified);
}

TEST_F(AddMagicContourTest, NoDocumentNoObject) {
    EXPECT_FALSE(AddMagicContourObject(Shown(), QPoint(1, 1), QPoint(5, 5)));
    EXPECT_TRUE(document().objects.empty());
}

// The red of the binary overlay is part of what the view shows, so the
// region stops where the layer covers the disc.
TEST_F(AddMagicContourTest, BinaryOverlayCutsTheRegion) {
    const int width = 48, height = 40;
    const PixelSet disc = Disc(24, 20, 12);
    Open(ShapeImage(width, height, disc));
    document().binaryLayer.pixels.assign(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 24; ++x)
            document().binaryLayer.pixels[static_cast<size_t>(y) * width + x] = 255;

    struct Case {
        bool overlay, hide;
        PixelSet region;
    };
    const PixelSet rightHalf = [&](int x, int y) { return x >= 24 && disc(x, y); };
    for (const Case& c : {Case{true, false, rightHalf}, Case{true, true, disc}}) {
        TheSettings().overlayBinaryImage = c.overlay;
        TheSettings().hideBinaryLayer = c.hide;
        document().compositeImage = QImage();
        ASSERT_TRUE(AddMagicContourObject(Shown(), QPoint(30, 20), QPoint(30, 20)));
        ExpectOutlineOf(document().objects.front().points, c.region, width, height);
    }
}

// --- Any input --------------------------------------------------------------

TEST(MagicContourTest, RandomImagesAndRectanglesGiveClosedOutlinesInsideTheImage) {
    std::mt19937 random(8);
    const auto uniform = [&](int low, int high) {
        return low + static_cast<int>(random() % static_cast<unsigned>(high - low + 1));
    };
    int found = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        const int width = uniform(1, 24), height = uniform(1, 24);
        const int levels = uniform(1, 4);
        const QImage image =
            GreyImage(width, height, [&](int, int) { return 60 * uniform(0, levels - 1); });
        const QPoint a(uniform(-5, width + 5), uniform(-5, height + 5));
        const QPoint b = random() % 2 ? a : QPoint(uniform(-5, width + 5), uniform(-5, height + 5));
        const double tolerance = uniform(-2, 80) / 2.0;
        const auto outline = MagicContour(image, a, b, tolerance);
        if (!outline)
            continue;
        ++found;
        ASSERT_GE(outline->size(), 3u);
        EXPECT_EQ(outline->front(), outline->back());
        for (const QPointF& p : *outline) {
            EXPECT_EQ(2 * p.x(), std::floor(2 * p.x()));
            EXPECT_EQ(2 * p.y(), std::floor(2 * p.y()));
            EXPECT_TRUE(p.x() >= -0.5 && p.x() <= width - 0.5 && p.y() >= -0.5 &&
                        p.y() <= height - 0.5);
        }
    }
    EXPECT_GT(found, 100); // the cases exercise the tracing, not only the failures
}

} // namespace
