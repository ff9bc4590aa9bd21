/*
 * Checks the clipboard block of measuring objects: its exact byte layout, that parsing gives back
 * what was built, that a damaged block is refused whole, how pasting lists new objects, and the
 * bounds of the clipboard picture. In the block-building tests, only the selected objects that are
 * not deleted reach the block. The byte helpers here write little-endian bytes without calling the
 * code under test, so the expected layout is fixed by the test itself. Paste tests run on the
 * DocumentTest fixture and check the object list, the undo stack, the modified flag and the
 * observer's notifications.
 */
#include "document/undo_command.h"
#include "measure/object_clipboard.h"
#include "model/tool_names.h"

#include "document_fixture.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace {

using ObjectClipboardTest = DocumentTest;

// Builds an object with a fresh guid and the tool's own points-to-finish count; its aux point and
// other fields keep their defaults, so a Length built here carries an unset aux point into the
// block.
MeasureObject Listed(ToolType type, ColorRef color, std::vector<QPointF> points,
                     bool selected = true) {
    MeasureObject object;
    object.guid = QUuid::createUuid();
    object.toolType = type;
    object.color = color;
    object.pointsToFinish = PointsToFinish(type);
    object.points = std::move(points);
    object.selected = selected;
    return object;
}

// Little-endian bytes written one by one, independent of the code under test.
void AppendInt(std::string& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}
void AppendDouble(std::string& bytes, double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
}

// Overwrites the four bytes at offset, little-endian, so that one field of a built block can be
// damaged; offset + 4 must stay within the block.
void SetInt(QByteArray& block, int offset, int32_t value) {
    for (int i = 0; i < 4; ++i)
        block[offset + i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xff);
}
// Overwrites the eight bytes of a double at offset, little-endian, for damaging one coordinate or
// aux value; offset + 8 must stay within the block.
void SetDouble(QByteArray& block, int offset, double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        block[offset + i] = static_cast<char>((bits >> (8 * i)) & 0xff);
}

// A Length (2 points) and a Path (5 points), both selected, with an
// unselected Angle between them and a selected but script-deleted Circle.
ObjectList TwoAndFivePoints() {
    ObjectList objects;
    objects.push_back(Listed(tool::Length, 0x00112233, {{1.5, 2.25}, {40, -3}}));
    objects.push_back(Listed(tool::Angle, 0x000000ff, {{5, 5}, {9, 9}, {12, 3}}, false));
    // Selected but flagged deleted: it must stay out of the block just as the unselected Angle
    // does.
    MeasureObject deleted = Listed(tool::Circle, 0x0000ff00, {{7, 7}, {9, 9}});
    deleted.deleted = true;
    objects.push_back(deleted);
    MeasureObject path =
        Listed(tool::Path, 0x00a0b0c0, {{10, 11}, {12, 13}, {14, 15}, {16.5, 17}, {-18, 19}});
    // A set aux point, so the block must carry these values rather than AuxNotSet.
    path.auxX = 3.75;
    path.auxY = -8.5;
    objects.push_back(path);
    return objects;
}

TEST(ObjectBlock, TwoObjectsOfTwoAndFivePointsFillTwoHundredAndEightBytes) {
    const QByteArray block = BuildObjectBlock(TwoAndFivePoints());
    ASSERT_EQ(block.size(), 208); // 16 x (7 points + 2 x 2 objects + 2)

    // A 32-byte header: eight zero bytes, the entry count at offset 8, then twenty zero bytes.
    std::string expected(8, '\0');
    AppendInt(expected, 2);
    expected.append(20, '\0');
    // The entries, in list order from the head.
    AppendInt(expected, 3001);
    AppendInt(expected, 0x00112233);
    // Each entry is 32 bytes: four 32-bit fields (tool code, colour, point count, points to
    // finish), then the aux x and y as doubles; the first entry starts at offset 32, the second at
    // 64.
    AppendInt(expected, 2);
    AppendInt(expected, static_cast<uint32_t>(PointsToFinish(tool::Length)));
    // The Length's unset aux point is written as AuxNotSet followed by a zero y.
    AppendDouble(expected, AuxNotSet);
    AppendDouble(expected, 0);
    AppendInt(expected, 3005);
    AppendInt(expected, 0x00a0b0c0);
    AppendInt(expected, 5);
    AppendInt(expected, static_cast<uint32_t>(PointsToFinish(tool::Path)));
    AppendDouble(expected, 3.75);
    AppendDouble(expected, -8.5);
    // All points follow all entries, in entry order, x then y: the Length's 2 points from offset
    // 96, then the Path's 5.
    for (const double v :
         {1.5, 2.25, 40.0, -3.0, 10.0, 11.0, 12.0, 13.0, 14.0, 15.0, 16.5, 17.0, -18.0, 19.0})
        AppendDouble(expected, v);
    ASSERT_EQ(expected.size(), 208u);
    for (int i = 0; i < 208; ++i)
        EXPECT_EQ(static_cast<uint8_t>(block[i]), static_cast<uint8_t>(expected[size_t(i)]))
            << "byte " << i;
}

