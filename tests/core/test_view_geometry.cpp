// The image view's arithmetic: zoom limits and steps, fitting, clamping, the
// point a zoom keeps fixed, wheel and key scrolling, grid lines and the info
// box on screen, against hand-worked cases, brute-force oracles and the
// object drawing itself.
#include "measure/view_geometry.h"

#include "measure/info_anchor.h"
#include "measure/object_drawing.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>
#include <random>

namespace {

TEST(ViewZoom, StepsAndLimits) {
    const struct {
        const char* name;
        double old;
        int direction;
        double expected;
    } steps[] = {
        {"zoom in from 100 adds 5 points, it does not double", 100, 1, 105},
        {"zoom out from 100", 100, -1, 95},
        {"zoom out from 5 stops at 1", 5, -1, 1},
        {"zoom out from 3 stops at 1", 3, -1, 1},
        {"zoom in near the top stops at 2000", 1998, 1, 2000},
        {"zoom in at the top stays", 2000, 1, 2000},
        {"fractional zooms keep their fraction", 29.5, 1, 34.5},
    };
    for (const auto& c : steps)
        EXPECT_DOUBLE_EQ(SteppedZoom(c.old, c.direction), c.expected) << c.name;

    const struct {
        double asked, expected;
    } clamps[] = {{0, 1},
                  {-1, 1},
                  {0.5, 1},
                  {1, 1},
                  {250, 250},
                  {2000, 2000},
                  {2000.5, 2000},
                  {1e300, 2000},
                  {std::numeric_limits<double>::infinity(), 2000},
                  {-std::numeric_limits<double>::infinity(), 1},
                  {std::numeric_limits<double>::quiet_NaN(), 100}};
    for (const auto& c : clamps)
        EXPECT_DOUBLE_EQ(ClampZoom(c.asked), c.expected) << c.asked;
}

TEST(ViewZoom, RectangleFillsTheClientWidth) {
    const struct {
        const char* name;
        double old;
        int clientWidth, x0, x1;
        std::optional<double> expected;
    } cases[] = {
        {"a rectangle half the view wide doubles the zoom", 100, 800, 10, 410, 200},
        {"drawn right to left", 100, 800, 410, 10, 200},
        {"a wide rectangle zooms out", 50, 600, 0, 1200, 25},
        {"one pixel wide asks for too much", 100, 800, 5, 6, 2000},
        {"no width", 100, 800, 7, 7, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto zoom = RectangleZoom(c.old, c.clientWidth, c.x0, c.x1);
        ASSERT_EQ(zoom.has_value(), c.expected.has_value()) << c.name;
        if (zoom) {
            EXPECT_DOUBLE_EQ(*zoom, *c.expected) << c.name;
        }
    }
}

TEST(ViewZoom, ZoomedSizeTruncatesTheProductThenDividesWholly) {
    const struct {
        int size;
        double zoom;
        int expected;
    } cases[] = {
        {1000, 100, 1000}, {1000, 33.3, 333}, {7, 50, 3},      {5477, 29.2, 1599},
        {3, 1, 0},         {101, 1, 1},       {1, 2000, 20},   {65535, 2000, 1310700},
        {0, 100, 0},       {-4, 100, 0},      {100, 0.999, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZoomedSize(c.size, c.zoom), c.expected) << c.size << " at " << c.zoom;
}

// The fitted image leaves a pixel to spare on both axes, and on the deciding
// axis it is as large as that allows (one more percent would not fit).
TEST(ViewZoom, FitUsesTheDecidingAxisAndLeavesAPixel) {
    const struct {
        const char* name;
        QSize image, client;
        double expected;
    } cases[] = {
        {"wide image: the width decides", {1000, 500}, {501, 501}, 50},
        {"tall image: the height decides", {500, 1000}, {501, 301}, 30},
        {"a tiny image is enlarged up to the limit", {1, 1}, {5000, 5000}, 2000},
        {"a huge image is shrunk down to the limit", {60000, 60000}, {100, 100}, 1},
    };
    for (const auto& c : cases) {
        const auto fit = FitZoomPercent(c.image, c.client);
        ASSERT_TRUE(fit) << c.name;
        EXPECT_DOUBLE_EQ(*fit, c.expected) << c.name;
    }
    EXPECT_FALSE(FitZoomPercent(QSize(0, 10), QSize(100, 100)));
    EXPECT_FALSE(FitZoomPercent(QSize(10, 10), QSize(0, 100)));

    std::mt19937 random(7);
    std::uniform_int_distribution<int> imageSide(50, 20000), clientSide(50, 3000);
    for (int i = 0; i < 2000; ++i) {
        const QSize image(imageSide(random), imageSide(random));
        const QSize client(clientSide(random), clientSide(random));
        const double fit = *FitZoomPercent(image, client);
        if (fit == MinZoomPercent || fit == MaxZoomPercent)
            continue;
        const int width = ZoomedSize(image.width(), fit);
        const int height = ZoomedSize(image.height(), fit);
        EXPECT_LE(width, client.width() - 1) << i;
        EXPECT_LE(height, client.height() - 1) << i;
        const bool tight = width >= client.width() - 2 || height >= client.height() - 2;
        EXPECT_TRUE(tight) << image.width() << "x" << image.height() << " in " << client.width()
                           << "x" << client.height() << " at " << fit;
    }
}

TEST(ViewScroll, ClampKeepsTheImageInsideTheClientArea) {
    const struct {
        const char* name;
        int scroll, content, client, expected;
    } cases[] = {
        {"content smaller than the client shows at the corner", 40, 300, 500, 0},
        {"content as large as the client", 1, 500, 500, 0},
        {"inside the range stays", 120, 1000, 500, 120},
        {"negative becomes 0", -7, 1000, 500, 0},
        {"past the end stops at content - client", 900, 1000, 500, 500},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClampScroll(c.scroll, c.content, c.client), c.expected) << c.name;
    EXPECT_EQ(ClampScroll(QPoint(900, -3), QSize(1000, 2000), QSize(500, 400)), QPoint(500, 0));
}

// The image point under the kept client point moves by at most half a screen
// pixel: the scroll is rounded to whole pixels and nothing else is lost.
TEST(ViewScroll, ZoomKeepsTheChosenPointInPlace) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> zoomOf(1, 2000);
    std::uniform_int_distribution<int> scrollOf(0, 200000), clientOf(2, 2500);
    for (int i = 0; i < 3000; ++i) {
        const double oldZoom = zoomOf(random), newZoom = zoomOf(random);
        const QPoint scroll(scrollOf(random), scrollOf(random));
        const QSize client(clientOf(random), clientOf(random));
        const QPoint at(clientOf(random) % client.width(), clientOf(random) % client.height());
        const QPoint centre(client.width() / 2, client.height() / 2);

        const auto imageAt = [](QPoint clientPoint, QPoint s, double zoom) {
            return ClientToImage(QPointF(clientPoint), zoom, s);
        };
        const double tolerance = 0.5 * 100 / newZoom + 1e-6;
        const QPointF before = imageAt(centre, scroll, oldZoom);
        for (const QPoint after : {ScrollKeepingCentre(scroll, client, oldZoom, newZoom),
                                   ScrollKeepingCentreForStep(scroll, client, oldZoom, newZoom)}) {
            const QPointF moved = imageAt(centre, after, newZoom);
            EXPECT_NEAR(moved.x(), before.x(), tolerance) << i;
            EXPECT_NEAR(moved.y(), before.y(), tolerance) << i;
        }
        const QPointF underPoint = imageAt(at, scroll, oldZoom);
        const QPointF kept = imageAt(at, ScrollKeepingPoint(scroll, at, oldZoom, newZoom), newZoom);
        EXPECT_NEAR(kept.x(), underPoint.x(), tolerance) << i;
        EXPECT_NEAR(kept.y(), underPoint.y(), tolerance) << i;
    }
    // Worked by hand: the centre (400, 300) of an 800 x 600 view at 100 %
    // scrolled to (100, 50) shows image point (500, 350); at 200 % that point
    // is at screen 1000, 700 of the zoomed image.
    EXPECT_EQ(ScrollKeepingCentre(QPoint(100, 50), QSize(800, 600), 100, 200), QPoint(600, 400));
    EXPECT_EQ(ScrollKeepingPoint(QPoint(0, 0), QPoint(10, 20), 100, 105), QPoint(1, 1));
}

TEST(ViewScroll, WheelStepFollowsImageHeightAndZoom) {
    const struct {
        int imageHeight, clientHeight;
        double zoom;
        int expected;
    } cases[] = {
        {1000, 600, 100, 10},  {1000, 600, 50, 5},  {1000, 600, 2000, 200},
        {3651, 1000, 29.2, 6}, {100, 1000, 100, 0}, {1000, 0, 100, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WheelScrollStep(c.imageHeight, c.clientHeight, c.zoom), c.expected)
            << c.imageHeight << " " << c.clientHeight << " " << c.zoom;
}

TEST(ViewScroll, PanKeys) {
    const QPoint start(50, 60);
    const struct {
        PanKey key;
        bool ctrl;
        QPoint expected;
    } cases[] = {
        {PanKey::Home, false, {0, 0}},    {PanKey::Home, true, {0, 0}},
        {PanKey::Left, false, {51, 60}},  {PanKey::Left, true, {55, 60}},
        {PanKey::Right, false, {49, 60}}, {PanKey::Right, true, {45, 60}},
        {PanKey::Up, false, {50, 59}},    {PanKey::Up, true, {50, 55}},
        {PanKey::Down, false, {50, 61}},  {PanKey::Down, true, {50, 65}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PanKeyScroll(start, c.key, c.ctrl), c.expected)
            << static_cast<int>(c.key) << " " << c.ctrl;
    EXPECT_EQ(ScrollPageStep(500), 400);
    EXPECT_EQ(ScrollPageStep(7), 5);
}

// Every grid line a brute-force walk over k finds, and no other.
std::vector<int> GridOracle(double origin, int size, double zoom, int scroll, int first, int last) {
    std::vector<int> positions;
    const int zoomed = ZoomedSize(size, zoom);
    const ViewMapping mapping{zoom, scroll, 0};
    for (int k = -200; k <= 200; ++k) {
        const int position = mapping.toClient(QPointF(origin + k * GridSpacing, 0)).x();
        if (position + scroll >= 0 && position + scroll < zoomed && position >= first &&
            position <= last)
            positions.push_back(position);
    }
    return positions;
}

TEST(ViewGrid, LinesPassThroughTheUserOrigin) {
    // The origin moved to (100, 50): lines at x = 20, 100, 180, ... and
    // y = 50, 130, ...; at 100 % without scrolling those are the client
    // positions.
    const std::vector<int> columns = GridLinePositions(100, 400, 100, 0, 0, 1000);
    EXPECT_EQ(columns, (std::vector<int>{20, 100, 180, 260, 340}));
    const std::vector<int> rows = GridLinePositions(50, 300, 100, 0, 0, 1000);
    EXPECT_EQ(rows, (std::vector<int>{50, 130, 210, 290}));
    // At 250 % scrolled by 30 the same lines land at x * 2.5 - 30.
    EXPECT_EQ(GridLinePositions(100, 400, 250, 30, 0, 2000),
              (std::vector<int>{20, 220, 420, 620, 820}));
    EXPECT_TRUE(
        GridLinePositions(std::numeric_limits<double>::quiet_NaN(), 400, 100, 0, 0, 1000).empty());
    EXPECT_TRUE(
        GridLinePositions(std::numeric_limits<double>::infinity(), 400, 100, 0, 0, 1000).empty());

    std::mt19937 random(3);
    std::uniform_real_distribution<double> originOf(-3000, 6000), zoomOf(1, 2000);
    std::uniform_int_distribution<int> sizeOf(1, 5000), scrollOf(0, 40000), clientOf(-50, 1500);
    for (int i = 0; i < 1500; ++i) {
        const double origin = i % 3 == 0 ? std::round(originOf(random)) : originOf(random);
        const int size = sizeOf(random);
        const double zoom = i % 4 == 0 ? 100 : zoomOf(random);
        const int scroll = scrollOf(random) % (ZoomedSize(size, zoom) + 1);
        int first = clientOf(random), last = clientOf(random);
        if (first > last)
            std::swap(first, last);
        EXPECT_EQ(GridLinePositions(origin, size, zoom, scroll, first, last),
                  GridOracle(origin, size, zoom, scroll, first, last))
            << origin << " " << size << " " << zoom << " " << scroll << " " << first << " " << last;
    }
}

// An origin some 1e16 grid steps away hung the painting: stepping k by one
// stops changing it once k passes 2^53. Whatever lines such an origin gives,
// there are no more than the client range holds, all inside it.
TEST(ViewGrid, OriginsFarAwayGiveAFewLinesInsideTheRange) {
    const double max = std::numeric_limits<double>::max();
    for (const double origin : {-1e18, 1e18, -3.3e17 - 7, 1e300, -1e300, max, -max}) {
        for (const double zoom : {100.0, 1.0, 2000.0}) {
            const std::vector<int> positions = GridLinePositions(origin, 400, zoom, 0, 0, 399);
            const int zoomed = ZoomedSize(400, zoom);
            // The 400 image pixels, widened by a client pixel's rounding at
            // each end, hold at most 8 candidates 80 pixels apart.
            EXPECT_LE(positions.size(), 8u) << origin << " at " << zoom;
            for (const int position : positions) {
                EXPECT_GE(position, 0) << origin << " at " << zoom;
                EXPECT_LT(position, std::min(zoomed, 400)) << origin << " at " << zoom;
            }
        }
    }
}

// The box the object drawing draws is the box the view finds close boxes
// in, for every type, zoom and scroll position.
TEST(ViewInfoBox, RectangleMatchesTheDrawnBox) {
    QImage canvas(400, 300, QImage::Format_RGB32);
    const ViewMapping mappings[] = {{100, 0, 0}, {250, 40, 70}, {37.5, -12, 5}, {2000, 9000, 4000}};
    for (ToolType type = tool::FirstMeasuring; type <= tool::LastMeasuring; ++type) {
        MeasureObject object;
        object.toolType = type;
        object.points = {QPointF(30.4, 40.6), QPointF(90.5, 20.5), QPointF(60, 80)};
        object.infoBoxVisible = true;
        object.infoBoxText = QStringLiteral("Length = 12.5 px\nAngle = 30.0");
        object.infoAnchorX = 44.5;
        object.infoAnchorY = 61.25;
        InfoBoxSize(object);
        ASSERT_GT(object.infoTextSize.right(), 0);
        for (const ViewMapping& mapping : mappings) {
            QPainter painter(&canvas);
            const QRect drawn = DrawInfoBox(painter, object, DrawMode::Screen, QPointF(), mapping,
                                            ScreenDrawResources());
            const auto computed = InfoBoxClientRect(object, mapping);
            ASSERT_TRUE(computed) << type;
            EXPECT_EQ(*computed, drawn) << type << " at " << mapping.zoomPercent;
        }
    }
    // A Length drawn from right to left: the box sits at the midpoint, 2
    // pixels right of it, however the line was drawn.
    MeasureObject leftward;
    leftward.toolType = tool::Length;
    leftward.points = {QPointF(200, 50), QPointF(100, 50)};
    leftward.infoBoxText = QStringLiteral("Length = 100 px");
    UpdateInfoAnchor(leftward);
    InfoBoxSize(leftward);
    EXPECT_EQ(InfoBoxClientRect(leftward, ViewMapping{100, 0, 0})->topLeft(), QPoint(152, 50));
    EXPECT_EQ(InfoBoxClientRect(leftward, ViewMapping{200, 30, 10})->topLeft(),
              QPoint(300 - 30 + 2, 100 - 10));

    MeasureObject silent;
    silent.toolType = tool::Length;
    silent.points = {QPointF(1, 1), QPointF(5, 5)};
    EXPECT_FALSE(InfoBoxClientRect(silent, ViewMapping{}));
}

TEST(ViewInfoBox, CloseBoxIsTheSquareAtTheTopRight) {
    // A box from (10, 20) to (110, 60) with an 8-pixel close box: the square
    // spans x 102..110 and y 20..28, and only points strictly inside count.
    const QRect box(QPoint(10, 20), QPoint(110, 60));
    const struct {
        QPoint point;
        bool inside;
    } cases[] = {
        {{103, 21}, true},  {{109, 27}, true},  {{106, 24}, true},  {{102, 24}, false},
        {{110, 24}, false}, {{106, 20}, false}, {{106, 28}, false}, {{50, 40}, false},
        {{111, 21}, false}, {{106, 19}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InsideCloseBox(box, c.point, 8), c.inside) << c.point.x() << "," << c.point.y();
}

// Painting skips whatever the grid calls covered, so it must never call a
// pixel covered that no rectangle covers; and rectangles on cell boundaries
// must be recognised, or nothing would ever be skipped.
TEST(ViewCoverage, NeverHidesAnUncoveredPixel) {
    std::mt19937 random(17);
    std::uniform_int_distribution<int> position(-40, 260), extent(0, 90), cellOf(1, 9);
    for (int round = 0; round < 200; ++round) {
        const QRect area(position(random) / 4, position(random) / 4, 120 + extent(random),
                         80 + extent(random));
        CoverageGrid grid(area, cellOf(random));
        std::vector<QRect> covers;
        for (int i = 0; i < 12; ++i) {
            const QRect cover(position(random), position(random), extent(random), extent(random));
            covers.push_back(cover);
            grid.cover(cover);
        }
        for (int query = 0; query < 60; ++query) {
            const QRect probe(position(random), position(random), 1 + extent(random) / 3,
                              1 + extent(random) / 3);
            // Whatever lies outside the uncovered bounds must be covered.
            const QRect bounds = grid.uncoveredBounds(probe);
            EXPECT_EQ(bounds.isEmpty(), grid.covered(probe));
            EXPECT_TRUE(bounds.isEmpty() || probe.intersected(area).contains(bounds));
            const QRect visible = probe.intersected(area);
            for (int y = visible.top(); y <= visible.bottom(); ++y)
                for (int x = visible.left(); x <= visible.right(); ++x) {
                    if (bounds.contains(x, y))
                        continue;
                    bool underACover = false;
                    for (const QRect& cover : covers)
                        underACover = underACover || cover.contains(x, y);
                    ASSERT_TRUE(underACover) << "round " << round << " pixel " << x << "," << y;
                }
        }
    }

    CoverageGrid grid(QRect(0, 0, 100, 50), 4);
    EXPECT_FALSE(grid.covered(QRect(8, 8, 10, 10)));
    grid.cover(QRect(8, 8, 16, 12));
    EXPECT_TRUE(grid.covered(QRect(8, 8, 16, 12)));
    EXPECT_TRUE(grid.covered(QRect(10, 9, 3, 3)));
    EXPECT_FALSE(grid.covered(QRect(8, 8, 17, 12)));
    EXPECT_EQ(grid.uncoveredBounds(QRect(8, 8, 17, 12)), QRect(24, 8, 1, 12))
        << "only the column past the cover shows";
    EXPECT_TRUE(grid.covered(QRect(200, 200, 5, 5))) << "outside the area nothing shows";
    // A rectangle reaching past the area's edge covers the cut-off last cells.
    grid.cover(QRect(90, 40, 30, 30));
    EXPECT_TRUE(grid.covered(QRect(97, 48, 3, 2)));
}

} // namespace
