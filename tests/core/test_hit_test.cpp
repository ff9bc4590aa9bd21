/*
 * Tests the hit test that maps a client-pixel click through the zoom and scroll of a ViewMapping
 * to image coordinates and reports the object, the point index and the segment index under it, and
 * the select variant that also changes the selection. A parameterised table fixes each shape's
 * tolerances at the pixel where a hit turns into a miss. Further tests set the priority between
 * selected and newer objects, crop mode, deleted objects and extreme coordinates. A second table
 * gives the selection rules for clicks, toggles, context menus and double clicks, and a last test
 * checks what the list and status bar are told.
 */
#include "measure/hit_test.h"

#include "document_fixture.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Zoom 200 % scrolled by (10, 4): image (x, y) is client (2x - 10, 2y - 4).
const ViewMapping Mapping{200.0, 10, 4};

// Puts the new object at the front of the document list, so each later call creates a newer object
// that comes first. A Center object counts as found exactly when an auxiliary point is given.
MeasureObject& List(ToolType type, std::vector<QPointF> points,
                    std::optional<QPointF> aux = std::nullopt) {
    MeasureObject object;
    object.guid = QUuid::createUuid();
    object.toolType = type;
    object.points = std::move(points);
    if (aux) {
        object.auxX = aux->x();
        object.auxY = aux->y();
    }
    if (type == tool::Center)
        object.centerFound = aux.has_value();
    TheDocument().objects.push_front(std::move(object));
    return TheDocument().objects.front();
}

// A point or segment of -1 means that no point or no segment is reported. A hit can still be true
// with both at -1, as for outlines, sides and marks.
struct ShapeCase {
    const char* name;
    ToolType type;
    std::vector<QPointF> points; // image pixels
    std::optional<QPointF> aux;
    QPointF click; // client pixels
    bool hit;
    int point;
    int segment;
};

// Lets googletest print a failing case by its name.
void PrintTo(const ShapeCase& c, std::ostream* out) {
    *out << c.name;
}

class HitShapeTest : public DocumentTest, public testing::WithParamInterface<ShapeCase> {};

// The click is echoed unchanged as location, and imageLocation is the inverse mapping ((x + 10) /
// 2, (y + 4) / 2).
TEST_P(HitShapeTest, FindsThePartUnderTheClick) {
    const ShapeCase& c = GetParam();
    List(c.type, c.points, c.aux);
    const HitResult result = HitTestObjects(c.click, Mapping, false);
    EXPECT_EQ(result.hit(), c.hit);
    EXPECT_EQ(result.point, c.point);
    EXPECT_EQ(result.segment, c.segment);
    EXPECT_EQ(result.location, c.click);
    EXPECT_DOUBLE_EQ(result.imageLocation.x(), (c.click.x() + 10) / 2);
    EXPECT_DOUBLE_EQ(result.imageLocation.y(), (c.click.y() + 4) / 2);
}

const std::vector<QPointF> Horizontal{{10, 10}, {40, 10}};       // client (10,16)-(70,16)
const std::vector<QPointF> Sloped{{0, 0}, {30, 10}};             // client (-10,-4)-(50,16)
const std::vector<QPointF> Corner{{10, 10}, {20, 10}, {20, 30}}; // (10,16) (30,16) (30,56)
const std::vector<QPointF> CircleAt20{{40, 20}, {20, 20}};       // client center (30,36), r 40
const std::vector<QPointF> Box{{10, 10}, {40, 10}, {40, 30}, {10, 30}}; // (10..70, 16..56)
const std::vector<QPointF> Triangle{{10, 10}, {40, 10}, {10, 40}};      // (10,16) (70,16) (10,76)
const std::vector<QPointF> ArcPoints{{10, 20}, {20, 10}, {30, 20}};     // circle (20,20) r 10
const std::vector<QPointF> PerpPoints{{10, 10}, {50, 10}, {30, 30}};    // foot (30,10)
// Axis (10,30)-(50,30) through (30,20): semi-axes 20 and 10 around (30,30);
// on screen 40 and 20 around (50,56), the bottom of the outline at (50,76).
const std::vector<QPointF> EllipsePoints{{10, 30}, {50, 30}, {30, 20}};

