/*
 * Tests the path edits: adding, deleting and breaking at points, closing paths, and combining
 * selected lines. Each test draws objects through the fixture and targets them with a real hit
 * test or a hand-built hit. It applies one edit and checks the object's tool type, label, points
 * and recomputed measures. It also checks the observer's row and statistics records and the undo
 * stack, then undoes the edit and checks what comes back. Undo history and observer records are
 * cleared before each edit, so any entry or notification seen afterwards comes from that edit.
 */
#include "document/undo_command.h"
#include "measure/path_edits.h"

#include "measure/compute_measures.h"
#include "measure/geometry.h"
#include "model/tool_names.h"

#include "document_fixture.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace {

// At zoom 100 without scrolling client and image pixels coincide.
const ViewMapping Unzoomed{100.0, 0, 0};

// Fixture shared by all path-edit tests; every test starts with a fresh document that has an image
// open, and the helpers below read the fixture's document and observer.
class PathEditsTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        // Opens a 100 x 80 image; every point used in these tests lies inside it.
        OpenImage(100, 80);
    }

    // Draws an object from a list of points built at run time.
    static MeasureObject* DrawPoints(ToolType type, const std::vector<QPointF>& points) {
        // The current tool is set before the object is created and finalised, so the object is
        // built as that tool type.
        document().currentTool = type;
        // The object starts with the tool's usual point count, but its points are then replaced
        // wholesale. This lets a test build shapes the drawing helper cannot, such as a
        // three-point Path or a four-point Area.
        MeasureObject object = CreateObject(PointsToFinish(type));
        object.points = points;
        document().objectUnderConstruction = std::move(object);
        return FinaliseObject(true);
    }

    // Runs the real hit test in image coordinates, since the unzoomed mapping makes client and
    // image pixels the same.
    static HitResult HitAt(QPointF point) { return HitTestObjects(point, Unzoomed, false); }

    // Builds a hit on a vertex by hand instead of hit-testing, so a test can pick exactly which
    // point is meant. The index must be in range because it is used to read the vertex.
    static HitResult PointOf(MeasureObject* object, int point) {
        HitResult hit;
        hit.object = object;
        hit.point = point;
        hit.imageLocation = object->points[static_cast<size_t>(point)];
        // With the unzoomed mapping the client location equals the image location, so both are set
        // to the vertex.
        hit.location = hit.imageLocation;
        return hit;
    }

    // Collects the undo kinds in stack order. Comparing them with a one-element vector shows that
    // an edit pushed exactly one entry.
    static std::vector<UndoKind> Kinds() {
        std::vector<UndoKind> kinds;
        for (const UndoEntry& entry : UndoEntries())
            kinds.push_back(entry.kind);
        return kinds;
    }

    // True if the observer recorded a removed row for this guid at any point since it was last
    // cleared.
    bool RowRemoved(const QUuid& guid) const {
        return std::find(observer.rowsRemoved.begin(), observer.rowsRemoved.end(), guid) !=
               observer.rowsRemoved.end();
    }
    bool RowChanged(const QUuid& guid) const {
        return std::find(observer.rowsChanged.begin(), observer.rowsChanged.end(), guid) !=
               observer.rowsChanged.end();
    }
    // True if any recorded statistics refresh carried true.
    bool StatisticsRefreshed() const {
        return std::find(observer.statisticsRefreshes.begin(), observer.statisticsRefreshes.end(),
                         true) != observer.statisticsRefreshes.end();
    }
};

// --- Add Point --------------------------------------------------------------------

