// The list's rows follow the objects of the open image: measured, measured
// again, retyped, selected, renamed, deleted and undone; and they outlive the
// image.
#include "list_fixture.h"

#include "document/document_operations.h"
#include "document/undo_command.h"
#include "lists/list_save_question.h"
#include "measure/compute_measures.h"

#include <gtest/gtest.h>

namespace {

using RowsFollowObjects = ListTest;

TEST_F(RowsFollowObjects, MeasuringAddsOneRowAndMeasuringAgainUpdatesIt) {
    OpenImage();
    // A line from (0,0) to (30,40) measures 50, the hypotenuse of a 3-4-5 triangle.
    MeasureObject* length = Draw(tool::Length, {{0, 0}, {30, 40}});
    ASSERT_NE(length, nullptr);
    ASSERT_EQ(RowIdentifiers(), std::vector<QUuid>{length->guid});
    const ListEntry* entry = list().find(length->guid);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->toolType, tool::Length);
    EXPECT_EQ(entry->label, QStringLiteral("Length"));
    // The unit text keeps its leading space.
    EXPECT_EQ(entry->unit, QStringLiteral(" px"));
    EXPECT_EQ(entry->values, length->measures);
    EXPECT_DOUBLE_EQ(entry->values[slot::Length], 50.0);
    EXPECT_TRUE(list().modified);

    length->points[1] = QPointF(0, 12);
    // Recomputing after moving the end to (0,12) updates the same row: there is still one row, now
    // with length 12.
    ComputeMeasures(*length);
    ASSERT_EQ(list().rowCount(), 1);
    EXPECT_DOUBLE_EQ(list().find(length->guid)->values[slot::Length], 12.0);
}

TEST_F(RowsFollowObjects, DeleteRemovesTheRowAndUndoBringsItBack) {
    OpenImage();
    const QUuid first = Draw(tool::Length, {{0, 0}, {10, 0}})->guid;
    MeasureObject* second = Draw(tool::Circle, {{20, 20}, {25, 20}});
    const QUuid secondId = second->guid;
    ASSERT_EQ(RowIdentifiers(), (std::vector<QUuid>{first, secondId}));

    second->selected = true;
    // Deleting the selected circle removes both its row and its entry.
    DeleteSelected();
    EXPECT_EQ(RowIdentifiers(), std::vector<QUuid>{first});
    EXPECT_EQ(list().find(secondId), nullptr);

    // Undo restores the row in its old place after the first one, with its tool type.
    ASSERT_EQ(Undo(), UndoResult::ObjectsChanged);
    EXPECT_EQ(RowIdentifiers(), (std::vector<QUuid>{first, secondId}));
    ASSERT_NE(list().find(secondId), nullptr);
    EXPECT_EQ(list().find(secondId)->toolType, tool::Circle);
}

TEST_F(RowsFollowObjects, RowsOutliveTheImageUntilANewList) {
    OpenImage();
    const QUuid old = Draw(tool::Length, {{0, 0}, {10, 0}})->guid;
    // ResetDocument(false) closes the image but keeps its rows, so the new image's rows follow the
    // old ones.
    ResetDocument(false);
    OpenImage(80, 60);
    const QUuid next = Draw(tool::Angle, {{0, 0}, {10, 0}, {10, 10}})->guid;
    EXPECT_EQ(RowIdentifiers(), (std::vector<QUuid>{old, next}));
    // An angle is measured without a unit.
    EXPECT_TRUE(list().find(next)->unit.isNull());

    // The old row's object is gone: it cannot be renamed, and selecting it
    // selects nothing in the image.
    EXPECT_FALSE(RenameListRow(0, QStringLiteral("Old")));
    EXPECT_EQ(list().find(old)->label, QStringLiteral("Length"));
    // The row shows as selected, but the open image's only object, the angle, stays unselected.
    SelectListRow(0, true);
    EXPECT_TRUE(list().rows()[0].selected);
    EXPECT_FALSE(document().objects.front().selected);

    list().fileName = QStringLiteral("/nowhere/kept.orl");
    // Answering No discards the named list without saving. NewList then empties the entries and
    // rows, clears the name and clears the modified flag.
    ASSERT_TRUE(NewList({[](bool, bool&) { return SaveAnswer::No; }, nullptr}));
    EXPECT_EQ(list().rowCount(), 0);
    EXPECT_EQ(list().entryCount(), 0);
    EXPECT_TRUE(list().fileName.isEmpty());
    EXPECT_FALSE(list().modified);
}

TEST_F(RowsFollowObjects, RetypingKeepsTheRowAndTakesTheNewDefaultLabel) {
    OpenImage();
    MeasureObject* path = Draw(tool::Path, {{0, 0}, {20, 0}, {20, 20}});
    ASSERT_NE(path, nullptr);
    ChangeType(*path, tool::Area);
    // The row is updated rather than replaced: the triangle (0,0), (20,0), (20,20) has area
    // 20*20/2 = 200, and the label becomes the new type's default.
    ComputeMeasures(*path);
    ASSERT_EQ(list().rowCount(), 1);
    const ListEntry* entry = list().find(path->guid);
    EXPECT_EQ(entry->toolType, tool::Area);
    EXPECT_EQ(entry->label, QStringLiteral("Area"));
    EXPECT_DOUBLE_EQ(entry->values[slot::Area], 200.0);
}

