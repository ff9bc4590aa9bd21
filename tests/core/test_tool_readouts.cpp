/*
 * Checks the text that measuring tools show in their four readout parts, both while a shape is
 * being drawn (DrawingReadouts, given the tool, the points placed so far, the start of the band
 * and the pointer) and for a finished object (ObjectReadouts). Both parameterised suites use one
 * calibration of 2 pixels per millimetre and compare whole Readouts values, so an empty part must
 * match an empty string. A separate test checks that numbers follow the locale's decimal
 * separator. A document-fixture test checks the status texts that SelectionStatusTexts builds from
 * whichever objects are selected.
 */
#include "measure/tool_readouts.h"

#include "document_fixture.h"
#include "support/environment_locale.h"

#include <ostream>
#include <string>
#include <vector>

// Found by argument-dependent lookup, so beside Readouts.
void PrintTo(const Readouts& readouts, std::ostream* out) {
    // Each part is quoted and followed by a space, so a failing comparison shows an empty part as
    // "" rather than as nothing.
    for (const QString& part : readouts.parts)
        *out << '"' << part.toStdString() << "\" ";
}

namespace {

// 2 pixels per millimetre.
Calibration Millimetres() {
    Calibration calibration;
    // At 2 pixels to the unit, a 50-pixel line reads 25 mm in the Unit cases.
    calibration.pixelsPerUnit = 2;
    calibration.unitValue = 10;
    calibration.unitName = QStringLiteral("millimeter (mm)");
    // The abbreviation carries its own leading space, and readouts append it straight after the
    // number, giving "25.000 mm".
    calibration.unitAbbreviation = QStringLiteral(" mm");
    return calibration;
}

// The four texts become parts 3 to 6 in order; the locale and selection tests read the first as
// part(3) and the second as part(4).
Readouts Expect(const char* part3, const char* part4, const char* part5, const char* part6) {
    return Readouts{{QString::fromUtf8(part3), QString::fromUtf8(part4), QString::fromUtf8(part5),
                     QString::fromUtf8(part6)}};
}

// One drawing in progress. Each case needs at least one point, since the test anchors the band at
// points.back().
struct DrawingCase {
    const char* name;
    ToolType tool;
    std::vector<QPointF> points; // placed so far; the band starts at the last
    // Where the band ends. It is passed separately from the points, not appended to them.
    QPointF pointer;
    Readouts expected;
};

void PrintTo(const DrawingCase& c, std::ostream* out) {
    *out << c.name;
}

class DrawingReadoutsTest : public testing::TestWithParam<DrawingCase> {};

// Path and Area totals add the placed sides to the band: 10 + 4 px = 7 mm and 8 + 6 px = 7 mm,
// with the area's 10-pixel closing side left out.
TEST_P(DrawingReadoutsTest, ShowsTheBandInCalibratedUnits) {
    const DrawingCase& c = GetParam();
    // Wherever angles are expected, the primed angle is the plain one less 90 degrees, e.g. 126.87
    // and 36.87. Unit cases instead show dx and dy in pixels with screen y growing downwards, so
    // (0,0) to (30,40) gives dy 40.
    EXPECT_EQ(DrawingReadouts(c.tool, c.points, c.points.back(), c.pointer, Millimetres()),
              c.expected);
}

// Angles by hand, from the band's lower end on screen: straight up is 90
// degrees; (-3, -4) is 180 - atan(4/3) = 126.87; (6, -8) atan(8/6) = 53.13;
// (-10, -10) 135; (-8, -6) 180 - atan(6/8) = 143.13. The ellipse's foot on
// the axis x + y = 20 is (10, 10).
INSTANTIATE_TEST_SUITE_P(
    Tools, DrawingReadoutsTest,
    testing::Values(
        DrawingCase{
            "UnitInPixelsAndUnits",
            tool::Unit,
            {{0, 0}},
            {30, 40},
            Expect("Length: 50.000 px", "Length: 25.000 mm", "dx: 30.000 px", "dy: 40.000 px")},
        DrawingCase{
            "UnitDeltasKeepTheirSign",
            tool::Unit,
            {{30, 40}},
            {0, 0},
            Expect("Length: 50.000 px", "Length: 25.000 mm", "dx: -30.000 px", "dy: -40.000 px")},
        DrawingCase{"LengthWithItsDirection",
                    tool::Length,
                    {{10, 10}},
                    {20, 10},
                    Expect("Length: 5.000 mm", "", "Angle: 0.00°", "Angle': -90.00°")},
        DrawingCase{"StraightenLineLikeALength",
                    tool::StraightenLine,
                    {{13, 14}},
                    {10, 10},
                    Expect("Length: 2.500 mm", "", "Angle: 126.87°", "Angle': 36.87°")},
        DrawingCase{"AngleOfTheFirstArmIsItsDirection",
                    tool::Angle,
                    {{0, 10}},
                    {0, 0},
                    Expect("Length: 5.000 mm", "", "Angle: 90.00°", "Angle': 0.00°")},
        DrawingCase{"AngleAtTheVertex",
                    tool::Angle,
                    {{10, 0}, {0, 0}},
                    {0, 10},
                    Expect("Length: 5.000 mm", "", "Angle: 90.00°", "Angle': 0.00°")},
        DrawingCase{"ObtuseAngleAtTheVertex",
                    tool::Angle,
                    {{10, 0}, {0, 0}},
                    {-10, 0},
                    Expect("Length: 5.000 mm", "", "Angle: 180.00°", "Angle': 90.00°")},
        DrawingCase{"CenterUsesTheFirstTwoPointsForItsAngle",
                    tool::Center,
                    {{10, 0}, {0, 0}, {0, 20}},
                    {0, 26},
                    Expect("Length: 3.000 mm", "", "Angle: 90.00°", "Angle': 0.00°")},
        DrawingCase{"PerpendicularFromItsFoot",
                    tool::Perpendicular,
                    {{0, 0}, {20, 0}},
                    {5, 8},
                    Expect("Distance: 4.000 mm", "", "Angle: 90.00°", "Angle': 0.00°")},
        DrawingCase{"EllipseFromItsFoot",
                    tool::Ellipse,
                    {{0, 20}, {20, 0}},
                    {20, 20},
                    Expect("Distance: 7.071 mm", "", "Angle: 135.00°", "Angle': 45.00°")},
        DrawingCase{
            "MiddleAndItsHalf",
            tool::Middle,
            {{0, 0}},
            {0, -6},
            Expect("Length: 3.000 mm", "Length/2: 1.500 mm", "Angle: 90.00°", "Angle': 0.00°")},
        DrawingCase{
            "PathWithItsTotal",
            tool::Path,
            {{0, 0}, {6, 8}},
            {6, 12},
            Expect("Length: 2.000 mm", "Total length: 7.000 mm", "Angle: 90.00°", "Angle': 0.00°")},
        DrawingCase{
            "AreaTotalLeavesOutTheClosingSide",
            tool::Area,
            {{0, 0}, {8, 0}},
            {8, 6},
            Expect("Length: 3.000 mm", "Total length: 7.000 mm", "Angle: 90.00°", "Angle': 0.00°")},
        DrawingCase{"CircleRadius",
                    tool::Circle,
                    {{10, 10}},
                    {13, 14},
                    Expect("Radius: 2.500 mm", "", "Angle: 126.87°", "Angle': 36.87°")},
        DrawingCase{
            "RectangleSides",
            tool::Rectangle,
            {{10, 10}},
            {4, 18},
            Expect("Width: 3.000 mm", "Height: 4.000 mm", "Angle: 53.13°", "Angle': -36.87°")},
        DrawingCase{
            "MarkersShowNothing", tool::Marker1, {{10, 10}}, {4, 18}, Expect("", "", "", "")}),
    [](const testing::TestParamInfo<DrawingCase>& info) { return std::string(info.param.name); });

// A finished object. Its fixed measures are written into the measures slots, and cases that do not
// use one pass MissingValue.
struct ObjectCase {
    const char* name;
    ToolType type;
    std::vector<QPointF> points;
    double perimeter; // the Perimeter measure, for an Area
    double radius;    // the Radius and Length measures, for an Arc
    // The Length part prints this stored value: the arc through (0,10), (10,0), (20,10) has a
    // 10-pixel radius, yet the case expects the stored 7.854.
    double arcLength;
    Readouts expected;
};

void PrintTo(const ObjectCase& c, std::ostream* out) {
    *out << c.name;
}

class ObjectReadoutsTest : public testing::TestWithParam<ObjectCase> {};

TEST_P(ObjectReadoutsTest, ShowsTheObjectAsIfItsLastPointWerePlaced) {
    const ObjectCase& c = GetParam();
    MeasureObject object;
    object.toolType = c.type;
    object.points = c.points;
    object.measures[slot::Perimeter] = c.perimeter;
    object.measures[slot::Radius] = c.radius;
    object.measures[slot::Length] = c.arcLength;
    // Perpendicular keeps its foot in auxX and auxY. With a base along y = 0, the pointer's x and
    // the first point's y give the foot (5, 0), so the distance is 8 px, 4 mm.
    if (c.type == tool::Perpendicular) {
        object.auxX = c.points[2].x();
        object.auxY = c.points[0].y();
    }
    // The band is taken to end at the last point, so the Length case (0,0)-(6,8) reads 10 px = 5
    // mm, at 126.87 degrees from its lower end (6,8).
    EXPECT_EQ(ObjectReadouts(object, Millimetres()), c.expected);
}

// Area's band is its last side, (10,10) to (0,10): 5 mm pointing left at 180 degrees. Rectangle
// measures 8 by 6 px from corners (0,0) and (8,6). Arc and Marker leave the angle parts empty.
INSTANTIATE_TEST_SUITE_P(
    Objects, ObjectReadoutsTest,
    testing::Values(ObjectCase{"Length",
                               tool::Length,
                               {{0, 0}, {6, 8}},
                               MissingValue,
                               MissingValue,
                               MissingValue,
                               Expect("Length: 5.000 mm", "", "Angle: 126.87°", "Angle': 36.87°")},
                    ObjectCase{"UnitLine",
                               tool::Unit,
                               {{0, 0}, {0, 20}},
                               MissingValue,
                               MissingValue,
                               MissingValue,
                               Expect("Length: 20.000 px", "Length: 10.000 mm", "dx: 0.000 px",
                                      "dy: 20.000 px")},
                    ObjectCase{"AngleShowsItsSecondArm",
                               tool::Angle,
                               {{10, 0}, {0, 0}, {0, 10}},
                               MissingValue,
                               MissingValue,
                               MissingValue,
                               Expect("Length: 5.000 mm", "", "Angle: 90.00°", "Angle': 0.00°")},
                    ObjectCase{"PerpendicularShowsTheDistanceFromItsFoot",
                               tool::Perpendicular,
                               {{0, 0}, {20, 0}, {5, 8}},
                               MissingValue,
                               MissingValue,
                               MissingValue,
                               Expect("Distance: 4.000 mm", "", "Angle: 90.00°", "Angle': 0.00°")},
                    ObjectCase{"PathShowsItsTotal",
                               tool::Path,
                               {{0, 0}, {6, 8}, {6, 12}},
                               MissingValue,
                               MissingValue,
                               MissingValue,
                               Expect("Length: 2.000 mm", "Total length: 7.000 mm", "Angle: 90.00°",
                                      "Angle': 0.00°")},
                    ObjectCase{"AreaShowsItsPerimeter",
                               tool::Area,
                               {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
                               20,
                               MissingValue,
                               MissingValue,
                               Expect("Length: 5.000 mm", "Perimeter: 20.000 mm", "Angle: 180.00°",
                                      "Angle': 90.00°")},
                    ObjectCase{"CircleShowsItsRadius",
                               tool::Circle,
                               {{16, 0}, {10, 8}},
                               MissingValue,
                               MissingValue,
                               MissingValue,
                               Expect("Radius: 5.000 mm", "", "Angle: 53.13°", "Angle': -36.87°")},
                    ObjectCase{"RectangleFromOppositeCorners",
                               tool::Rectangle,
                               {{0, 0}, {8, 0}, {8, 6}, {0, 6}},
                               MissingValue,
                               MissingValue,
                               MissingValue,
                               Expect("Width: 4.000 mm", "Height: 3.000 mm", "Angle: 143.13°",
                                      "Angle': 53.13°")},
                    ObjectCase{"ArcShowsItsRadiusAndLength",
                               tool::Arc,
                               {{0, 10}, {10, 0}, {20, 10}},
                               MissingValue,
                               5,
                               7.854,
                               Expect("Radius: 5.000 mm", "Length: 7.854 mm", "", "")},
                    ObjectCase{"MarkerShowsNothing",
                               tool::Marker2,
                               {{3, 4}},
                               MissingValue,
                               MissingValue,
                               MissingValue,
                               Expect("", "", "", "")}),
    [](const testing::TestParamInfo<ObjectCase>& info) { return std::string(info.param.name); });

TEST(ToolReadoutsTest, NumbersCarryTheUsersDecimalSeparator) {
    // Switches the locale for this test's scope. The assertion makes a machine without that locale
    // fail here, before the readout is checked.
    EnvironmentLocale comma("de_DE.UTF-8");
    ASSERT_EQ(GetsDecimal(), u',');
    // The radius from (10,10) to (13,14) is 5 px, which is 2.5 mm, printed with a comma.
    EXPECT_EQ(DrawingReadouts(tool::Circle, std::vector<QPointF>{{10, 10}}, {10, 10}, {13, 14},
                              Millimetres())
                  .part(3),
              QStringLiteral("Radius: 2,500 mm"));
}

using SelectionStatusTest = DocumentTest;

// Readouts in this document come out in px.
TEST_F(SelectionStatusTest, OneSelectedObjectShowsItsReadoutsAndItsShareOfTheImage) {
    OpenImage(10, 10);
    // A 10 by 5 rectangle covers 50 of the image's 100 pixels, hence 50.0%, with a perimeter of 30
    // px.
    MeasureObject* area = Draw(tool::Area, {{0, 0}, {10, 0}, {10, 5}, {0, 5}});
    MeasureObject* line = Draw(tool::Length, {{0, 0}, {3, 4}});

    // With nothing selected, every text is empty.
    const SelectionStatus none = SelectionStatusTexts(document());
    EXPECT_EQ(none.count, QString());
    EXPECT_EQ(none.totalArea, QString());
    EXPECT_EQ(none.readouts, Readouts());

    area->selected = true;
    const SelectionStatus one = SelectionStatusTexts(document());
    EXPECT_EQ(one.count, QStringLiteral("1 object selected"));
    EXPECT_EQ(one.totalArea, QStringLiteral("Total area: 50.000 (50.0%)"));
    EXPECT_EQ(one.readouts.part(4), QStringLiteral("Perimeter: 30.000 px"));

    line->selected = true;
    // Two selections keep the count and the total area but clear the readouts. The line adds no
    // area, so the total stays 50.
    const SelectionStatus two = SelectionStatusTexts(document());
    EXPECT_EQ(two.count, QStringLiteral("2 objects selected"));
    EXPECT_EQ(two.totalArea, QStringLiteral("Total area: 50.000 (50.0%)"));
    EXPECT_EQ(two.readouts, Readouts());

    // With only the line left, its 3-4-5 sides give a length of 5 px.
    area->selected = false;
    EXPECT_EQ(SelectionStatusTexts(document()).readouts.part(3),
              QStringLiteral("Length: 5.000 px"));
}

} // namespace