TEST_F(PathEditsTest, AddingAPointTurnsALengthIntoAPathAndUndoesInOneStep) {
    MeasureObject* line = Draw(tool::Length, {{10, 10}, {50, 10}});
    const QUuid guid = line->guid;
    // Undo and observer are cleared after drawing, so the checks below see only the add-point
    // edit.
    ClearUndo();
    observer.clear();

    // The click is one pixel below the segment from (10,10) to (50,10), close enough to hit its
    // first segment.
    const HitResult hit = HitAt({30, 11});
    ASSERT_EQ(hit.segment, 0);
    ASSERT_TRUE(AddPointAt(hit));

    EXPECT_EQ(line->toolType, tool::Path);
    EXPECT_EQ(line->label, ToolName(tool::Path));
    // The new point is stored at the click, (30,11), not projected onto the line. It goes between
    // the segment's two ends.
    EXPECT_EQ(line->points, (std::vector<QPointF>{{10, 10}, {30, 11}, {50, 10}}));
    // Each half runs 20 across and 1 down, so the length is 2 x sqrt(20² + 1²) = 2 x sqrt(401).
    EXPECT_DOUBLE_EQ(line->measure(column::Length), 2 * std::sqrt(401.0));
    EXPECT_TRUE(RowChanged(guid));
    EXPECT_TRUE(StatisticsRefreshed());
    EXPECT_EQ(Kinds(), std::vector<UndoKind>{UndoKind::ObjectEdited});

    // One undo reverses the type, label and point changes together, and the object keeps its guid.
    Undo();
    ASSERT_EQ(document().objects.size(), 1u);
    const MeasureObject& restored = document().objects.front();
    EXPECT_EQ(restored.guid, guid);
    EXPECT_EQ(restored.toolType, tool::Length);
    EXPECT_EQ(restored.label, ToolName(tool::Length));
    EXPECT_EQ(restored.points, (std::vector<QPointF>{{10, 10}, {50, 10}}));
}

TEST_F(PathEditsTest, APointAddedOnTheClosingSegmentOfAnAreaGoesLast) {
    MeasureObject* area = Draw(tool::Area, {{10, 10}, {40, 10}, {10, 40}});
    // (10,25) lies on the side from (10,40) back to (10,10). In a three-point area that is segment
    // 2, the one joining the last point to the first.
    const HitResult hit = HitAt({10, 25});
    ASSERT_EQ(hit.segment, 2);
    ASSERT_TRUE(AddPointAt(hit));
    EXPECT_EQ(area->toolType, tool::Area);
    // A point on the closing segment is appended after the last point rather than inserted before
    // the first.
    EXPECT_EQ(area->points, (std::vector<QPointF>{{10, 10}, {40, 10}, {10, 40}, {10, 25}}));
    // The area stays 30 x 30 / 2 = 450, because the added point lies on the old side.
    EXPECT_DOUBLE_EQ(area->measure(column::Area), 450);
}

TEST_F(PathEditsTest, AddPointNeedsASegmentOfAListedPath) {
    MeasureObject* line = Draw(tool::Length, {{10, 10}, {50, 10}});
    MeasureObject* angle = Draw(tool::Angle, {{10, 30}, {30, 30}, {30, 50}});
    ClearUndo();
    // A point is no place to put another one: it would go to the start.
    EXPECT_FALSE(AddPointAt(PointOf(line, 0)));
    // (20,30) lies on the angle's first side, so this is a segment hit, but on an angle rather
    // than a path.
    EXPECT_FALSE(AddPointAt(HitAt({20, 30})));
    ASSERT_EQ(HitAt({20, 30}).object, angle);
    // An empty hit names no object.
    EXPECT_FALSE(AddPointAt(HitResult{}));
    // A result kept after its object went names nothing.
    HitResult stale = HitAt({30, 10});
    // Objects are listed newest first, so pop_back removes the line that the stale hit points at.
    document().objects.pop_back();
    EXPECT_FALSE(AddPointAt(stale));
    // None of the refused calls left an undo entry.
    EXPECT_EQ(UndoDepth(), 0);
}

// --- Delete Point -----------------------------------------------------------------

struct DeleteCase {
    // One delete-point scenario; the name also serves as the generated test name.
    const char* name;
    ToolType type;
    std::vector<QPointF> points;
    const char* label; // empty: the tool's name
    // Point index for the hit. A negative value is stored as is in hit.point, while the hit's
    // location is read from point 0.
    int point;
    // True when deleting the point should remove the whole object and its row.
    bool deletes;
    ToolType typeAfter;
    std::vector<QPointF> pointsAfter;
    const char* labelAfter; // empty: the new type's name
};

// Makes gtest print the case name instead of a byte dump when a case fails.
void PrintTo(const DeleteCase& c, std::ostream* out) {
    *out << c.name;
}

class DeletePointCases : public PathEditsTest, public testing::WithParamInterface<DeleteCase> {};

