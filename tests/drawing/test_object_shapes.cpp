// The shape of every object type, drawn at two zooms: the pixels on the
// shape take the object's colour (or the colour of a handle), pixels beside
// it keep the background.
#include "drawing_test_support.h"

#include "measure/object_drawing.h"

#include <QPainter>

#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace drawing_test;

namespace {

// Colour is the object's colour and Untouched the background; White and Red are handle colours the
// drawing uses.
enum class Expect { Colour, Untouched, White, Red };

// A pixel to look at: an image point mapped to the client, then moved by a
// few client pixels (handles and marks keep their size at every zoom).
struct Probe {
    // Image coordinates, mapped through the case's zoom.
    QPointF image;
    // Client pixels added after mapping, so a probe keeps the same distance from a handle or mark
    // at both zooms.
    QPoint delta;
    Expect expect;
};

// One drawing to check. selected and centerFound are copied onto the object, and role is passed to
// DrawObject.
struct ShapeCase {
    std::string name;
    ToolType type;
    std::vector<QPointF> points;
    std::optional<QPointF> aux;
    std::vector<Probe> probes;
    bool selected = false;
    bool centerFound = false;
    ObjectRole role = ObjectRole::Listed;
};

// Shorthands for probes: On expects the object's colour, Off the background, and Is any chosen
// Expect.
Probe On(double x, double y, QPoint delta = {}) {
    return {QPointF(x, y), delta, Expect::Colour};
}
Probe Off(double x, double y, QPoint delta = {}) {
    return {QPointF(x, y), delta, Expect::Untouched};
}
Probe Is(Expect expect, double x, double y, QPoint delta = {}) {
    return {QPointF(x, y), delta, expect};
}

// The return after the switch covers values outside the enumerators.
QColor Expected(Expect expect) {
    switch (expect) {
    case Expect::Colour:
        return ObjectColour;
    case Expect::Untouched:
        return Background;
    case Expect::White:
        return QColor(255, 255, 255);
    case Expect::Red:
        return QColor(255, 0, 0);
    }
    return {};
}

// Each case is drawn at zooms 100 and 200 with no scroll or offset; at zoom 200, image point (30,
// 10) is probed at client (60, 20) plus its delta.
std::vector<ShapeCase> Cases() {
    // Corners shared by the Rectangle, Barcode and CropRectangle cases.
    const std::vector<QPointF> rectangle{{10, 10}, {50, 10}, {50, 40}, {10, 40}};
    // Client deltas pin the size of fixed marks: the Middle mark is coloured 3 pixels away but not
    // at 2 or 5, a Marker1 cross reaches (2, 2) but not (1, 0) or (3, 3), and crop handles reach 3
    // but not 4. The circle (50, 30), (30, 30) is centred on its second point with radius 20, and
    // the segment between the points is drawn too. A two-point Rectangle gives opposite corners
    // and yields the same four sides as the four-point one.
    return {
        {"Unit", tool::Unit, {{10, 10}, {50, 10}}, {}, {On(30, 10), On(11, 10), Off(30, 12)}},
        {"Length", tool::Length, {{50, 10}, {10, 10}}, {}, {On(30, 10), Off(30, 8), Off(5, 10)}},
        {"MiddleMarksTheMidpoint",
         tool::Middle,
         {{10, 40}, {50, 40}},
         {},
         {On(20, 40), On(30, 40, {0, -3}), On(30, 40, {3, 0}), Off(30, 40, {0, -2}),
          Off(30, 40, {0, -5})}},
        {"AngleHasTwoArms",
         tool::Angle,
         {{10, 60}, {30, 40}, {50, 60}},
         {},
         {On(20, 50), On(40, 50), Off(30, 50), Off(30, 60)}},
        {"PerpendicularRunsFromTheFoot",
         tool::Perpendicular,
         {{10, 10}, {50, 10}, {30, 40}},
         QPointF(30, 10),
         {On(20, 10), On(30, 20), On(30, 25, {2, 0}), Off(30, 25, {1, 0}), Off(40, 25)}},
        {"PathStaysOpen",
         tool::Path,
         {{10, 10}, {40, 10}, {40, 40}},
         {},
         {On(25, 10), On(40, 25), Off(25, 25), Off(20, 20)}},
        {"AreaIsClosedWithItsCentroid",
         tool::Area,
         {{10, 10}, {40, 10}, {40, 40}},
         QPointF(30, 20),
         {On(25, 10), On(40, 25), On(25, 25), On(30, 20, {0, -3}), Off(30, 20), Off(20, 30)}},
        {"CenterMarksTheFittedCenter",
         tool::Center,
         {{10, 30}, {30, 10}, {50, 30}},
         QPointF(30, 30),
         {On(20, 20), On(40, 20), On(30, 30, {3, 0}), Off(30, 30), Off(30, 40)},
         false,
         true},
        {"CircleAroundItsSecondPoint",
         tool::Circle,
         {{50, 30}, {30, 30}},
         {},
         {On(30, 10), On(10, 30), On(30, 50), On(40, 30), On(30, 30, {0, -3}),
          Off(30, 30, {0, -10}), Off(30, 30, {0, -2}), Off(30, 5)}},
        {"RectangleFromItsCorners",
         tool::Rectangle,
         rectangle,
         {},
         {On(30, 10), On(50, 25), On(30, 40), On(10, 25), Off(30, 25), Off(30, 12)}},
        {"RectangleStillBeingDrawn",
         tool::Rectangle,
         {{10, 10}, {50, 40}},
         {},
         {On(30, 10), On(50, 25), On(30, 40), On(10, 25), Off(30, 25), Off(10, 10, {-2, -2})}},
        {"BarcodeRegion", tool::Barcode, rectangle, {}, {On(30, 10), On(10, 25), Off(30, 25)}},
        {"Marker1IsACross",
         tool::Marker1,
         {{30, 30}},
         {},
         {On(30, 30), On(30, 30, {2, 2}), On(30, 30, {-2, 2}), Off(30, 30, {1, 0}),
          Off(30, 30, {3, 3})}},
        {"Marker2IsARedDot",
         tool::Marker2,
         {{30, 30}},
         {},
         {Is(Expect::Red, 30, 30), Is(Expect::Red, 30, 30, {1, 1}), On(30, 30, {0, -3}),
          On(30, 30, {3, 0}), Off(30, 30, {0, -4})}},
        {"SelectedMarkerShowsAWhiteHandle",
         tool::Marker2,
         {{30, 30}},
         {},
         {Is(Expect::White, 30, 30), On(30, 30, {0, -2}), Off(30, 30, {0, -3})},
         true},
        {"EllipseWithItsMinorSemiAxis",
         tool::Ellipse,
         {{10, 30}, {50, 30}, {30, 20}},
         QPointF(30, 30),
         {On(10, 30), On(50, 30), On(30, 25), On(20, 30), Off(40, 25), Off(30, 35)}},
        {"ArcThroughItsMiddlePoint",
         tool::Arc,
         {{10, 30}, {30, 10}, {50, 30}},
         {},
         {On(30, 10), On(10, 30), On(50, 30), Off(30, 50), Off(20, 20), Off(40, 20)}},
        {"ArcTheOtherWayRound",
         tool::Arc,
         {{10, 30}, {30, 50}, {50, 30}},
         {},
         {On(30, 50), Off(30, 10)}},
        {"CropRectangleHasSquareHandles",
         tool::CropRectangle,
         rectangle,
         {},
         {On(30, 10), On(10, 10, {3, 3}), On(10, 10, {-3, -3}), On(50, 40, {-3, 3}),
          Off(10, 10, {4, 4}), Off(30, 25)}},
        {"StraightenLine",
         tool::StraightenLine,
         {{10, 50}, {50, 10}},
         {},
         {On(30, 30), Off(30, 35)}},
        {"SelectedHandlesAreWhite",
         tool::Length,
         {{10, 20}, {50, 20}},
         {},
         {Is(Expect::White, 10, 20, {0, -1}), On(10, 20, {0, -2}), On(30, 20),
          Off(10, 20, {0, -3})},
         true},
        {"PointsUnderConstructionAreCrosses",
         tool::Path,
         {{10, 20}, {50, 20}},
         {},
         {On(10, 20, {-2, -2}), On(50, 20, {2, 2}), On(50, 20, {2, -2}), Off(50, 20, {0, -2})},
         false,
         false,
         ObjectRole::UnderConstruction},
    };
}

// Adds a (case, zoom) parameter to the fixture's per-test reset.
class ObjectShape : public DrawingFixture,
                    public testing::WithParamInterface<std::tuple<ShapeCase, double>> {};

TEST_P(ObjectShape, ColoursItsPixelsAndNothingBeside) {
    const auto& [c, zoom] = GetParam();
    MeasureObject object = MakeObject(c.type, c.points, c.aux);
    object.selected = c.selected;
    object.centerFound = c.centerFound;
    const ViewMapping mapping{zoom, 0, 0};
    QImage image = Canvas(160, 160);
    {
        QPainter painter(&image);
        // The role goes after the explicit ScreenDrawResources argument.
        DrawObject(painter, object, DrawMode::Screen, QPointF(), mapping, ScreenDrawResources(),
                   c.role);
    }
    for (const Probe& probe : c.probes) {
        const QPoint at = mapping.toClient(probe.image) + probe.delta;
        // Comparing Describe strings makes a failure print the three channels.
        EXPECT_EQ(Describe(PixelAt(image, at)), Describe(Expected(probe.expect)))
            << "at client (" << at.x() << ", " << at.y() << ")";
    }
    // The zoom is written as an integer, so a name comes out like shape-Unit-200.png.
    SaveScreenshot(image, QString::fromStdString("shape-" + c.name + "-" +
                                                 std::to_string(static_cast<int>(zoom)) + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Types, ObjectShape,
                         testing::Combine(testing::ValuesIn(Cases()),
                                          testing::Values(100.0, 200.0)),
                         [](const auto& info) {
                             // gtest names must be unique and made only of letters, digits and
                             // underscores, so case names must stay unique and free of spaces;
                             // this gives names such as Unit_zoom100.
                             return std::get<0>(info.param).name + "_zoom" +
                                    std::to_string(static_cast<int>(std::get<1>(info.param)));
                         });

TEST_F(DrawingFixture, ScrollAndOffsetMoveTheDrawing) {
    const MeasureObject length = MakeObject(tool::Length, {{40, 30}, {80, 30}});
    QImage image = Canvas(100, 100);
    {
        QPainter painter(&image);
        // Image x 40..80 at zoom 100 minus scroll 30, plus offset 5: client 15..55.
        DrawObject(painter, length, DrawMode::Screen, QPointF(5, -10), ViewMapping{100.0, 30, 0});
    }
    // Both ends 15 and 55 are coloured at y 30 - 10 = 20.
    EXPECT_EQ(PixelAt(image, QPoint(15, 20)), ObjectColour);
    EXPECT_EQ(PixelAt(image, QPoint(55, 20)), ObjectColour);
    EXPECT_EQ(PixelAt(image, QPoint(60, 20)), Background);
    // (30, 30) is where the line would be without the offset.
    EXPECT_EQ(PixelAt(image, QPoint(30, 30)), Background);
}

TEST_F(DrawingFixture, ClientPositionsRoundHalfAwayFromZero) {
    const ViewMapping mapping{150.0, 0, 1};
    EXPECT_EQ(mapping.toClient(QPointF(1, 1)), QPoint(2, 1)); // 1.5 -> 2, 0.5 -> 1
    // -1.5 rounds to -2 and 0 - 1 gives -1, so negative positions mirror positive ones.
    EXPECT_EQ(mapping.toClient(QPointF(-1, 0)), QPoint(-2, -1));
}

// (30, 20) and (20, 30) lie halfway between the centre (30, 30) and the edge of the radius-20
// circle, so they are coloured only when the quadrant lines are drawn.
TEST_F(DrawingFixture, CircleQuadrantsFollowTheSetting) {
    const MeasureObject circle = MakeObject(tool::Circle, {{50, 30}, {30, 30}});
    for (bool quadrants : {false, true}) {
        TheSettings().showCircleQuadrants = quadrants;
        QImage image = Canvas(80, 80);
        {
            QPainter painter(&image);
            DrawObject(painter, circle, DrawMode::Screen, QPointF(), ViewMapping{});
        }
        const QColor expected = quadrants ? ObjectColour : Background;
        EXPECT_EQ(PixelAt(image, QPoint(30, 20)), expected) << "quadrants " << quadrants;
        EXPECT_EQ(PixelAt(image, QPoint(20, 30)), expected) << "quadrants " << quadrants;
    }
}

// (30, 17) is 3 pixels above the centroid (30, 20), on the same mark as in the shape case. With
// the setting off, the screen omits it while print draws it, and the closing edge appears in both
// modes.
TEST_F(DrawingFixture, AreaCentroidFollowsTheSettingOnScreenButAlwaysPrints) {
    const MeasureObject area =
        MakeObject(tool::Area, {{10, 10}, {40, 10}, {40, 40}}, QPointF(30, 20));
    TheSettings().showAreaCentroid = false;
    for (DrawMode mode : {DrawMode::Screen, DrawMode::Print}) {
        QImage image = Canvas(60, 60);
        {
            QPainter painter(&image);
            DrawObject(painter, area, mode, QPointF(), ViewMapping{}, ScreenDrawResources());
        }
        const QColor expected = mode == DrawMode::Print ? ObjectColour : Background;
        EXPECT_EQ(PixelAt(image, QPoint(30, 17)), expected);
        EXPECT_EQ(PixelAt(image, QPoint(25, 25)), ObjectColour) << "closing edge";
    }
}

// With NoCentroid in both aux coordinates, even print, which otherwise draws the mark, draws only
// the polygon, yet the image must still change.
TEST_F(DrawingFixture, AreaWithoutCentroidDrawsNoMark) {
    const MeasureObject area =
        MakeObject(tool::Area, {{10, 10}, {40, 10}, {40, 40}}, QPointF(NoCentroid, NoCentroid));
    QImage image = Canvas(60, 60);
    const QImage before = image;
    {
        QPainter painter(&image);
        DrawObject(painter, area, DrawMode::Print, QPointF(), ViewMapping{}, ScreenDrawResources());
    }
    EXPECT_EQ(PixelAt(image, QPoint(25, 10)), ObjectColour);
    EXPECT_NE(image, before);
}

// Neither object may draw anything, not even its visible info box; the whole image is compared,
// and both calls must return a null rect.
TEST_F(DrawingFixture, NothingForDeletedObjectsOrObjectsWithoutPoints) {
    MeasureObject deleted = MakeObject(tool::Length, {{10, 10}, {50, 10}});
    deleted.deleted = true;
    deleted.infoBoxVisible = true;
    deleted.infoBoxText = QStringLiteral("Length: 40");
    MeasureObject empty = MakeObject(tool::Area, {});
    empty.infoBoxVisible = true;
    empty.infoBoxText = QStringLiteral("Area: 0");
    QImage image = Canvas(60, 60);
    const QImage before = image;
    {
        QPainter painter(&image);
        EXPECT_TRUE(
            DrawObject(painter, deleted, DrawMode::Screen, QPointF(), ViewMapping{}).isNull());
        EXPECT_TRUE(
            DrawObject(painter, empty, DrawMode::Screen, QPointF(), ViewMapping{}).isNull());
    }
    EXPECT_EQ(image, before);
}

// (30, 30) and (20, 30) lie on the major axis through y 30. The count over rows 31..59 must stay
// zero.
TEST_F(DrawingFixture, EllipseThatCannotBeBuiltDrawsOnlyItsSegments) {
    // P2 outside every ellipse with this major axis.
    const MeasureObject ellipse =
        MakeObject(tool::Ellipse, {{10, 30}, {50, 30}, {30, -100}}, QPointF(30, 30));
    QImage image = Canvas(60, 60);
    {
        QPainter painter(&image);
        DrawObject(painter, ellipse, DrawMode::Screen, QPointF(), ViewMapping{});
    }
    EXPECT_EQ(PixelAt(image, QPoint(30, 30)), ObjectColour);
    EXPECT_EQ(PixelAt(image, QPoint(20, 30)), ObjectColour);
    int coloured = 0;
    for (int y = 31; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            coloured += PixelAt(image, QPoint(x, y)) == ObjectColour;
    EXPECT_EQ(coloured, 0) << "no outline below the axis";
}

// Red is the low byte: 0x00FF8001 gives red 1, green 0x80 = 128 and blue 0xFF = 255.
TEST_F(DrawingFixture, ColorRefKeepsRedInTheLowByte) {
    EXPECT_EQ(ColorFromColorRef(0x00FF8001), QColor(1, 128, 255));
    EXPECT_EQ(ColorFromColorRef(MakeColorRef(230, 120, 40)), ObjectColour);
}

// Huge coordinates (from a damaged file or a script) must neither crash nor
// hang the paint engine.
TEST_F(DrawingFixture, ExtremeCoordinatesDrawWithoutFailing) {
    // Squaring 1e300 overflows double to infinity, so radii and areas computed from these points
    // are not finite; a NaN Length is included too.
    const double big = 1e300;
    std::vector<MeasureObject> objects{
        MakeObject(tool::Circle, {{0, 0}, {big, big}}),
        MakeObject(tool::Circle, {{-big, 0}, {big, 0}}),
        MakeObject(tool::Arc, {{-big, 0}, {0, big}, {big, 0}}),
        MakeObject(tool::Ellipse, {{-big, 0}, {big, 0}, {0, 1e6}}, QPointF(0, 0)),
        MakeObject(tool::Area, {{0, 0}, {big, 0}, {big, big}}, QPointF(big / 2, big / 3)),
        MakeObject(tool::Length, {{std::nan(""), 0}, {50, std::nan("")}}),
        MakeObject(tool::Circle, {{0, 0}, {3e6, 0}}),
        // Just inside the largest radius that is drawn.
        MakeObject(tool::Circle, {{4.19e6 / 2000 * 100, 30}, {0, 30}}),
        MakeObject(tool::Arc, {{-2e5, 0}, {0, 2e5}, {2e5, 0}}),
    };
    QImage image = Canvas(64, 64);
    QPainter painter(&image);
    // Every object also gets a visible info box anchored at x = big with a width of INT_MAX, so
    // the box code meets the same extremes.
    for (MeasureObject& object : objects) {
        object.infoBoxVisible = true;
        object.infoBoxText = QStringLiteral("x");
        object.infoAnchorX = big;
        object.infoTextSize = QRect(QPoint(0, 0), QPoint(std::numeric_limits<int>::max(), 20));
        DrawObject(painter, object, DrawMode::Screen, QPointF(), ViewMapping{2000.0, 0, 0});
        // Whatever the coordinates, the screen box computed at zoom 2000 must still be a valid
        // rect.
        EXPECT_TRUE(ObjectScreenBox(object, ViewMapping{2000.0, 0, 0}).isValid());
    }
}

} // namespace
