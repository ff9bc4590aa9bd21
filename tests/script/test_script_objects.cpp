// FOREACH OBJECT, object properties, deletion marks and the single undo
// entry of a run.
#include "document/undo_command.h"
#include "model/tool_type.h"
#include "model/undo_stack.h"
#include "script/script_errors.h"
#include "script_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class ScriptObjectTest : public ScriptTest {
protected:
    // Three objects are drawn on a 40 × 30 image and labelled. The observer is cleared afterwards
    // so that only the row changes a run makes are recorded.
    void SetUp() override {
        ScriptTest::SetUp();
        OpenImage(40, 30);
        // Listed newest first: the circle, then the area, then the length.
        length = Draw(tool::Length, {QPointF(0, 0), QPointF(3, 4)}, false);
        area = Draw(tool::Area,
                    {QPointF(10, 10), QPointF(20, 10), QPointF(20, 20), QPointF(10, 20)}, false);
        circle = Draw(tool::Circle, {QPointF(5, 15), QPointF(9, 15), QPointF(7, 17)}, false);
        ASSERT_TRUE(length && area && circle);
        length->label = QStringLiteral("first");
        area->label = QStringLiteral("second");
        circle->label = QStringLiteral("third");
        observer.clear();
    }

    int CountOfType(ToolType type) const {
        return static_cast<int>(
            std::count_if(document().objects.begin(), document().objects.end(),
                          [type](const MeasureObject& o) { return o.toolType == type; }));
    }

    MeasureObject* length = nullptr;
    MeasureObject* area = nullptr;
    MeasureObject* circle = nullptr;
};

// FOREACH runs in list order, newest first, and ":0" prints a number without decimals.
TEST_F(ScriptObjectTest, ForeachVisitsObjectsInListOrderAndReadsTheirProperties) {
    const ScriptRunResult result =
        Run(QStringLiteral("{ FOREACH OBJECT { ECHO(OBJ.LABEL, ':', OBJ.TYPE:0, ' ') } "
                           "ECHO(T.CIRCLE:0, T.AREA:0, T.LENGTH:0) }"));
    EXPECT_EQ(result.errorCode, 0);
    EXPECT_EQ(output, QStringLiteral("third:9 second:7 first:2 972"));
    // Each visited object's row is refreshed after its pass.
    EXPECT_EQ(observer.rowsChanged, (std::vector<QUuid>{circle->guid, area->guid, length->guid}));
}

TEST_F(ScriptObjectTest, MeasureSlotsReadAndWrite) {
    // The length runs from (0, 0) to (3, 4), so OBJ.LENGTH is 5. The length has no area, so its
    // CUSTOM1 = 0 * 2 = 0.
    Run(QStringLiteral(
        "{ FOREACH OBJECT { OBJ.CUSTOM1 = OBJ.AREA * 2; OBJ.CUSTOM2 = OBJ.LENGTH } }"));
    EXPECT_DOUBLE_EQ(area->measures[slot::Custom1], 2 * area->measures[slot::Area]);
    EXPECT_GT(area->measures[slot::Custom1], 0);
    // A measure that does not exist reads as 0.
    EXPECT_EQ(length->measures[slot::Custom1], 0.0);
    EXPECT_DOUBLE_EQ(length->measures[slot::Custom2], 5.0);

    // 'n' + OBJ.TYPE joins text and number, giving "n2" for the length. A number written to INFO
    // is stored as its text, and the unit keeps its first 15 characters.
    Run(QStringLiteral(
        "{ FOREACH OBJECT { OBJ.LABEL = 'n' + OBJ.TYPE; OBJ.INFO = 1.5; OBJ.UNITSTR = '"
        "a-very-long-unit-name' } }"));
    EXPECT_EQ(length->label, QStringLiteral("n2"));
    EXPECT_EQ(length->infoText, QStringLiteral("1.5"));
    EXPECT_EQ(length->unit, QStringLiteral("a-very-long-uni")); // 15 characters
}

