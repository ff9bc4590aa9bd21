/*
 * Tests the operations on listed measuring objects: creating and finalising per tool, deleting,
 * duplicating at several zooms, moving by keys and drags, selection and colour, retyping with its
 * label rule, unit lines and calibration, the info box anchor and the tool names. Most tests open
 * an image in the DocumentTest fixture, draw objects, which are listed newest first, and then
 * check the list, the undo entries, the modified flag and the observer's notifications. Undo is
 * run after most changes to show that each operation is one step that restores the list as it was.
 */
#include "document/undo_command.h"
#include "measure/calibration_operations.h"
#include "measure/drawing_palette.h"
#include "measure/info_anchor.h"
#include "measure/object_operations.h"
#include "model/tool_names.h"

#include "document_fixture.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <set>
#include <string>

namespace {

using ObjectOperationsTest = DocumentTest;

// Kinds of the undo entries in the order UndoEntries gives them, so a whole stack can be compared
// at once.
std::vector<UndoKind> Kinds() {
    std::vector<UndoKind> kinds;
    for (const UndoEntry& entry : UndoEntries())
        kinds.push_back(entry.kind);
    return kinds;
}

// CreateObject takes the tool and colour from the document and the points-to-finish count from its
// argument; two calls must give distinct guids.
TEST_F(ObjectOperationsTest, ANewObjectHasItsOwnIdentityAndNoMeasures) {
    document().currentTool = tool::Angle;
    document().drawingColor = DrawingPalette[5];
    const MeasureObject first = CreateObject(3);
    const MeasureObject second = CreateObject(3);

    EXPECT_FALSE(first.guid.isNull());
    EXPECT_NE(first.guid, second.guid);
    EXPECT_EQ(first.toolType, tool::Angle);
    EXPECT_EQ(first.color, DrawingPalette[5]);
    EXPECT_EQ(first.pointsToFinish, 3);
    EXPECT_EQ(first.pointCount(), 0);
    EXPECT_FALSE(first.hasAuxPoint());
    // Every measure slot of a new object starts as MissingValue.
    for (double value : first.measures)
        EXPECT_EQ(value, MissingValue);
}

// --- Finalising -----------------------------------------------------------------

struct FinaliseCase {
    const char* name;
    ToolType type;
    // Points as entered; stored are the points listed after finalising, which for rectangle shapes
    // grow from two corners to four.
    std::vector<QPointF> entered;
    std::vector<QPointF> stored;
    const char* label;
    // Whether finalising records an undo step and marks the document modified.
    bool undoable;
};

class FinaliseObjectTest : public DocumentTest, public testing::WithParamInterface<FinaliseCase> {};

TEST_P(FinaliseObjectTest, ListsTheObjectWithItsDefaultLabel) {
    const FinaliseCase& c = GetParam();
    OpenImage();
    // An object already listed, so the front check below shows that the new one goes to the head.
    Draw(tool::Marker1, {QPointF(1, 1)}, false);
    document().modified = false;
    document().currentTool = c.type;
    MeasureObject object = CreateObject(PointsToFinish(c.type));
    object.points = c.entered;
    document().objectUnderConstruction = object;

    MeasureObject* listed = FinaliseObject(true);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed, &document().objects.front());
    // Finalising empties the object under construction, keeps the object's guid and returns to the
    // Selection tool.
    EXPECT_FALSE(document().objectUnderConstruction);
    EXPECT_EQ(listed->guid, object.guid);
    EXPECT_EQ(listed->points, c.stored);
    EXPECT_EQ(listed->label, QString::fromUtf8(c.label));
    EXPECT_EQ(document().currentTool, tool::Selection);
    EXPECT_EQ(UndoDepth(), c.undoable ? 1 : 0);
    // A crop rectangle is a helper of the Crop dialog, not a change.
    EXPECT_EQ(document().modified, c.undoable);
}