TEST_P(DeletePointCases, RemovesThePointAndUndoesInOneStep) {
    const DeleteCase& c = GetParam();
    // The object is drawn with the case's exact point list, then given the case's label if one is
    // set.
    MeasureObject* object = DrawPoints(c.type, c.points);
    if (*c.label)
        object->label = QString::fromUtf8(c.label);
    ComputeMeasures(*object);
    // Copies the object before the edit, so the checks after undo compare against the original
    // values rather than the edited object.
    const MeasureObject before = *object;
    ClearUndo();
    observer.clear();

    // PointOf needs an index it can read from, so -1 is clamped to 0 for the location. hit.point
    // is then set back to the case's value.
    HitResult hit = PointOf(object, std::max(c.point, 0));
    hit.point = c.point;
    ASSERT_TRUE(DeletePointAt(hit));

    if (c.deletes) {
        EXPECT_TRUE(document().objects.empty());
        EXPECT_TRUE(RowRemoved(before.guid));
    } else {
        ASSERT_EQ(document().objects.size(), 1u);
        EXPECT_EQ(object->toolType, c.typeAfter);
        EXPECT_EQ(object->points, c.pointsAfter);
        EXPECT_EQ(object->label,
                  *c.labelAfter ? QString::fromUtf8(c.labelAfter) : ToolName(c.typeAfter));
        // The length column is recomputed for the edited shape rather than left missing.
        EXPECT_NE(object->measure(column::Length), MissingValue);
    }
    // Whether the object is removed or reshaped, the edit leaves exactly one undo entry.
    EXPECT_EQ(UndoDepth(), 1);
    Undo();
    ASSERT_EQ(document().objects.size(), 1u);
    const MeasureObject& restored = document().objects.front();
    EXPECT_EQ(restored.guid, before.guid);
    EXPECT_EQ(restored.toolType, before.toolType);
    EXPECT_EQ(restored.points, before.points);
    EXPECT_EQ(restored.label, before.label);
}

// Covered cases: a path losing its middle point drops to two points and becomes a Length, and a
// four-point area keeps three points and stays an Area. A three-point area left with two becomes a
// Length, an edited label survives a type change, and a marker hit off its point is removed with
// its row.
INSTANTIATE_TEST_SUITE_P(Objects, DeletePointCases,
                         testing::Values(DeleteCase{"PathOfThreeBecomesALength",
                                                    tool::Path,
                                                    {{0, 0}, {10, 5}, {20, 0}},
                                                    "",
                                                    1,
                                                    false,
                                                    tool::Length,
                                                    {{0, 0}, {20, 0}},
                                                    ""},
                                         DeleteCase{"AreaOfFourStaysAnArea",
                                                    tool::Area,
                                                    {{0, 0}, {20, 0}, {20, 20}, {0, 20}},
                                                    "",
                                                    0,
                                                    false,
                                                    tool::Area,
                                                    {{20, 0}, {20, 20}, {0, 20}},
                                                    ""},
                                         DeleteCase{"AreaOfThreeBecomesALength",
                                                    tool::Area,
                                                    {{0, 0}, {20, 0}, {20, 20}},
                                                    "",
                                                    2,
                                                    false,
                                                    tool::Length,
                                                    {{0, 0}, {20, 0}},
                                                    ""},
                                         DeleteCase{"EditedLabelStays",
                                                    tool::Path,
                                                    {{0, 0}, {10, 5}, {20, 0}},
                                                    "Crack",
                                                    2,
                                                    false,
                                                    tool::Length,
                                                    {{0, 0}, {10, 5}},
                                                    "Crack"},
                                         DeleteCase{"MarkerGoesWithItsRow",
                                                    tool::Marker1,
                                                    {{30, 30}},
                                                    "",
                                                    -1,
                                                    true,
                                                    tool::Marker1,
                                                    {},
                                                    ""}),
                         [](const testing::TestParamInfo<DeleteCase>& info) {
                             // Test names come from the case names, which therefore must be valid
                             // identifiers with no spaces.
                             return std::string(info.param.name);
                         });

TEST_F(PathEditsTest, DeletePointKeepsTheLastTwoPointsOfALength) {
    MeasureObject* line = Draw(tool::Length, {{10, 10}, {50, 10}});
    ClearUndo();
    // A two-point Length has no point to spare, so the delete is refused and nothing is pushed.
    EXPECT_FALSE(DeletePointAt(PointOf(line, 1)));
    EXPECT_EQ(line->pointCount(), 2);
    EXPECT_EQ(UndoDepth(), 0);
}