TEST(ObjectBlock, NothingSelectedGivesNoBlock) {
    ObjectList objects = TwoAndFivePoints();
    for (MeasureObject& object : objects)
        object.selected = false;
    EXPECT_TRUE(BuildObjectBlock(objects).isEmpty());
    EXPECT_TRUE(ClipboardPictureRect(objects).isNull());
}

TEST(ObjectBlock, ParsingGivesBackWhatWasBuilt) {
    const ObjectList objects = TwoAndFivePoints();
    QByteArray block = BuildObjectBlock(objects);
    // A block may be longer than it needs, as memory blocks of other
    // programs can be.
    block.append(QByteArray(16, '\x7f'));
    const auto parsed = ParseObjectBlock(block);
    ASSERT_TRUE(parsed.has_value());
    // Only the two selected, undeleted objects come back, in the order they were built.
    ASSERT_EQ(parsed->size(), 2u);
    const MeasureObject& path = objects.back();
    EXPECT_EQ((*parsed)[0].toolType, tool::Length);
    EXPECT_EQ((*parsed)[0].color, 0x00112233u);
    EXPECT_EQ((*parsed)[0].points, objects.front().points);
    // An unset aux point survives the round trip as AuxNotSet.
    EXPECT_EQ((*parsed)[0].auxX, AuxNotSet);
    EXPECT_EQ((*parsed)[1].toolType, tool::Path);
    EXPECT_EQ((*parsed)[1].pointsToFinish, path.pointsToFinish);
    EXPECT_EQ((*parsed)[1].points, path.points);
    EXPECT_EQ((*parsed)[1].auxX, 3.75);
    EXPECT_EQ((*parsed)[1].auxY, -8.5);
}

struct DamagedBlock {
    const char* name;
    std::function<void(QByteArray&)> damage;
};

// Every case damages a copy of one good block; parsing must refuse it, and pasting must add
// nothing, record no undo step and leave the document unmodified.
TEST_F(ObjectClipboardTest, ADamagedBlockPastesNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Offsets follow the layout above: count at 8, entries at 32 and 64 with the tool at +0, the
    // point count at +8 and the aux y at +24, points from 96. Cutting to 144 bytes leaves 3 of 7
    // points; a second entry claiming 6 points needs 8 points in all, 224 bytes; the NaN
    // coordinate is the x of the fifth point, the Path's third.
    const DamagedBlock cases[] = {
        {"empty", [](QByteArray& b) { b.clear(); }},
        {"header cut short", [](QByteArray& b) { b.truncate(31); }},
        {"last point cut short", [](QByteArray& b) { b.chop(1); }},
        {"points missing", [](QByteArray& b) { b.truncate(32 + 64 + 16 * 3); }},
        {"negative count", [](QByteArray& b) { SetInt(b, 8, -1); }},
        {"count larger than the block", [](QByteArray& b) { SetInt(b, 8, 3); }},
        {"absurd count", [](QByteArray& b) { SetInt(b, 8, 0x7fffffff); }},
        {"negative point count", [](QByteArray& b) { SetInt(b, 32 + 8, -2); }},
        {"absurd point count", [](QByteArray& b) { SetInt(b, 64 + 8, 0x7fffffff); }},
        {"point count past the end", [](QByteArray& b) { SetInt(b, 64 + 8, 6); }},
        {"unknown tool", [](QByteArray& b) { SetInt(b, 64, 3214); }},
        {"coordinate not a number", [nan](QByteArray& b) { SetDouble(b, 96 + 16 * 4, nan); }},
        {"auxiliary point not a number", [nan](QByteArray& b) { SetDouble(b, 64 + 24, nan); }},
    };
    OpenImage();
    MeasureObject* existing = Draw(tool::Length, {{3, 3}, {20, 20}});
    ASSERT_NE(existing, nullptr);
    const QUuid existingGuid = existing->guid;
    // The existing Length's undo entry and the modified flag are cleared, so any change a damaged
    // paste made would show.
    ClearUndo();
    document().modified = false;
    const QByteArray good = BuildObjectBlock(TwoAndFivePoints());
    // The undamaged block does parse, so each refusal below comes from its damage alone.
    ASSERT_TRUE(ParseObjectBlock(good).has_value());

    for (const DamagedBlock& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray block = good;
        c.damage(block);
        EXPECT_FALSE(ParseObjectBlock(block).has_value());
        EXPECT_EQ(PasteObjectBlock(block), 0);
        EXPECT_EQ(ListedGuids(), std::vector<QUuid>{existingGuid});
        EXPECT_EQ(UndoDepth(), 0);
        EXPECT_FALSE(document().modified);
    }
}