TEST_F(ScriptObjectTest, PropertyErrors) {
    // Type is read-only even in skipped code. After OBJ.DELETE() the object is no longer current,
    // so reading it fails. A FOREACH inside another is refused.
    const struct {
        const char* script;
        int error;
    } cases[] = {
        {"{ OBJ.AREA = 1 }", script_error::NoCurrentObject},
        {"{ ECHO(OBJ.AREA) }", script_error::NoCurrentObject},
        {"{ OBJ.LABEL = 'x' }", 0}, // text properties without an object: nothing happens
        {"{ FOREACH OBJECT { OBJ.TYPE = 3 } }", script_error::ObjectTypeReadOnly},
        {"{ IF (0) { OBJ.TYPE = 3 } }", script_error::ObjectTypeReadOnly}, // also while skipping
        {"{ FOREACH OBJECT { OBJ.AREA = 'big' } }", script_error::ExpectedNumber},
        {"{ FOREACH OBJECT { OBJ.COLOUR = 1 } }", script_error::UnknownIdentifier},
        {"{ IMG.WIDTH = 3 }", script_error::UnknownIdentifier},
        {"{ FOREACH OBJECT { OBJ.DELETE() ECHO(OBJ.AREA) } }", script_error::NoCurrentObject},
        {"{ FOREACH OBJECT { FOREACH OBJECT { } } }", script_error::NestedForeach},
        {"{ FOREACH { } }", script_error::MissingObjectKeyword},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(Run(QString::fromUtf8(c.script)).errorCode, c.error);
    }
    // A run that stops at an error still deletes what it marked before it.
    EXPECT_EQ(document().objects.size(), 2u);
    EXPECT_EQ(CountOfType(tool::Circle), 0);
}

TEST_F(ScriptObjectTest, BreakInForeachNeedsAnEnclosingWhile) {
    // BREAK inside FOREACH leaves the enclosing WHILE, not only the FOREACH: "x" is never echoed,
    // and in the counting script the loop stops at n == 2 on the second object.
    EXPECT_EQ(Run(QStringLiteral("{ FOREACH OBJECT { BREAK } }")).errorCode,
              script_error::BreakNotAllowed);
    Run(QStringLiteral("{ WHILE (1) { FOREACH OBJECT { BREAK } ECHO(\"x\") } ECHO(\"done\") }"));
    EXPECT_EQ(output, QStringLiteral("done"));
    Run(QStringLiteral(
        "{ n = 0; WHILE (1) { FOREACH OBJECT { n++; IF (n == 2) BREAK } } ECHO(n:0) }"));
    EXPECT_EQ(output, QStringLiteral("2"));
}

TEST_F(ScriptObjectTest, WithoutObjectsTheBodyIsOnlyRead) {
    // With no objects the body is checked but not run, so a lone BREAK passes while a nested
    // FOREACH is still refused.
    document().objects.clear();
    EXPECT_EQ(Run(QStringLiteral("{ FOREACH OBJECT { BREAK } ECHO('ok') }")).errorCode, 0);
    EXPECT_EQ(output, QStringLiteral("ok"));
    EXPECT_EQ(Run(QStringLiteral("{ FOREACH OBJECT { FOREACH OBJECT { } } }")).errorCode,
              script_error::NestedForeach);
}

TEST_F(ScriptObjectTest, DeletedObjectsGoWhenTheRunEnds) {
    // A marked object is skipped by the next FOREACH of the same run, and it is removed, with its
    // row removal reported, when the run ends.
    const QUuid circleGuid = circle->guid;
    Run(QStringLiteral("{ FOREACH OBJECT { IF (OBJ.TYPE == T.CIRCLE) OBJ.DELETE() } "
                       "FOREACH OBJECT { ECHO(OBJ.LABEL, ' ') } }"));
    EXPECT_EQ(output, QStringLiteral("second first "));
    EXPECT_EQ(CountOfType(tool::Circle), 0);
    EXPECT_EQ(document().objects.size(), 2u);
    ASSERT_FALSE(observer.rowsRemoved.empty());
    EXPECT_EQ(observer.rowsRemoved.front(), circleGuid);
}