// --- Break Path -------------------------------------------------------------------

TEST_F(PathEditsTest, BreakingACircleGivesA91PointPathFromTheClickedSide) {
    // Per the comment, the second point is the center and the first lies on the outline, 20 pixels
    // away.
    MeasureObject* circle = Draw(tool::Circle, {{60, 40}, {40, 40}}); // center (40, 40), r 20
    const QUuid guid = circle->guid;
    ClearUndo();
    const HitResult hit = HitAt({40, 20}); // on the outline, straight above the center
    ASSERT_EQ(hit.object, circle);
    // A point index of -1 means the click hit the outline, not a stored point.
    ASSERT_EQ(hit.point, -1);
    ASSERT_TRUE(BreakPathAt(hit));

    EXPECT_EQ(circle->toolType, tool::Path);
    EXPECT_EQ(circle->label, ToolName(tool::Path));
    // 360 degrees in 4-degree steps gives 90 steps. The start point is repeated at the end, giving
    // 91 points.
    ASSERT_EQ(circle->pointCount(), 91);
    EXPECT_EQ(circle->points.front(), circle->points.back());
    EXPECT_NEAR(circle->points.front().x(), 40, 1e-12);
    EXPECT_NEAR(circle->points.front().y(), 20, 1e-12);
    // -pi/2 gives (40 + 0, 40 - 20) = (40,20), the clicked spot. As k grows, x rises and y rises,
    // so the points run clockwise on screen.
    const double start = -std::numbers::pi / 2;
    for (int k = 0; k < 91; ++k) {
        const double t = start + k * 4 * std::numbers::pi / 180;
        EXPECT_NEAR(circle->points[static_cast<size_t>(k)].x(), 40 + 20 * std::cos(t), 1e-9) << k;
        EXPECT_NEAR(circle->points[static_cast<size_t>(k)].y(), 40 + 20 * std::sin(t), 1e-9) << k;
    }
    // 90 chords of a 4-degree arc each.
    EXPECT_NEAR(circle->measure(column::Length), 90 * 40 * std::sin(std::numbers::pi / 90), 1e-9);
    EXPECT_EQ(document().objects.size(), 1u);
    // The circle is reshaped in place, so the undo entry is an edit, not a replacement of objects.
    EXPECT_EQ(Kinds(), std::vector<UndoKind>{UndoKind::ObjectEdited});

    Undo();
    ASSERT_EQ(document().objects.size(), 1u);
    EXPECT_EQ(document().objects.front().guid, guid);
    EXPECT_EQ(document().objects.front().toolType, tool::Circle);
    EXPECT_EQ(document().objects.front().points, (std::vector<QPointF>{{60, 40}, {40, 40}}));
}

// One way to break the square area: where to click and the open path expected.
struct AreaBreakCase {
    const char* name;
    QPointF click;
    std::vector<QPointF> path;
};

void PrintTo(const AreaBreakCase& c, std::ostream* out) {
    *out << c.name;
}

class AreaBreakTest : public PathEditsTest, public testing::WithParamInterface<AreaBreakCase> {};

TEST_P(AreaBreakTest, OpensTheAreaAtTheBreakPoint) {
    MeasureObject* area = Draw(tool::Area, {{10, 10}, {50, 10}, {50, 50}, {10, 50}});
    // The area carries an extra point, which the break must drop.
    ASSERT_TRUE(area->hasAuxPoint()); // the centroid
    ClearUndo();
    ASSERT_TRUE(BreakPathAt(HitAt(GetParam().click)));
    EXPECT_EQ(area->toolType, tool::Path);
    EXPECT_EQ(area->points, GetParam().path);
    EXPECT_FALSE(area->hasAuxPoint());
    EXPECT_EQ(area->measure(column::Area), MissingValue);
    // The open path repeats its start point at the end, so its length is the full 4 x 40 = 160
    // perimeter.
    EXPECT_DOUBLE_EQ(area->measure(column::Length), 160);
    EXPECT_EQ(Kinds(), std::vector<UndoKind>{UndoKind::ObjectEdited});
    Undo();
    EXPECT_EQ(document().objects.front().toolType, tool::Area);
}