TEST_F(ObjectClipboardTest, PastedObjectsAreNewMeasuredLengthsAtTheHead) {
    OpenImage(200, 100);
    bool unitDialogShown = false;
    // The hook records whether a unit dialog is asked for; pasting a Unit line must not ask.
    SetUnitDialogHook([&](const UnitDialogRequest&) -> std::optional<UnitDialogChoice> {
        unitDialogShown = true;
        return std::nullopt;
    });
    document().calibration.pixelsPerUnit = 4;
    const Calibration calibration = document().calibration;

    ObjectList copied;
    // A copied Unit line, which the paste lists as a Length.
    copied.push_back(Listed(tool::Unit, 0x000000ff, {{10, 10}, {50, 40}}));
    copied.push_back(Listed(tool::Rectangle, 0x00ff0000, {{60, 20}, {90, 20}, {90, 60}, {60, 60}}));
    const QUuid copiedGuids[] = {copied.front().guid, copied.back().guid};
    MeasureObject* existing = Draw(tool::Angle, {{5, 5}, {30, 5}, {30, 30}});
    ASSERT_NE(existing, nullptr);
    const QUuid existingGuid = existing->guid;
    ClearUndo();
    document().modified = false;
    // Clears earlier notifications so the counts below belong to the paste alone.
    observer.clear();

    ASSERT_EQ(PasteObjectBlock(BuildObjectBlock(copied)), 2);

    const ObjectList& objects = document().objects;
    ASSERT_EQ(objects.size(), 3u);
    // Each entry goes to the head in turn: the last one copied ends up first.
    auto it = objects.begin();
    const MeasureObject& rectangle = *it++;
    const MeasureObject& length = *it++;
    EXPECT_EQ(it->guid, existingGuid);

    EXPECT_EQ(length.toolType, tool::Length);
    EXPECT_EQ(length.label, ToolName(tool::Length));
    EXPECT_EQ(length.color, 0x000000ffu);
    EXPECT_EQ(length.points, copied.front().points);
    // The line runs from (10,10) to (50,40), 50 pixels, so at 4 pixels per unit it measures 12.5.
    EXPECT_DOUBLE_EQ(length.measure(column::Length), 50.0 / 4);
    EXPECT_EQ(rectangle.toolType, tool::Rectangle);
    EXPECT_EQ(rectangle.label, ToolName(tool::Rectangle));
    EXPECT_EQ(rectangle.color, 0x00ff0000u);
    EXPECT_EQ(rectangle.points, copied.back().points);
    // 30 by 40 pixels is 1200 square pixels; divided by 4 squared that gives 75 square units.
    EXPECT_DOUBLE_EQ(rectangle.measure(column::Area), 30.0 * 40 / 16);
    // Pasted objects get new guids of their own and come in unselected.
    for (const MeasureObject* pasted : {&length, &rectangle}) {
        EXPECT_FALSE(pasted->guid.isNull());
        EXPECT_NE(pasted->guid, copiedGuids[0]);
        EXPECT_NE(pasted->guid, copiedGuids[1]);
        EXPECT_FALSE(pasted->selected);
    }
    EXPECT_NE(length.guid, rectangle.guid);

    // Pasting a unit line leaves both calibration values untouched and shows no dialog.
    EXPECT_FALSE(unitDialogShown);
    EXPECT_EQ(document().calibration.pixelsPerUnit, calibration.pixelsPerUnit);
    EXPECT_EQ(document().calibration.unitValue, calibration.unitValue);
    EXPECT_TRUE(document().modified);
    // Rows for both, a repaint and the statistics.
    EXPECT_EQ(observer.rowsChanged.size(), 2u);
    EXPECT_GE(observer.viewInvalidations, 1);
    ASSERT_FALSE(observer.statisticsRefreshes.empty());
    EXPECT_TRUE(observer.statisticsRefreshes.back());

    // One undo step takes both away again.
    ASSERT_EQ(UndoDepth(), 1);
    EXPECT_EQ(UndoEntries().front().kind, UndoKind::ObjectsReplaced);
    Undo();
    EXPECT_EQ(ListedGuids(), std::vector<QUuid>{existingGuid});
}