// Rectangle-shaped tools store the two entered corners as four, starting at the first and going on
// to (x2, y1), (x2, y2), (x1, y2): the barcode's (9,9),(3,4) becomes (9,9),(3,9),(3,4),(9,4).
INSTANTIATE_TEST_SUITE_P(
    Tools, FinaliseObjectTest,
    testing::Values(
        FinaliseCase{"length", tool::Length, {{1, 2}, {7, 2}}, {{1, 2}, {7, 2}}, "Length", true},
        FinaliseCase{"perpendicular",
                     tool::Perpendicular,
                     {{0, 0}, {10, 0}, {4, 6}},
                     {{0, 0}, {10, 0}, {4, 6}},
                     "Perpendicular line",
                     true},
        FinaliseCase{"rectangle",
                     tool::Rectangle,
                     {{1, 2}, {5, 8}},
                     {{1, 2}, {5, 2}, {5, 8}, {1, 8}},
                     "Rectangle",
                     true},
        FinaliseCase{"barcode",
                     tool::Barcode,
                     {{9, 9}, {3, 4}},
                     {{9, 9}, {3, 9}, {3, 4}, {9, 4}},
                     "Barcode",
                     true},
        FinaliseCase{"crop_rectangle",
                     tool::CropRectangle,
                     {{0, 0}, {4, 3}},
                     {{0, 0}, {4, 0}, {4, 3}, {0, 3}},
                     "Crop",
                     false},
        FinaliseCase{"marker", tool::Marker2, {{3, 3}}, {{3, 3}}, "Marker Style 2", true}),
    [](const auto& info) { return std::string(info.param.name); });

// In lock mode the tool stays and no tool change is reported. The info box option shows the box at
// the line's midpoint: (2,4) to (10,8) gives (6,6), and the length is sqrt(8 x 8 + 4 x 4) =
// sqrt(80).
TEST_F(ObjectOperationsTest, LockModeKeepsTheToolAndTheOptionShowsTheInfoBox) {
    OpenImage();
    document().lockMode = true;
    TheSettings().showInfoBoxAfterFinalizing = true;
    observer.clear();
    MeasureObject* length = Draw(tool::Length, {QPointF(2, 4), QPointF(10, 8)});

    EXPECT_EQ(document().currentTool, tool::Length);
    EXPECT_TRUE(observer.tools.empty());
    EXPECT_TRUE(length->infoBoxVisible);
    EXPECT_EQ(length->infoAnchorX, 6.0); // the midpoint
    EXPECT_EQ(length->infoAnchorY, 6.0);
    EXPECT_EQ(length->measure(column::Length), std::sqrt(80.0));
}

// Four points on a circle of radius 10 about (20, 20): finalising fits the centre into the aux
// point and sets centerFound.
TEST_F(ObjectOperationsTest, ACenterIsFittedWhenFinalised) {
    OpenImage();
    MeasureObject* center =
        Draw(tool::Center, {QPointF(30, 20), QPointF(20, 30), QPointF(10, 20), QPointF(20, 10)});
    ASSERT_NE(center, nullptr);
    EXPECT_TRUE(center->centerFound);
    EXPECT_NEAR(center->auxX, 20.0, 1e-9);
    EXPECT_NEAR(center->auxY, 20.0, 1e-9);
}

TEST_F(ObjectOperationsTest, AStraightenLineStraightensTheImageAndIsNotListed) {
    OpenImage();
    Draw(tool::Marker1, {QPointF(1, 1)}, false);
    const std::vector<QUuid> before = ListedGuids();
    std::vector<double> angles;
    // The hook records each angle that straightening is asked for.
    TheObjectHooks().straightenImage = [&angles](double angle) { angles.push_back(angle); };
    document().modified = false;

    // Rising to the right at 45 degrees on screen (y grows downwards).
    EXPECT_EQ(Draw(tool::StraightenLine, {QPointF(0, 10), QPointF(10, 0)}), nullptr);
    ASSERT_EQ(angles.size(), 1u);
    // dx = 10 and dy = -10 in image coordinates give an angle of pi/4.
    EXPECT_NEAR(angles[0], std::numbers::pi / 4, 1e-12);
    // The line is neither listed nor left under construction, and the tool goes back to Selection.
    EXPECT_EQ(ListedGuids(), before);
    EXPECT_FALSE(document().objectUnderConstruction);
    EXPECT_EQ(document().currentTool, tool::Selection);
    EXPECT_TRUE(document().modified);
    EXPECT_EQ(UndoDepth(), 0); // the straightening records its own entry
}