// The path starts at the break and walks the corners in their stored order back to it. At corner
// (50,50), index 2, it runs 2, 3, 0, 1, 2. On a side, the click is inserted and becomes both the
// first and the last point.
INSTANTIATE_TEST_SUITE_P(
    Breaks, AreaBreakTest,
    testing::Values(
        AreaBreakCase{"AtAVertex", {50, 50}, {{50, 50}, {10, 50}, {10, 10}, {50, 10}, {50, 50}}},
        AreaBreakCase{
            "OnASide", {30, 10}, {{30, 10}, {50, 10}, {50, 50}, {10, 50}, {10, 10}, {30, 10}}},
        AreaBreakCase{"OnTheClosingSide",
                      {10, 30},
                      {{10, 30}, {10, 10}, {50, 10}, {50, 50}, {10, 50}, {10, 30}}}),
    [](const testing::TestParamInfo<AreaBreakCase>& info) { return std::string(info.param.name); });

TEST_F(PathEditsTest, BreakingAPathSplitsItIntoANewObjectAtTheHead) {
    MeasureObject* path = Draw(tool::Path, {{0, 70}, {10, 70}, {20, 70}, {30, 70}});
    // Colour is set so the test can check it is copied to the split-off object.
    path->color = MakeColorRef(1, 2, 3);
    path->selected = true;
    // A marker is drawn after the path, so it sits ahead of the path in the newest-first list.
    Draw(tool::Marker1, {{90, 10}});
    const QUuid guid = path->guid;
    ClearUndo();
    observer.clear();

    // Breaking at point 2 of four keeps points 0 to 2 in the original object, and points 2 to 3 go
    // to a new one.
    ASSERT_TRUE(BreakPathAt(PointOf(path, 2)));

    ASSERT_EQ(document().objects.size(), 3u);
    const MeasureObject& tail = document().objects.front();
    EXPECT_NE(tail.guid, guid);
    // The tail has two points, so it becomes a Length. Its pointsToFinish is still the Path's
    // value.
    EXPECT_EQ(tail.toolType, tool::Length);
    EXPECT_EQ(tail.label, ToolName(tool::Length));
    EXPECT_EQ(tail.color, MakeColorRef(1, 2, 3));
    EXPECT_EQ(tail.pointsToFinish, PointsToFinish(tool::Path));
    EXPECT_EQ(tail.points, (std::vector<QPointF>{{20, 70}, {30, 70}}));
    EXPECT_DOUBLE_EQ(tail.measure(column::Length), 10);
    EXPECT_TRUE(RowChanged(tail.guid));
    EXPECT_EQ(path->toolType, tool::Path);
    EXPECT_EQ(path->points, (std::vector<QPointF>{{0, 70}, {10, 70}, {20, 70}}));
    EXPECT_DOUBLE_EQ(path->measure(column::Length), 20);
    EXPECT_TRUE(StatisticsRefreshed());
    // Adding an object makes this a replacement of the object list rather than an in-place edit.
    EXPECT_EQ(Kinds(), std::vector<UndoKind>{UndoKind::ObjectsReplaced});

    const QUuid tailGuid = tail.guid;
    observer.clear();
    // Undo drops the tail's row and restores the four-point path behind the marker.
    Undo();
    ASSERT_EQ(document().objects.size(), 2u);
    EXPECT_EQ(document().objects.back().guid, guid);
    EXPECT_EQ(document().objects.back().pointCount(), 4);
    EXPECT_TRUE(RowRemoved(tailGuid));
}

TEST_F(PathEditsTest, BreakingALengthOnItsSegmentGivesTwoLengths) {
    MeasureObject* line = Draw(tool::Length, {{0, 10}, {40, 10}});
    // A break on a segment splits at the click, (20,11), which ends the first piece and starts the
    // second.
    ASSERT_TRUE(BreakPathAt(HitAt({20, 11})));
    ASSERT_EQ(document().objects.size(), 2u);
    EXPECT_EQ(line->toolType, tool::Length);
    EXPECT_EQ(line->points, (std::vector<QPointF>{{0, 10}, {20, 11}}));
    EXPECT_EQ(document().objects.front().toolType, tool::Length);
    EXPECT_EQ(document().objects.front().points, (std::vector<QPointF>{{20, 11}, {40, 10}}));
}