TEST_F(ScriptObjectTest, OneUndoEntryRestoresEverythingTheRunChanged) {
    const QImage before = document().image.copy();
    const int depth = UndoDepth();
    // The pixel write, the deletions and SELECTALL all fall into one undo entry. Writing 300
    // stores 300 % 256 = 44 in bytes 3 to 5 of row 1, the three channels of pixel 1. G-- lowers
    // byte 7, the green of pixel 2.
    Run(QStringLiteral("{ IMG.PX[1, 1] = 300; IMG.PX[2, 1].G--; "
                       "FOREACH OBJECT { OBJ.DELETE() } SELECTALL() }"));
    EXPECT_EQ(UndoDepth(), depth + 1);
    EXPECT_EQ(UndoEntries().front().kind, UndoKind::EverythingChange);
    EXPECT_TRUE(document().objects.empty());
    EXPECT_TRUE(document().modified);
    const uchar* row = document().image.constScanLine(1);
    EXPECT_EQ(row[3], 300 % 256);
    EXPECT_EQ(row[4], 300 % 256);
    EXPECT_EQ(row[5], 300 % 256);
    EXPECT_EQ(row[7], static_cast<uchar>(before.constScanLine(1)[7] - 1));

    // One undo brings back all three objects and the original pixels.
    Undo();
    EXPECT_EQ(document().objects.size(), 3u);
    EXPECT_EQ(document().image, before);
}

TEST_F(ScriptObjectTest, PixelWritesKeepTheLowByte) {
    // Only the low byte is kept: -1 becomes 255, 256 becomes 0 and 7.9 becomes 7. 255 + 1 wraps to
    // 0 in bytes 9 to 11 of pixel 3, of which bytes 9 and 11 are checked. Byte 5 is the red of
    // pixel 1 and byte 6 the blue of pixel 2.
    Run(QStringLiteral("{ IMG.PX[0, 0] = -1; IMG.PX[1, 0].R = 256; IMG.PX[2, 0].B = 7.9; "
                       "IMG.PX[3, 0] = 255; IMG.PX[3, 0]++ }"));
    const uchar* row = document().image.constScanLine(0);
    EXPECT_EQ(row[0], 255);
    EXPECT_EQ(row[5], 0);
    EXPECT_EQ(row[6], 7);
    EXPECT_EQ(row[9], 0);
    EXPECT_EQ(row[11], 0);

    const struct {
        const char* script;
        int error;
    } errors[] = {
        {"{ IMG.PX[40, 0] = 1 }", script_error::ValueOutOfRange},
        {"{ IMG.PX[0, 0] 1 }", script_error::UnknownCommandOrOperator},
        {"{ IMG.PX[0, 0] = 'a' }", script_error::ExpectedNumber},
        {"{ IMG.PX[0 0] = 1 }", script_error::MissingListSeparator},
    };
    for (const auto& c : errors) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(Run(QString::fromUtf8(c.script)).errorCode, c.error);
    }
}

TEST_F(ScriptObjectTest, CalibrationWrites) {
    Run(QStringLiteral(
        "{ IMG.UNIT = 2; IMG.UNITSTR = 'millimeters'; IMG.UNITSHORT = ' mm-long' }"));
    EXPECT_EQ(document().calibration.pixelsPerUnit, 2.0);
    EXPECT_EQ(document().calibration.unitName, QStringLiteral("millimeters"));
    // The short unit keeps its first 6 characters. The length's 5 pixels at 2 pixels per unit give
    // 2.5.
    EXPECT_EQ(document().calibration.unitAbbreviation, QStringLiteral(" mm-lo")); // 6 characters
    // The measures follow the new calibration.
    EXPECT_DOUBLE_EQ(length->measures[slot::Length], 2.5);

    // A scale of 0 and a text value are both refused, and each refused write leaves the scale at
    // 2.
    EXPECT_EQ(Run(QStringLiteral("{ IMG.UNIT = 0 }")).errorCode, script_error::ValueOutOfRange);
    EXPECT_EQ(Run(QStringLiteral("{ IMG.UNIT = 'x' }")).errorCode, script_error::ExpectedNumber);
    EXPECT_EQ(document().calibration.pixelsPerUnit, 2.0);
}

TEST_F(ScriptObjectTest, CommandsNeedTheirInput) {
    EXPECT_EQ(Run(QStringLiteral("{ INVERT() }")).errorCode, 0);
    ResetProcessDocument();
    const ScriptRunResult noImage = Run(QStringLiteral("{ INVERT() }"));
    EXPECT_EQ(noImage.errorCode, script_error::NoImage);
    EXPECT_EQ(noImage.errorLine, 1);
    EXPECT_EQ(Run(QStringLiteral("{ IF (0) INVERT() ECHO('skipped') }")).errorCode, 0);
    EXPECT_EQ(output, QStringLiteral("skipped"));
}

} // namespace