TEST_F(ObjectClipboardTest, PastingWithoutAnImageOrInAScriptRecordsNoUndo) {
    const QByteArray block = BuildObjectBlock(TwoAndFivePoints());
    // Without an open image the paste still lists the two selected objects but records no undo
    // step.
    EXPECT_EQ(PasteObjectBlock(block), 2);
    EXPECT_EQ(document().objects.size(), 2u);
    EXPECT_EQ(UndoDepth(), 0);

    OpenImage();
    // While a script runs, pasting also adds its objects without an undo entry.
    TheSettings().scriptRunning = true;
    EXPECT_EQ(PasteObjectBlock(block), 2);
    EXPECT_EQ(document().objects.size(), 4u);
    EXPECT_EQ(UndoDepth(), 0);
}

struct PictureCase {
    const char* name;
    std::vector<QPointF> first, second;
    QRect expected; // left, top, right, bottom as a Windows RECT
};

// Bounds of selected objects only: the unselected line reaching far out is ignored. When the
// bounds start left of or above the image, the rectangle is shifted rather than clipped, so its
// left or top becomes zero and its size stays: x from -12 to 30 becomes 0 to 42.
TEST(ObjectClipboardPicture, TheBoundsOfTheSelectionStartAtZeroAtTheLatest) {
    const PictureCase cases[] = {
        {"inside the image",
         {{10, 20}, {30, 25}},
         {{15, 5}, {12, 40}},
         QRect(QPoint(10, 5), QPoint(30, 40))},
        {"left of the image",
         {{-12, 20}, {30, 25}},
         {{15, 5}, {12, 40}},
         QRect(QPoint(0, 5), QPoint(42, 40))},
        {"above the image",
         {{10, 20}, {30, 25}},
         {{15, -5}, {12, 40}},
         QRect(QPoint(10, 0), QPoint(30, 45))},
        {"left of and above",
         {{-3, -4}, {7, 6}},
         {{1, 1}, {2, 2}},
         QRect(QPoint(0, 0), QPoint(10, 10))},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectList objects;
        objects.push_back(Listed(tool::Length, 0, c.first));
        objects.push_back(Listed(tool::Length, 0, c.second));
        objects.push_back(Listed(tool::Length, 0, {{-500, -500}, {900, 900}}, false));
        const QRect rect = ClipboardPictureRect(objects);
        EXPECT_EQ(rect.left(), c.expected.left());
        EXPECT_EQ(rect.top(), c.expected.top());
        EXPECT_EQ(rect.right(), c.expected.right());
        EXPECT_EQ(rect.bottom(), c.expected.bottom());
    }
}

// The second point is the circle's centre, as the expected square shows: centre (40, 50) with
// radius 20 gives 20..60 by 30..70.
TEST(ObjectClipboardPicture, ACircleCountsWithItsWholeSquare) {
    ObjectList objects;
    objects.push_back(Listed(tool::Circle, 0, {{60, 50}, {40, 50}}));
    const QRect rect = ClipboardPictureRect(objects);
    EXPECT_EQ(rect, QRect(QPoint(20, 30), QPoint(60, 70)));
}

} // namespace