// The boundaries in the table: a point is hit up to 2 pixels away on each axis, but at 3 the
// segment is reported; segments and outlines are hit at 2 and missed at 3; rectangle sides are hit
// at 3 and missed at 4, without a segment index, while a barcode's side reports one. An Area's
// closing segment counts, a Path's does not. ArcChord's click (20,26) lies halfway between the
// first two client points (10,36) and (30,16). The perpendicular's segment 2 runs from the third
// point (client (50,56)) to the foot (50,16).
INSTANTIATE_TEST_SUITE_P(
    Shapes, HitShapeTest,
    testing::Values(
        ShapeCase{"PointExactly", tool::Length, Horizontal, {}, {10, 16}, true, 0, -1},
        ShapeCase{"PointJustInside", tool::Length, Horizontal, {}, {12, 18}, true, 0, -1},
        ShapeCase{
            "ThreeFromAPointIsTheSegment", tool::Length, Horizontal, {}, {13, 16}, true, -1, 0},
        ShapeCase{"TwoBesideTheSegment", tool::Length, Horizontal, {}, {40, 18}, true, -1, 0},
        ShapeCase{"ThreeBesideTheSegment", tool::Length, Horizontal, {}, {40, 19}, false, -1, -1},
        ShapeCase{"ThreeBeyondTheEnd", tool::Length, Horizontal, {}, {73, 16}, false, -1, -1},
        // The digital line's pixels near x = 20 lie at y 5 to 7.
        ShapeCase{"DigitalLineWithinTwo", tool::Length, Sloped, {}, {20, 9}, true, -1, 0},
        ShapeCase{"DigitalLineBeyondTwo", tool::Length, Sloped, {}, {20, 10}, false, -1, -1},
        ShapeCase{"DigitalLineAboveWithinTwo", tool::Length, Sloped, {}, {18, 3}, true, -1, 0},
        ShapeCase{"DigitalLineAboveBeyondTwo", tool::Length, Sloped, {}, {18, 2}, false, -1, -1},
        ShapeCase{"SecondSegmentOfAPath", tool::Path, Corner, {}, {31, 40}, true, -1, 1},
        ShapeCase{"CircleCenterPoint", tool::Circle, CircleAt20, {}, {31, 37}, true, 1, -1},
        ShapeCase{"CircleOutline", tool::Circle, CircleAt20, {}, {30, -6}, true, -1, -1},
        ShapeCase{"CircleOutlineMissed", tool::Circle, CircleAt20, {}, {30, -7}, false, -1, -1},
        ShapeCase{"CircleRadiusSegment", tool::Circle, CircleAt20, {}, {50, 37}, true, -1, 0},
        ShapeCase{"RectangleLeftSide", tool::Rectangle, Box, {}, {13, 30}, true, -1, -1},
        ShapeCase{"RectangleLeftSideMissed", tool::Rectangle, Box, {}, {14, 30}, false, -1, -1},
        ShapeCase{"RectangleBottomSide", tool::Rectangle, Box, {}, {40, 59}, true, -1, -1},
        ShapeCase{"RectangleInside", tool::Rectangle, Box, {}, {40, 36}, false, -1, -1},
        ShapeCase{"RectangleOutsideACorner", tool::Rectangle, Box, {}, {7, 16}, false, -1, -1},
        ShapeCase{"RectangleCorner", tool::Rectangle, Box, {}, {71, 57}, true, 2, -1},
        ShapeCase{"BarcodeSide", tool::Barcode, Box, {}, {71, 30}, true, -1, 1},
        ShapeCase{"AreaClosingSegment", tool::Area, Triangle, {}, {11, 40}, true, -1, 2},
        ShapeCase{"AreaCentroid", tool::Area, Triangle, QPointF(20, 20), {31, 37}, true, -1, -1},
        ShapeCase{"PathHasNoClosingSegment", tool::Path, Triangle, {}, {11, 40}, false, -1, -1},
        ShapeCase{"CenterMark", tool::Center, Triangle, QPointF(20, 20), {30, 34}, true, -1, -1},
        ShapeCase{"MarkerReportsNoPoint", tool::Marker1, {{20, 20}}, {}, {31, 37}, true, -1, -1},
        ShapeCase{"ArcCircleInsideNine", tool::Arc, ArcPoints, {}, {30, 73}, true, -1, -1},
        ShapeCase{"ArcCircleBeyondNine", tool::Arc, ArcPoints, {}, {30, 75}, false, -1, -1},
        ShapeCase{"ArcChord", tool::Arc, ArcPoints, {}, {20, 26}, true, -1, 0},
        ShapeCase{"PerpendicularFootSegment",
                  tool::Perpendicular,
                  PerpPoints,
                  QPointF(30, 10),
                  {51, 40},
                  true,
                  -1,
                  2},
        ShapeCase{"EllipseOutline",
                  tool::Ellipse,
                  EllipsePoints,
                  QPointF(30, 30),
                  {50, 78},
                  true,
                  -1,
                  -1},
        ShapeCase{"EllipseOutlineMissed",
                  tool::Ellipse,
                  EllipsePoints,
                  QPointF(30, 30),
                  {50, 79},
                  false,
                  -1,
                  -1}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// Unselected, the newer object at the front of the list wins; once the older one is selected it
// wins, although it lies farther back.
TEST_F(DocumentTest, SelectedObjectsAreHitBeforeNewerOnes) {
    MeasureObject& older = List(tool::Length, Horizontal);
    MeasureObject& newer = List(tool::Length, Horizontal);
    EXPECT_EQ(HitTestObjects({40, 16}, Mapping, false).object, &newer);
    older.selected = true;
    EXPECT_EQ(HitTestObjects({40, 16}, Mapping, false).object, &older);
}

// In crop mode only the crop rectangle can be hit: the click at (40,16) lies on its top side and
// on a newer Length, and the crop rectangle wins.
TEST_F(DocumentTest, CropModeHitsOnlyTheCropRectangle) {
    MeasureObject& crop = List(tool::CropRectangle, Box);
    List(tool::Length, {{20, 10}, {20, 30}}); // client (30,16)-(30,56), inside the box
    List(tool::Length, Horizontal);           // on the crop rectangle's top side

    EXPECT_EQ(HitTestObjects({40, 16}, Mapping, true).object, &crop);
    // The inner vertical line at client x = 30 is ignored in crop mode but hit in normal mode.
    EXPECT_FALSE(HitTestObjects({30, 40}, Mapping, true).hit());
    EXPECT_TRUE(HitTestObjects({30, 40}, Mapping, false).hit());
}

TEST_F(DocumentTest, DeletedObjectsAndFarAwayPointsAreNeverHit) {
    // A deleted object is skipped even when the click lies exactly on it.
    List(tool::Length, Horizontal).deleted = true;
    EXPECT_FALSE(HitTestObjects({40, 16}, Mapping, false).hit());
    // Points far beyond any screen map to the edge of the integer range
    // without hitting anything or taking long.
    List(tool::Path, {{-1e300, 5}, {1e300, 5}, {0, 1e300}});
    EXPECT_FALSE(HitTestObjects({40, 80}, Mapping, false).hit());
}

// --- Selection ------------------------------------------------------------------

struct SelectCase {
    const char* name;
    // Indices 0 to 2 name the lines at client y 16, 36 and 56.
    std::vector<int> selectedBefore; // indices into the three lines
    int target;                      // the line clicked, -1: empty space
    HitPurpose purpose;
    bool toggle;
    std::vector<int> selectedAfter;
    // True when showObjectColor must be called exactly once, with the clicked line's colour.
    bool colorShown;
};

void PrintTo(const SelectCase& c, std::ostream* out) {
    *out << c.name;
}

class HitSelectTest : public DocumentTest, public testing::WithParamInterface<SelectCase> {};

TEST_P(HitSelectTest, ChangesTheSelectionAsAClickShould) {
    const SelectCase& c = GetParam();
    // The image is opened before the lines are added.
    OpenImage();
    // Three horizontal lines at client y = 16, 36 and 56, in different colours.
    std::vector<MeasureObject*> lines;
    for (int i = 0; i < 3; ++i) {
        MeasureObject& line = List(tool::Length, {{10, 10.0 + 10 * i}, {40, 10.0 + 10 * i}});
        // Each line gets its own colour, so the colour passed to the hook identifies the line.
        line.color = MakeColorRef(10 * i, 20, 30);
        lines.push_back(&line);
    }
    for (int i : c.selectedBefore)
        lines[static_cast<size_t>(i)]->selected = true;
    std::vector<ColorRef> shown;
    // The hook records every colour reported during the click.
    TheSelectionHooks().showObjectColor = [&shown](ColorRef color) { shown.push_back(color); };

    // Clicks at x = 40 on the target's line, or at y = 90, below all three lines, for a miss.
    const QPointF click(40, c.target < 0 ? 90 : 16 + 20 * c.target);
    const HitResult result = HitTestAndSelect(click, c.purpose, c.toggle, Mapping, false);
    // The default hooks are restored before the lambda's captured shown vector goes out of scope.
    TheSelectionHooks() = SelectionHooks();

    EXPECT_EQ(result.object, c.target < 0 ? nullptr : lines[static_cast<size_t>(c.target)]);
    std::vector<int> selected;
    for (int i = 0; i < 3; ++i)
        if (lines[static_cast<size_t>(i)]->selected)
            selected.push_back(i);
    EXPECT_EQ(selected, c.selectedAfter);
    if (c.colorShown)
        EXPECT_EQ(shown, std::vector<ColorRef>{lines[static_cast<size_t>(c.target)]->color});
    else
        EXPECT_TRUE(shown.empty());
    // Selection changes are not undone one by one.
    EXPECT_EQ(UndoDepth(), 0);
}

// The table's rules: a plain click on an unselected object selects only it and shows its colour; a
// click on a selected one keeps the selection; a toggle adds or removes an object but never
// removes the last selected one; a miss clears the selection unless it is a toggle or a
// context-menu click; a context menu on an unselected object selects only it; a double click keeps
// the selection, and a double click on nothing clears it.
INSTANTIATE_TEST_SUITE_P(
    Clicks, HitSelectTest,
    testing::Values(
        SelectCase{"ClickSelectsOnlyTheObject", {0, 2}, 1, HitPurpose::Click, false, {1}, true},
        SelectCase{"ClickOnASelectedObjectKeepsTheSelection",
                   {0, 1},
                   1,
                   HitPurpose::Click,
                   false,
                   {0, 1},
                   false},
        SelectCase{"ToggleAddsAnObject", {0}, 2, HitPurpose::Click, true, {0, 2}, false},
        SelectCase{"ToggleRemovesAnObject", {0, 2}, 2, HitPurpose::Click, true, {0}, false},
        SelectCase{"ToggleKeepsTheLastSelectedObject", {2}, 2, HitPurpose::Click, true, {2}, false},
        SelectCase{"MissClearsTheSelection", {0, 1}, -1, HitPurpose::Click, false, {}, false},
        SelectCase{"MissInToggleModeKeepsIt", {0, 1}, -1, HitPurpose::Click, true, {0, 1}, false},
        SelectCase{
            "MissForTheMenuKeepsIt", {0, 1}, -1, HitPurpose::ContextMenu, false, {0, 1}, false},
        SelectCase{
            "MenuOnAnUnselectedObjectSelectsIt", {0}, 1, HitPurpose::ContextMenu, false, {1}, true},
        SelectCase{"MenuTogglesLikeAClick", {0}, 1, HitPurpose::ContextMenu, true, {0, 1}, false},
        SelectCase{
            "DoubleClickKeepsTheSelection", {0}, 1, HitPurpose::DoubleClick, false, {0}, false},
        SelectCase{
            "DoubleClickOnNothingClearsIt", {0}, -1, HitPurpose::DoubleClick, false, {}, false}),
    [](const testing::TestParamInfo<SelectCase>& info) { return std::string(info.param.name); });

// Checks what the list, the status bar and the view are told when one click moves the selection
// from the first line to the second.
TEST_F(DocumentTest, SelectingByClickTellsTheListAndTheStatusBar) {
    OpenImage();
    MeasureObject& first = List(tool::Length, Horizontal);
    MeasureObject& second = List(tool::Length, {{10, 20}, {40, 20}});
    first.selected = true;
    // The observer is cleared so that only notifications caused by this click are counted.
    observer.clear();

    // Client y 36 maps to image y 20, the second line.
    HitTestAndSelect({40, 36}, HitPurpose::Click, false, Mapping, false);

    // The old selection's row is cleared and the new one's set.
    EXPECT_NE(std::find(observer.rowSelectionChanges.begin(), observer.rowSelectionChanges.end(),
                        first.guid),
              observer.rowSelectionChanges.end());
    ASSERT_FALSE(observer.rowSelectionChanges.empty());
    // The last row change is the newly selected object, after the old row has been cleared.
    EXPECT_EQ(observer.rowSelectionChanges.back(), second.guid);
    ASSERT_FALSE(observer.selectionCounts.empty());
    // The status bar is last told that one object is selected.
    EXPECT_EQ(observer.selectionCounts.back(), 1);
    EXPECT_GT(observer.viewInvalidations, 0);
}

} // namespace