TEST_F(PathEditsTest, ACenterBrokenIntoTwoPointsBecomesAPlainLength) {
    MeasureObject* center = Draw(tool::Center, {{30, 10}, {50, 30}, {30, 50}});
    ASSERT_TRUE(center->centerFound);
    // Breaking the center's three points at point 1 leaves two points on each side. The head
    // becomes a plain Length, no longer marked as having found a center.
    ASSERT_TRUE(BreakPathAt(PointOf(center, 1)));
    EXPECT_EQ(center->toolType, tool::Length);
    EXPECT_FALSE(center->centerFound);
    EXPECT_FALSE(center->hasAuxPoint());
    EXPECT_EQ(center->points, (std::vector<QPointF>{{30, 10}, {50, 30}}));
    EXPECT_EQ(document().objects.front().points, (std::vector<QPointF>{{50, 30}, {30, 50}}));
}

TEST_F(PathEditsTest, BreakingAtAnEndChangesNothing) {
    MeasureObject* path = Draw(tool::Path, {{0, 70}, {10, 70}, {20, 70}});
    ClearUndo();
    // Breaking at either end would leave a one-point piece, so both calls are refused and nothing
    // changes.
    EXPECT_FALSE(BreakPathAt(PointOf(path, 0)));
    EXPECT_FALSE(BreakPathAt(PointOf(path, 2)));
    EXPECT_EQ(document().objects.size(), 1u);
    EXPECT_EQ(path->pointCount(), 3);
    EXPECT_EQ(UndoDepth(), 0);
}

// --- Close Path -------------------------------------------------------------------

TEST_F(PathEditsTest, ClosingAPathMakesAnArea) {
    MeasureObject* path = Draw(tool::Path, {{10, 10}, {40, 10}, {40, 40}});
    ClearUndo();
    ASSERT_TRUE(ClosePath(PointOf(path, 1)));
    EXPECT_EQ(path->toolType, tool::Area);
    EXPECT_EQ(path->label, ToolName(tool::Area));
    // Closing the triangle (10,10), (40,10), (40,40) gives 30 x 30 / 2 = 450.
    EXPECT_DOUBLE_EQ(path->measure(column::Area), 450);
    EXPECT_TRUE(path->hasAuxPoint());
    Undo();
    EXPECT_EQ(document().objects.front().toolType, tool::Path);

    MeasureObject* angle = Draw(tool::Angle, {{10, 60}, {30, 60}, {30, 70}});
    // An angle is not a path, so it cannot be closed.
    EXPECT_FALSE(ClosePath(PointOf(angle, 0)));
    EXPECT_EQ(angle->toolType, tool::Angle);
}

// --- Combine Paths ----------------------------------------------------------------

TEST_F(PathEditsTest, ThreeLengthsEndToEndCombineIntoOnePathInChainOrder) {
    // Listed newest first: (20,0)-(30,0), then (20,0)-(10,0), then (0,0)-(10,0).
    MeasureObject* first = Draw(tool::Length, {{0, 5}, {10, 5}});
    // Second line, running from (20,5) to (10,5).
    MeasureObject* second = Draw(tool::Length, {{20, 5}, {10, 5}});
    MeasureObject* third = Draw(tool::Length, {{20, 5}, {30, 5}});
    // This line touches the third line at (30,5), but it is not selected, so the combine must
    // leave it alone.
    MeasureObject* bystander = Draw(tool::Length, {{30, 5}, {40, 5}});
    for (MeasureObject* line : {first, second, third})
        line->selected = true;
    // The newest selected line keeps its guid; the other two are removed.
    const QUuid kept = third->guid, firstGuid = first->guid, secondGuid = second->guid;
    ClearUndo();
    observer.clear();

    ASSERT_TRUE(CombineSelectedPaths());

    ASSERT_EQ(document().objects.size(), 2u);
    EXPECT_EQ(document().objects.front().guid, bystander->guid);
    EXPECT_EQ(bystander->points, (std::vector<QPointF>{{30, 5}, {40, 5}}));
    const MeasureObject& path = document().objects.back();
    EXPECT_EQ(path.guid, kept);
    EXPECT_EQ(path.toolType, tool::Path);
    // The chain runs from the newest line, reversed, through the second to the first, reversed.
    // Shared ends are kept twice, so the zero-length joins add nothing: 10 + 0 + 10 + 0 + 10 = 30.
    EXPECT_EQ(path.points,
              (std::vector<QPointF>{{30, 5}, {20, 5}, {20, 5}, {10, 5}, {10, 5}, {0, 5}}));
    EXPECT_DOUBLE_EQ(path.measure(column::Length), 30);
    EXPECT_TRUE(RowRemoved(firstGuid));
    EXPECT_TRUE(RowRemoved(secondGuid));
    EXPECT_EQ(Kinds(), std::vector<UndoKind>{UndoKind::ObjectsReplaced});

    Undo();
    // One undo brings back all four lines, with the first-drawn line last again.
    ASSERT_EQ(document().objects.size(), 4u);
    EXPECT_EQ(document().objects.back().points, (std::vector<QPointF>{{0, 5}, {10, 5}}));
}