TEST_F(RowsFollowObjects, AnEmptyUnitTextIsFilledInByType) {
    // The calibration unit is used only for types whose own unit text is empty and that take a
    // unit.
    document().calibration.unitAbbreviation = QStringLiteral(" mm");
    struct Case {
        ToolType type;
        QString objectUnit;
        QString listedUnit; // null: none
    };
    const Case cases[] = {
        {tool::Unit, QString(), QStringLiteral("pixels")},
        {tool::Angle, QString(), QString()},
        {tool::Length, QString(), QStringLiteral(" mm")},
        {tool::Circle, QStringLiteral(" in"), QStringLiteral(" in")},
    };
    for (const Case& c : cases) {
        MeasureObject object;
        object.guid = QUuid::createUuid();
        object.toolType = c.type;
        object.unit = c.objectUnit;
        // ListObject lists an object directly, without drawing it in an image.
        ListObject(object);
        ASSERT_NE(list().find(object.guid), nullptr);
        EXPECT_EQ(list().find(object.guid)->unit, c.listedUnit) << c.type;
        // isNull is checked on its own because QString's == treats null and empty strings as
        // equal.
        EXPECT_EQ(list().find(object.guid)->unit.isNull(), c.listedUnit.isNull()) << c.type;
        // The object keeps its own text.
        EXPECT_EQ(object.unit, c.objectUnit);
    }
}

TEST_F(RowsFollowObjects, CropRectanglesAreNeverListed) {
    OpenImage();
    Draw(tool::CropRectangle, {{0, 0}, {10, 10}});
    EXPECT_EQ(list().entryCount(), 0);
    EXPECT_EQ(list().rowCount(), 0);
}

TEST_F(RowsFollowObjects, SelectionIsMirroredBothWays) {
    OpenImage();
    MeasureObject* a = Draw(tool::Length, {{0, 0}, {10, 0}});
    MeasureObject* b = Draw(tool::Length, {{0, 5}, {10, 5}});
    // Selecting every object in the image selects every row as well.
    SelectAll();
    EXPECT_TRUE(list().rows()[0].selected);
    EXPECT_TRUE(list().rows()[1].selected);

    // Deselecting a row deselects only its own object.
    SelectListRow(list().rowOf(a->guid), false);
    EXPECT_FALSE(a->selected);
    EXPECT_TRUE(b->selected);
    EXPECT_FALSE(list().rows()[static_cast<size_t>(list().rowOf(a->guid))].selected);

    const MeasureObject* c = Draw(tool::Length, {{0, 9}, {10, 9}});
    SelectNone();
    // The range runs from row 1 past the last of the three rows, so only rows 1 and 2, objects b
    // and c, are selected.
    SelectListRowRange(1, 5, true);
    EXPECT_FALSE(a->selected);
    EXPECT_TRUE(b->selected);
    EXPECT_TRUE(c->selected);
    EXPECT_EQ(list().selectedRowCount(), 2);

    SelectNone();
    SelectAllListRows();
    EXPECT_TRUE(a->selected);
    EXPECT_TRUE(b->selected);
    EXPECT_EQ(list().selectedRowCount(), 3);
}

TEST_F(RowsFollowObjects, RenamingChangesObjectAndEntryAndCutsTheText) {
    OpenImage();
    MeasureObject* length = Draw(tool::Length, {{0, 0}, {10, 0}});
    const QString longName(80, QLatin1Char('n'));
    // The 80-character name is cut to 63 characters in both the object and the entry.
    ASSERT_TRUE(RenameListRow(0, longName));
    EXPECT_EQ(length->label, longName.left(63));
    EXPECT_EQ(list().find(length->guid)->label, longName.left(63));
    // An empty name is refused and the label is left as it was.
    EXPECT_FALSE(RenameListRow(0, QString()));
    EXPECT_EQ(length->label, longName.left(63));
}

TEST_F(RowsFollowObjects, DeleteCommandRemovesSelectedRowsOfEveryImage) {
    OpenImage();
    const QUuid old = Draw(tool::Length, {{0, 0}, {10, 0}})->guid;
    ResetDocument(false);
    OpenImage();
    const QUuid kept = Draw(tool::Length, {{0, 0}, {10, 0}})->guid;
    const QUuid removed = Draw(tool::Rectangle, {{1, 1}, {9, 9}})->guid;
    // One selected row belongs to the closed image and one to the open image.
    SelectListRow(list().rowOf(old), true);
    SelectListRow(list().rowOf(removed), true);

    // Selected rows of both images are removed, and the statistics drop their entries.
    DeleteSelectedListRows();
    EXPECT_EQ(RowIdentifiers(), std::vector<QUuid>{kept});
    EXPECT_EQ(ListedGuids(), std::vector<QUuid>{kept});
    EXPECT_EQ(TheStatistics().block(tool::Length).entryCount, 1);
    EXPECT_EQ(TheStatistics().block(tool::Rectangle).entryCount, 0);

    // Undo brings the object back, and with it its row; the other image's
    // row is gone for good.
    Undo();
    // Only the open image's rectangle returns, placed after the kept row.
    EXPECT_EQ(RowIdentifiers(), (std::vector<QUuid>{kept, removed}));
}

} // namespace