TEST_F(ObjectOperationsTest, FinalisingWithoutAnObjectDoesNothing) {
    OpenImage();
    EXPECT_EQ(FinaliseObject(true), nullptr);
    EXPECT_TRUE(document().objects.empty());
    EXPECT_EQ(UndoDepth(), 0);
}

// --- Deleting -------------------------------------------------------------------

TEST_F(ObjectOperationsTest, DeletingTheSelectionIsOneUndoStep) {
    // Objects are listed newest first, so all is c, b, a and the one left is b. Removals are
    // reported from the head, c before a, and undo puts all three back in their order.
    OpenImage();
    MeasureObject* a = Draw(tool::Marker1, {QPointF(1, 1)}, false);
    Draw(tool::Marker1, {QPointF(2, 2)}, false);
    MeasureObject* c = Draw(tool::Length, {QPointF(3, 3), QPointF(9, 9)}, false);
    const std::vector<QUuid> all = ListedGuids();
    const QUuid deletedA = a->guid;
    const QUuid deletedC = c->guid;
    a->selected = c->selected = true;
    observer.clear();

    DeleteSelected();
    EXPECT_EQ(ListedGuids(), std::vector<QUuid>{all[1]});
    EXPECT_EQ(observer.rowsRemoved, (std::vector<QUuid>{deletedC, deletedA}));
    EXPECT_EQ(observer.selectionCounts.back(), 0);

    EXPECT_EQ(Undo(), UndoResult::ObjectsChanged);
    EXPECT_EQ(ListedGuids(), all);
}

// Each operation on an empty selection must do nothing: no removal, copy or move, no undo entry
// and no modified flag.
TEST_F(ObjectOperationsTest, OperationsOnAnEmptySelectionDoNothing) {
    OpenImage();
    Draw(tool::Marker1, {QPointF(1, 1)}, false);
    document().modified = false;
    DeleteSelected();
    DuplicateSelected();
    MoveSelected(5, 5, false);
    ApplyColorToSelected();
    EXPECT_EQ(document().objects.size(), 1u);
    EXPECT_EQ(document().objects.front().points[0], QPointF(1, 1));
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_FALSE(document().modified);
}

// DeleteAll also drops the object under construction and marks the document modified, yet reports
// no removed rows to the measurements list.
TEST_F(ObjectOperationsTest, DeleteAllLeavesTheMeasurementsListAlone) {
    OpenImage();
    Draw(tool::Marker1, {QPointF(1, 1)}, false);
    Draw(tool::Marker1, {QPointF(2, 2)}, false);
    document().objectUnderConstruction = CreateObject(2);
    document().modified = false;
    observer.clear();

    DeleteAll();
    EXPECT_TRUE(document().objects.empty());
    EXPECT_FALSE(document().objectUnderConstruction);
    EXPECT_TRUE(observer.rowsRemoved.empty());
    EXPECT_TRUE(document().modified);
}

// UnlinkAndDelete only removes an object found in the list: an unlisted object from CreateObject
// and null both return false.
TEST_F(ObjectOperationsTest, UnlinkAndDeleteIgnoresObjectsThatAreNotListed) {
    OpenImage();
    Draw(tool::Marker1, {QPointF(1, 1)}, false);
    const MeasureObject stranger = CreateObject(1);
    EXPECT_FALSE(UnlinkAndDelete(&stranger));
    EXPECT_FALSE(UnlinkAndDelete(nullptr));
    EXPECT_EQ(document().objects.size(), 1u);
}

// --- Duplicating and moving -------------------------------------------------------

struct DuplicateCase {
    const char* name;
    double zoomPercent; // -1: fit
    double fitZoomPercent;
    double expectedShift; // image pixels for 10 screen pixels
};

// Duplicating shifts each copy 10 screen pixels, which is 10 / (zoom / 100) image pixels; a zoom
// of -1 means fit and uses fitZoomPercent, so 50 % gives 20 and 200 % gives 5.
class DuplicateSelectedTest : public DocumentTest,
                              public testing::WithParamInterface<DuplicateCase> {};