struct JoinCase {
    const char* name;
    std::vector<QPointF> older; // listed second: the one joined on
    std::vector<QPointF> newer; // listed first: takes the other
    std::vector<QPointF> joined;
};

void PrintTo(const JoinCase& c, std::ostream* out) {
    *out << c.name;
}

class CombineJoinTest : public PathEditsTest, public testing::WithParamInterface<JoinCase> {};

TEST_P(CombineJoinTest, JoinsTheNearestEnds) {
    const JoinCase& c = GetParam();
    // A single-point list is drawn as a marker, Marker1 for the older object and Marker2 for the
    // newer; any longer list becomes a Path.
    MeasureObject* older = DrawPoints(c.older.size() == 1 ? tool::Marker1 : tool::Path, c.older);
    MeasureObject* newer = DrawPoints(c.newer.size() == 1 ? tool::Marker2 : tool::Path, c.newer);
    older->selected = newer->selected = true;
    ASSERT_TRUE(CombineSelectedPaths());
    ASSERT_EQ(document().objects.size(), 1u);
    EXPECT_EQ(document().objects.front().toolType, tool::Path);
    EXPECT_EQ(document().objects.front().points, c.joined);
}

// In every path case, 9 and 10 are the nearest pair of ends. Each case reverses whichever of the
// two lists keeps the joined ends from meeting, giving 0, 9, 10, 20. In the marker case, (3,0) is
// nearer to (0,0), so the three-point path is reversed to end there.
INSTANTIATE_TEST_SUITE_P(
    Ends, CombineJoinTest,
    testing::Values(JoinCase{"FirstToFirstReversesTheTaker",
                             {{10, 0}, {20, 0}},
                             {{9, 0}, {0, 0}},
                             {{0, 0}, {9, 0}, {10, 0}, {20, 0}}},
                    JoinCase{"FirstToLastReversesBoth",
                             {{20, 0}, {10, 0}},
                             {{9, 0}, {0, 0}},
                             {{0, 0}, {9, 0}, {10, 0}, {20, 0}}},
                    JoinCase{"LastToFirstReversesNeither",
                             {{10, 0}, {20, 0}},
                             {{0, 0}, {9, 0}},
                             {{0, 0}, {9, 0}, {10, 0}, {20, 0}}},
                    JoinCase{"LastToLastReversesTheOther",
                             {{20, 0}, {10, 0}},
                             {{0, 0}, {9, 0}},
                             {{0, 0}, {9, 0}, {10, 0}, {20, 0}}},
                    JoinCase{"MarkerJoinsTheNearerEnd",
                             {{3, 0}},
                             {{0, 0}, {10, 0}, {20, 0}},
                             {{20, 0}, {10, 0}, {0, 0}, {3, 0}}},
                    JoinCase{"TwoMarkersMakeAPath", {{5, 5}}, {{1, 1}}, {{1, 1}, {5, 5}}}),
    [](const testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.name); });

TEST_F(PathEditsTest, CombineNeedsTwoSelectedLinesOrMarkers) {
    MeasureObject* line = Draw(tool::Length, {{0, 5}, {10, 5}});
    MeasureObject* angle = Draw(tool::Angle, {{10, 5}, {20, 5}, {20, 15}});
    // Two objects are selected, but one is an angle, so the combine is refused and no undo entry
    // is pushed.
    line->selected = angle->selected = true;
    ClearUndo();
    EXPECT_FALSE(CombineSelectedPaths());
    EXPECT_EQ(document().objects.size(), 2u);
    EXPECT_EQ(UndoDepth(), 0);
}

} // namespace