TEST_P(DuplicateSelectedTest, CopiesFollowTheirSourcesShiftedTenScreenPixels) {
    OpenImage(200, 200);
    document().zoomPercent = GetParam().zoomPercent;
    document().view.fitZoomPercent = GetParam().fitZoomPercent;
    MeasureObject* length = Draw(tool::Length, {QPointF(10, 10), QPointF(40, 10)}, false);
    Draw(tool::Marker1, {QPointF(50, 50)}, false);
    MeasureObject* marker = Draw(tool::Marker2, {QPointF(20, 30)}, false);
    length->selected = marker->selected = true;
    const std::vector<QUuid> before = ListedGuids();
    observer.clear();

    DuplicateSelected();
    ASSERT_EQ(document().objects.size(), 5u);
    // Each copy goes right after its source: the marker, drawn last, heads the list, then its
    // copy, the unselected marker, the length and its copy.
    auto it = document().objects.begin();
    const MeasureObject& markerSource = *it++;
    const MeasureObject& markerCopy = *it++;
    ++it; // the unselected marker
    const MeasureObject& lengthSource = *it++;
    const MeasureObject& lengthCopy = *it++;

    const double d = GetParam().expectedShift;
    EXPECT_EQ(markerCopy.points, (std::vector<QPointF>{QPointF(20 + d, 30 + d)}));
    EXPECT_EQ(lengthCopy.points,
              (std::vector<QPointF>{QPointF(10 + d, 10 + d), QPointF(40 + d, 10 + d)}));
    EXPECT_EQ(markerSource.points, (std::vector<QPointF>{QPointF(20, 30)}));
    // The copies are measured where they lie.
    EXPECT_EQ(markerCopy.measure(column::X), 20 + d);
    EXPECT_EQ(lengthCopy.measure(column::Length), 30.0);

    const std::set<QUuid> identities = {markerSource.guid, markerCopy.guid, lengthSource.guid,
                                        lengthCopy.guid};
    EXPECT_EQ(identities.size(), 4u);
    // The selection moves from the sources to the copies, which are new and unmarked.
    EXPECT_FALSE(markerSource.selected);
    EXPECT_FALSE(lengthSource.selected);
    EXPECT_TRUE(markerCopy.selected);
    EXPECT_TRUE(lengthCopy.selected);
    EXPECT_FALSE(markerCopy.marked);
    EXPECT_EQ(CountSelected(), 2);
    EXPECT_EQ(observer.selectionCounts.back(), 2);
    EXPECT_EQ(observer.statisticsRefreshes.back(), true);

    ASSERT_EQ(UndoDepth(), 1);
    // Undo removes the two copies, reporting two removed rows, and restores the selection from
    // before on the marker at the head.
    EXPECT_EQ(Undo(), UndoResult::ObjectsChanged);
    EXPECT_EQ(ListedGuids(), before);
    EXPECT_TRUE(document().objects.front().selected); // the selection from before
    EXPECT_EQ(observer.rowsRemoved.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Zooms, DuplicateSelectedTest,
                         testing::Values(DuplicateCase{"actual_size", 100, 100, 10},
                                         DuplicateCase{"zoomed_in", 200, 100, 5},
                                         DuplicateCase{"fit", -1, 50, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

// Twelve one-pixel key moves are merged into one ObjectsMoved entry, and each move measures at
// once, so X reads 22. Undoing it reports an image state change and puts the marker back at
// (10,10), at the list's back as the first one drawn.
TEST_F(ObjectOperationsTest, AnArrowKeyRunIsOneUndoStep) {
    OpenImage(100, 100);
    MeasureObject* marker = Draw(tool::Marker1, {QPointF(10, 10)}, false);
    Draw(tool::Marker1, {QPointF(50, 50)}, false);
    marker->selected = true;

    for (int i = 0; i < 12; ++i)
        MoveSelected(1, 0, false);
    EXPECT_EQ(marker->points[0], QPointF(22, 10));
    EXPECT_EQ(marker->measure(column::X), 22.0);
    EXPECT_EQ(Kinds(), std::vector<UndoKind>{UndoKind::ObjectsMoved});

    EXPECT_EQ(Undo(), UndoResult::ImageStateChanged);
    EXPECT_EQ(document().objects.front().points[0], QPointF(50, 50));
    EXPECT_EQ(document().objects.back().points[0], QPointF(10, 10));
    EXPECT_EQ(UndoDepth(), 0);
}

// A move flagged as part of a drag defers measuring: after two such moves X still reads 10; the
// last move, not flagged, measures 10 + 3 x 5 = 25, and the whole drag is one undo step.
TEST_F(ObjectOperationsTest, MeasuresWaitForTheLastMoveOfADrag) {
    OpenImage(100, 100);
    MeasureObject* marker = Draw(tool::Marker1, {QPointF(10, 10)}, false);
    marker->selected = true;
    MoveSelected(5, 0, true);
    MoveSelected(5, 0, true);
    EXPECT_EQ(marker->measure(column::X), 10.0);
    MoveSelected(5, 0, false);
    EXPECT_EQ(marker->measure(column::X), 25.0);
    EXPECT_EQ(UndoDepth(), 1);
}

// MoveObject always shifts the points and the info anchor, but the aux point only when it is set:
// (1,1) moves by (3,3), then by (3,-1), to (7,3); the anchor x goes from 4 to 7 and the aux point
// from (2,2) to (5,1).
TEST_F(ObjectOperationsTest, MovingKeepsAnUnsetAuxiliaryPointUnset) {
    MeasureObject object = CreateObject(2);
    object.points = {QPointF(1, 1)};
    object.infoAnchorX = 4;
    MoveObject(object, 3, 3);
    EXPECT_FALSE(object.hasAuxPoint());
    EXPECT_EQ(object.infoAnchorX, 7.0);

    object.auxX = 2;
    object.auxY = 2;
    MoveObject(object, 3, -1);
    EXPECT_EQ(object.auxX, 5.0);
    EXPECT_EQ(object.auxY, 1.0);
    EXPECT_EQ(object.points[0], QPointF(7, 3));
}

// --- Selection and colour -----------------------------------------------------------

TEST_F(ObjectOperationsTest, SelectAllIsUndoableAndSelectNoneClears) {
    // a starts selected, so Select All changes only one row; its single ObjectsReplaced entry lets
    // undo go back to that selection. Select None adds no entry while clearing the count in the
    // view and in the observer.
    OpenImage();
    MeasureObject* a = Draw(tool::Marker1, {QPointF(1, 1)}, false);
    Draw(tool::Marker1, {QPointF(2, 2)}, false);
    a->selected = true;
    observer.clear();

    SelectAll();
    EXPECT_EQ(CountSelected(), 2);
    EXPECT_EQ(observer.rowSelectionChanges.size(), 1u); // only the one that changed
    EXPECT_EQ(Kinds(), std::vector<UndoKind>{UndoKind::ObjectsReplaced});

    SelectNone();
    EXPECT_EQ(CountSelected(), 0);
    EXPECT_EQ(document().view.selectedCount, 0);
    EXPECT_EQ(observer.selectionCounts.back(), 0);
    EXPECT_EQ(UndoDepth(), 1);

    Undo(); // back to the selection before Select All
    EXPECT_EQ(CountSelected(), 1);
}

// ApplyColorToSelected colours only the selected objects. ObjectColorQuery gives a selected
// object's own colour and otherwise the current drawing colour, for an unselected object and a
// null guid alike.
TEST_F(ObjectOperationsTest, ColourGoesToTheSelectionAndTheQueryFollowsIt) {
    OpenImage();
    MeasureObject* selected = Draw(tool::Marker1, {QPointF(1, 1)}, false);
    MeasureObject* other = Draw(tool::Marker1, {QPointF(2, 2)}, false);
    // The document's default colour, pure yellow as the palette test below checks.
    const ColorRef yellow = document().drawingColor;
    selected->selected = true;
    document().drawingColor = DrawingPalette[14];

    ApplyColorToSelected();
    EXPECT_EQ(selected->color, DrawingPalette[14]);
    EXPECT_EQ(other->color, yellow);

    document().drawingColor = DrawingPalette[0];
    EXPECT_EQ(ObjectColorQuery(selected->guid), DrawingPalette[14]);
    EXPECT_EQ(ObjectColorQuery(other->guid), DrawingPalette[0]); // not selected
    EXPECT_EQ(ObjectColorQuery(QUuid()), DrawingPalette[0]);

    // The first drawn object is at the back; undo gives it back its yellow.
    Undo();
    EXPECT_EQ(document().objects.back().color, yellow);
}

// The default palette entry is pure yellow and a fresh Document draws with it; all PaletteSize
// entries differ, as the size of the set shows.
TEST(DrawingPalette, DefaultColourIsTheDocumentsAndEntriesAreDistinct) {
    EXPECT_EQ(DrawingPalette[DefaultPaletteIndex], MakeColorRef(255, 255, 0));
    EXPECT_EQ(Document().drawingColor, DrawingPalette[DefaultPaletteIndex]);
    EXPECT_EQ(std::set<ColorRef>(DrawingPalette.begin(), DrawingPalette.end()).size(),
              static_cast<size_t>(PaletteSize));
}

// --- Retyping and the unit-line rule --------------------------------------------------

struct RetypeCase {
    const char* name;
    ToolType from;
    const char* label;
    ToolType to;
    ToolType expectedType;
    const char* expectedLabel;
    bool rowRefreshed;
};

class ChangeTypeTest : public DocumentTest, public testing::WithParamInterface<RetypeCase> {};

// A label equal to the old type's tool name is replaced by the new type's name and the row is
// refreshed; an edited label stays, with no refresh.
TEST_P(ChangeTypeTest, ADefaultLabelFollowsTheType) {
    const RetypeCase& c = GetParam();
    MeasureObject object = CreateObject(2);
    object.toolType = c.from;
    object.label = QString::fromUtf8(c.label);
    ChangeType(object, c.to);
    EXPECT_EQ(object.toolType, c.expectedType);
    EXPECT_EQ(object.label, QString::fromUtf8(c.expectedLabel));
    EXPECT_EQ(observer.rowsChanged.size(), c.rowRefreshed ? 1u : 0u);
}

// The label comparison is case-sensitive, so "unit" counts as edited. A crop rectangle keeps its
// type and label when asked to become an Area.
INSTANTIATE_TEST_SUITE_P(
    Labels, ChangeTypeTest,
    testing::Values(
        RetypeCase{"default_label", tool::Path, "Path", tool::Area, tool::Area, "Area", true},
        RetypeCase{"edited_label", tool::Path, "Outline", tool::Area, tool::Area, "Outline", false},
        RetypeCase{"case_differs", tool::Unit, "unit", tool::Length, tool::Length, "unit", false},
        RetypeCase{"crop_rectangle", tool::CropRectangle, "Crop", tool::Area, tool::CropRectangle,
                   "Crop", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct UnitLineCase {
    const char* name;
    UnitLineRule rule;
    bool keepSecond;
    std::vector<ToolType> expected; // newest first
    std::vector<const char*> labels;
};

class UnitLineRuleTest : public DocumentTest, public testing::WithParamInterface<UnitLineCase> {};

// Three unit lines are listed newest first, the oldest relabelled Scale bar. Keep retypes none of
// them; OnlyOneUnitLine retypes every unit line to Length except the one passed in, and only
// default labels follow the new type.
TEST_P(UnitLineRuleTest, OnlyCalibrationChangesRetypeUnitLines) {
    const UnitLineCase& c = GetParam();
    OpenImage();
    MeasureObject* first = Draw(tool::Unit, {QPointF(0, 0), QPointF(10, 0)}, false);
    MeasureObject* second = Draw(tool::Unit, {QPointF(0, 5), QPointF(10, 5)}, false);
    Draw(tool::Unit, {QPointF(0, 9), QPointF(10, 9)}, false);
    first->label = QStringLiteral("Scale bar");
    document().modified = false;

    RecomputeAll(true, c.rule, c.keepSecond ? second : nullptr);
    std::vector<ToolType> types;
    std::vector<QString> labels;
    for (const MeasureObject& object : document().objects) {
        types.push_back(object.toolType);
        labels.push_back(object.label);
    }
    EXPECT_EQ(types, c.expected);
    std::vector<QString> expectedLabels;
    for (const char* label : c.labels)
        expectedLabels.push_back(QString::fromUtf8(label));
    EXPECT_EQ(labels, expectedLabels);
    // Recomputing marks the document modified and asks for a statistics refresh, whichever rule is
    // used.
    EXPECT_TRUE(document().modified);
    EXPECT_EQ(observer.statisticsRefreshes.back(), true);
}

INSTANTIATE_TEST_SUITE_P(Rules, UnitLineRuleTest,
                         testing::Values(UnitLineCase{"brightness_change_keeps_them",
                                                      UnitLineRule::Keep,
                                                      false,
                                                      {tool::Unit, tool::Unit, tool::Unit},
                                                      {"Unit", "Unit", "Scale bar"}},
                                         UnitLineCase{"calibration_reset_retypes_all",
                                                      UnitLineRule::OnlyOneUnitLine,
                                                      false,
                                                      {tool::Length, tool::Length, tool::Length},
                                                      {"Length", "Length", "Scale bar"}},
                                         UnitLineCase{"unit_line_edit_keeps_the_edited_one",
                                                      UnitLineRule::OnlyOneUnitLine,
                                                      true,
                                                      {tool::Length, tool::Unit, tool::Length},
                                                      {"Length", "Unit", "Scale bar"}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct UnitDialogCase {
    const char* name;
    std::optional<UnitDialogChoice> choice; // nothing: Cancel
    double expectedPixelsPerUnit;
    ToolType olderLineType;
};

class NewUnitLineTest : public DocumentTest, public testing::WithParamInterface<UnitDialogCase> {};

// Whatever the dialog answers, the new line is listed at the head as a Unit with its default
// label. OK with 10 mm over the 250-pixel line gives 25 pixels per unit and retypes the older unit
// line to Length; Cancel leaves 1 pixel per unit and the older line a Unit.
TEST_P(NewUnitLineTest, IsListedWhateverTheDialogSays) {
    const UnitDialogCase& c = GetParam();
    OpenImage(300, 300);
    MeasureObject* older = Draw(tool::Unit, {QPointF(0, 0), QPointF(50, 0)}); // no dialog: kept
    SetUnitDialogHook([&c](const UnitDialogRequest&) { return c.choice; });

    MeasureObject* newer = Draw(tool::Unit, {QPointF(0, 10), QPointF(250, 10)});
    ASSERT_NE(newer, nullptr);
    EXPECT_EQ(newer, &document().objects.front());
    EXPECT_EQ(newer->toolType, tool::Unit);
    EXPECT_EQ(newer->label, QStringLiteral("Unit"));
    EXPECT_EQ(document().calibration.pixelsPerUnit, c.expectedPixelsPerUnit);
    EXPECT_EQ(older->toolType, c.olderLineType);
    EXPECT_EQ(UndoDepth(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, NewUnitLineTest,
    testing::Values(UnitDialogCase{"ok", UnitDialogChoice{10.0, "millimeter (mm)", false}, 25.0,
                                   tool::Length},
                    UnitDialogCase{"cancel", std::nullopt, 1.0, tool::Unit}),
    [](const auto& info) { return std::string(info.param.name); });

// Resetting the calibration turns every unit line into a Length, keeps an edited label and
// remeasures in pixels: the 100-pixel line reads 100 with the unit " px".
TEST_F(ObjectOperationsTest, AfterResetCalibrationEveryUnitLineIsALength) {
    OpenImage(300, 300);
    MeasureObject* edited = Draw(tool::Unit, {QPointF(0, 0), QPointF(50, 0)});
    MeasureObject* plain = Draw(tool::Unit, {QPointF(0, 10), QPointF(100, 10)});
    edited->label = QStringLiteral("Scale bar");
    document().calibration = {10.0, 25.0, QStringLiteral("millimeter (mm)"), QStringLiteral(" mm")};
    observer.clear();

    ResetCalibrationCommand();
    EXPECT_EQ(edited->toolType, tool::Length);
    EXPECT_EQ(edited->label, QStringLiteral("Scale bar"));
    EXPECT_EQ(plain->toolType, tool::Length);
    EXPECT_EQ(plain->label, QStringLiteral("Length"));
    EXPECT_EQ(plain->measure(column::Length), 100.0);
    EXPECT_EQ(plain->unit, QStringLiteral(" px"));
    EXPECT_EQ(observer.statisticsRefreshes.back(), true);
}

// --- Info anchor --------------------------------------------------------------------

struct AnchorCase {
    const char* name;
    ToolType type;
    std::vector<QPointF> points;
    QPointF aux; // x = AuxNotSet: none
    bool centerFound;
    QPointF expected;
};

class InfoAnchorTest : public testing::TestWithParam<AnchorCase> {};

// InfoAnchor picks a point by tool type; the cases below cover each rule and its fallbacks.
TEST_P(InfoAnchorTest, AttachesWhereTheTypeSays) {
    const AnchorCase& c = GetParam();
    MeasureObject object;
    object.toolType = c.type;
    object.points = c.points;
    object.auxX = c.aux.x();
    object.auxY = c.aux.y();
    object.centerFound = c.centerFound;
    EXPECT_EQ(InfoAnchor(object), c.expected);
}

// An aux point whose x is AuxNotSet reads as unset.
const QPointF NoAux(AuxNotSet, 0);

// Ellipse, Perpendicular and a found Center anchor at the aux point; Length at its midpoint; Angle
// at its vertex, the second point; Circle at its second point; Rectangle at the smallest x with
// the largest y; Path and a Center not found at the first point. Negative coordinates clamp to 0,
// an Angle with too few points falls back to its first point, and no points give (0, 0).
INSTANTIATE_TEST_SUITE_P(
    Types, InfoAnchorTest,
    testing::Values(
        AnchorCase{"length_midpoint", tool::Length, {{2, 4}, {6, 10}}, NoAux, false, {4, 7}},
        AnchorCase{"ellipse_axis_midpoint",
                   tool::Ellipse,
                   {{0, 0}, {10, 0}, {5, 3}},
                   {5, 0},
                   false,
                   {5, 0}},
        AnchorCase{"angle_vertex", tool::Angle, {{0, 0}, {5, 6}, {9, 0}}, NoAux, false, {5, 6}},
        AnchorCase{"circle_center", tool::Circle, {{0, 5}, {5, 5}}, NoAux, false, {5, 5}},
        AnchorCase{"perpendicular_foot",
                   tool::Perpendicular,
                   {{0, 0}, {10, 0}, {4, 8}},
                   {4, 0},
                   false,
                   {4, 0}},
        AnchorCase{"center_found", tool::Center, {{1, 1}, {2, 2}, {3, 1}}, {2, 1}, true, {2, 1}},
        AnchorCase{"center_not_found", tool::Center, {{1, 1}, {2, 2}}, {2, 1}, false, {1, 1}},
        AnchorCase{"rectangle_bottom_left",
                   tool::Rectangle,
                   {{5, 2}, {1, 2}, {1, 8}, {5, 8}},
                   NoAux,
                   false,
                   {1, 8}},
        AnchorCase{"path_first_point", tool::Path, {{3, 2}, {9, 9}}, NoAux, false, {3, 2}},
        AnchorCase{"negative_clamped", tool::Marker1, {{-3, -0.5}}, NoAux, false, {0, 0}},
        AnchorCase{"too_few_points", tool::Angle, {{7, 1}}, NoAux, false, {7, 1}},
        AnchorCase{"no_points", tool::Length, {}, NoAux, false, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every tool from FirstMeasuring to LastMeasuring needs a non-empty name shorter than
// LabelCapacity and a non-empty tooltip; Selection has an empty name.
TEST(ToolNames, EveryDrawingToolHasANameThatFitsALabel) {
    for (ToolType type = tool::FirstMeasuring; type <= tool::LastMeasuring; ++type) {
        EXPECT_FALSE(ToolName(type).isEmpty()) << type;
        EXPECT_LT(ToolName(type).size(), LabelCapacity) << type;
        EXPECT_FALSE(ToolTooltip(type).isEmpty()) << type;
    }
    EXPECT_TRUE(ToolName(tool::Selection).isEmpty());
}

} // namespace
