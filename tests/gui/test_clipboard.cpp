// Copy, Cut and Paste of measurement objects through the system clipboard,
// as the main window runs them.
#include "test_main_window_support.h"

#include "document/undo_command.h"
#include "lists/list_entries.h"
#include "measure/compute_measures.h"
#include "measure/object_clipboard.h"
#include "measure/object_operations.h"
#include "measure/ui/object_clipboard_mime.h"
#include "model/tool_names.h"
#include "shell/command_table.h"
#include "shell/ui/panel_container_widget.h"
#include "shell/ui/tool_strip_widget.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QSvgRenderer>

#include <algorithm>
#include <vector>

namespace {

// The clipboard format that carries the raw object block, as opposed to the SVG and PNG pictures
// that Copy also places there.
const QString BlockFormat = QString::fromLatin1(ObjectsMimeType);

// Each test starts and ends with an empty clipboard, so one test's Copy cannot leave Paste enabled
// in the next. The Image panel is made active because Cut is offered only there.
class ClipboardTest : public ShownMainWindowTest {
protected:
    void SetUp() override {
        ShownMainWindowTest::SetUp();
        QGuiApplication::clipboard()->clear();
        openSample("ihc-micrograph.jpg"); // 512 x 512
        window_->panels()->activatePanel(PanelKind::Image);
    }
    void TearDown() override {
        QGuiApplication::clipboard()->clear();
        ShownMainWindowTest::TearDown();
    }

    // A listed, measured object at the head of the list.
    static MeasureObject& Add(ToolType type, ColorRef color, std::vector<QPointF> points,
                              bool selected = true) {
        // The object is created with its tool's point count, then filled in. It is pushed to the
        // head of the document's list, so later calls to Add sit in front of earlier ones. Its
        // measures are computed on the listed copy, so the tests can read them back.
        MeasureObject object = CreateObject(PointsToFinish(type));
        object.toolType = type;
        object.color = color;
        object.label = ToolName(type);
        object.points = std::move(points);
        object.selected = selected;
        TheDocument().objects.push_front(std::move(object));
        MeasureObject& listed = TheDocument().objects.front();
        ComputeMeasures(listed);
        return listed;
    }

    // Returns an empty array when the clipboard holds no MIME data at all.
    static QByteArray ClipboardBlock() {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data ? data->data(BlockFormat) : QByteArray();
    }

    // The clipboard takes ownership of the QMimeData, so the raw pointer is not deleted here.
    static void PutOnClipboard(const QByteArray& block) {
        auto* data = new QMimeData;
        data->setData(BlockFormat, block);
        QGuiApplication::clipboard()->setMimeData(data);
    }
};

// The list ends up as unit, area, angle from the head. Only the unit and area objects are
// selected, so only they are copied.
TEST_F(ClipboardTest, CopiedObjectsPasteAsNewObjectsAndUndoTakesThemAway) {
    Document& document = TheDocument();
    document.calibration.pixelsPerUnit = 2.0;
    const Calibration calibration = document.calibration;
    Add(tool::Angle, 0x00808080, {{5, 5}, {40, 5}, {40, 40}}, false);
    const MeasureObject& area =
        Add(tool::Area, 0x0000ff00, {{100, 100}, {160, 100}, {160, 140}, {100, 140}});
    const MeasureObject& unit = Add(tool::Unit, 0x000000ff, {{10, 200}, {70, 280}});
    const std::vector<QUuid> before = {unit.guid, area.guid, document.objects.back().guid};
    const auto unitPoints = unit.points;
    const auto areaPoints = area.points;
    // Starting from no undo steps and an unmodified document shows that Copy changes neither, and
    // that Paste adds exactly one step.
    ClearUndo();
    document.modified = false;

    // Paste is disabled because SetUp emptied the clipboard.
    EXPECT_FALSE(window_->commandEnabled(command::Paste));
    ASSERT_TRUE(window_->commandEnabled(command::Copy));
    ASSERT_TRUE(window_->runCommand(command::Copy));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(QStringLiteral("image/svg+xml")));
    EXPECT_TRUE(data->hasFormat(QStringLiteral("image/png")));
    // Two objects of 2 and 4 points: 16 x (6 + 4 + 2) bytes.
    EXPECT_EQ(ClipboardBlock().size(), 192);
    EXPECT_EQ(document.objects.size(), 3u);
    EXPECT_FALSE(document.modified);

    ASSERT_TRUE(window_->commandEnabled(command::Paste));
    ASSERT_TRUE(window_->runCommand(command::Paste));
    ASSERT_EQ(document.objects.size(), 5u);
    // The copy walked the list from the head (unit line, area) and each
    // pasted object went to the head in turn.
    auto it = document.objects.begin();
    const MeasureObject& pastedArea = *it++;
    const MeasureObject& pastedLength = *it++;
    std::vector<QUuid> rest;
    for (; it != document.objects.end(); ++it)
        rest.push_back(it->guid);
    EXPECT_EQ(rest, before);

    EXPECT_EQ(pastedLength.toolType, tool::Length);
    EXPECT_EQ(pastedLength.label, ToolName(tool::Length));
    EXPECT_EQ(pastedLength.points, unitPoints);
    EXPECT_EQ(pastedLength.color, 0x000000ffu);
    // The unit line from (10, 200) to (70, 280) is 100 pixels long. At 2 pixels per unit that
    // gives 50, so the pasted line measures as a Length.
    EXPECT_DOUBLE_EQ(pastedLength.measure(column::Length), 100.0 / 2);
    EXPECT_EQ(pastedArea.toolType, tool::Area);
    EXPECT_EQ(pastedArea.points, areaPoints);
    EXPECT_EQ(pastedArea.color, 0x0000ff00u);
    // The 60 x 40 rectangle covers 2400 square pixels, divided by 2 squared to give 600.
    EXPECT_DOUBLE_EQ(pastedArea.measure(column::Area), 60.0 * 40 / 4);
    for (const MeasureObject* pasted : {&pastedArea, &pastedLength}) {
        EXPECT_EQ(std::count(before.begin(), before.end(), pasted->guid), 0);
        // Each has its row in the measurements list.
        EXPECT_NE(TheMeasurementsList().find(pasted->guid), nullptr);
    }
    // Pasting a unit line does not touch the calibration, because it comes back as a plain Length.
    EXPECT_EQ(document.calibration.pixelsPerUnit, calibration.pixelsPerUnit);
    EXPECT_EQ(document.calibration.unitValue, calibration.unitValue);
    EXPECT_TRUE(document.modified);

    // Both pasted objects form a single undo step, so one Undo restores the original three in
    // their original order.
    ASSERT_EQ(UndoDepth(), 1);
    ASSERT_TRUE(window_->runCommand(command::Undo));
    std::vector<QUuid> afterUndo;
    for (const MeasureObject& object : document.objects)
        afterUndo.push_back(object.guid);
    EXPECT_EQ(afterUndo, before);
}

TEST_F(ClipboardTest, CutRemovesTheSelectedObjectsThatPasteBrings) {
    Document& document = TheDocument();
    const MeasureObject& kept = Add(tool::Length, 0, {{1, 1}, {30, 30}}, false);
    const QUuid keptGuid = kept.guid;
    Add(tool::Circle, 0x00ff00ff, {{200, 200}, {230, 200}});
    const QUuid cutGuid = document.objects.front().guid;
    ASSERT_NE(TheMeasurementsList().find(cutGuid), nullptr);

    ASSERT_TRUE(window_->commandEnabled(command::Cut));
    // Only the selected circle is removed. With nothing selected afterwards, Copy and Cut are both
    // disabled.
    ASSERT_TRUE(window_->runCommand(command::Cut));
    ASSERT_EQ(document.objects.size(), 1u);
    EXPECT_EQ(document.objects.front().guid, keptGuid);
    EXPECT_EQ(TheMeasurementsList().find(cutGuid), nullptr);
    EXPECT_FALSE(window_->commandEnabled(command::Cut));
    EXPECT_FALSE(window_->commandEnabled(command::Copy));

    ASSERT_TRUE(window_->runCommand(command::Paste));
    ASSERT_EQ(document.objects.size(), 2u);
    const MeasureObject& pasted = document.objects.front();
    EXPECT_EQ(pasted.toolType, tool::Circle);
    EXPECT_EQ(pasted.points, (std::vector<QPointF>{{200, 200}, {230, 200}}));
    // A pasted object always gets a new guid, even when the original is gone.
    EXPECT_NE(pasted.guid, cutGuid);
}

TEST_F(ClipboardTest, CommandsAreEnabledBySelectionClipboardAndView) {
    Document& document = TheDocument();
    MeasureObject& object = Add(tool::Length, 0, {{1, 1}, {30, 30}}, false);
    EXPECT_FALSE(window_->commandEnabled(command::Copy));
    EXPECT_FALSE(window_->commandEnabled(command::Cut));
    object.selected = true;
    EXPECT_TRUE(window_->commandEnabled(command::Copy));
    EXPECT_TRUE(window_->commandEnabled(command::Cut));

    // Plain text lacks the object format, so Paste stays disabled.
    QGuiApplication::clipboard()->setText(QStringLiteral("not objects"));
    EXPECT_FALSE(window_->commandEnabled(command::Paste));
    ASSERT_TRUE(window_->runCommand(command::Copy));
    EXPECT_TRUE(window_->commandEnabled(command::Paste));
    // A modal operation in progress disables Paste, even with objects on the clipboard.
    document.view.modalOperation = true;
    EXPECT_FALSE(window_->commandEnabled(command::Paste));
    document.view.modalOperation = false;

    // The toolbar's Paste button follows the clipboard without a command
    // run in between, as when another program fills it.
    QAction* pasteButton = nullptr;
    // The toolbar actions carry their command id in their data, which is how the Paste button is
    // found.
    for (QAction* action : window_->toolStrip()->actions()) {
        if (action->data().toInt() == command::Paste)
            pasteButton = action;
    }
    ASSERT_NE(pasteButton, nullptr);
    EXPECT_TRUE(pasteButton->isEnabled());
    QGuiApplication::clipboard()->setText(QStringLiteral("text again"));
    EXPECT_FALSE(pasteButton->isEnabled());
    // A block built straight from the document's objects enables the button just as a Copy does.
    PutOnClipboard(BuildObjectBlock(document.objects));
    EXPECT_TRUE(pasteButton->isEnabled());

    // Cut is for the image panel only.
    window_->panels()->activatePanel(PanelKind::List);
    EXPECT_FALSE(window_->commandEnabled(command::Cut));
}

TEST_F(ClipboardTest, ADamagedBlockOnTheClipboardPastesNothing) {
    Document& document = TheDocument();
    Add(tool::Length, 0, {{1, 1}, {30, 30}});
    Add(tool::Path, 0, {{5, 5}, {10, 10}, {15, 5}});
    // Length with 2 points and Path with 3: 16 x (5 + 4 + 2) = 176 bytes, against 192 for the 4-
    // and 2-point pair copied earlier.
    const QByteArray good = BuildObjectBlock(document.objects);
    ASSERT_EQ(good.size(), 16 * (5 + 4 + 2));
    ClearUndo();
    document.modified = false;

    QByteArray tooMany = good;
    tooMany[8] = '\x40'; // 64 objects in a block that holds 2
    QByteArray huge = good;
    // Byte 11 is overwritten with 0x7f, while the byte count of the block stays at 176.
    huge[11] = '\x7f';
    // The four cases are: the block short by 8 bytes, only its first 40 bytes, and the two altered
    // blocks above.
    const QByteArray cases[] = {good.left(good.size() - 8), good.left(40), tooMany, huge};
    for (const QByteArray& block : cases) {
        PutOnClipboard(block);
        // The command still reports that it ran. It rejects the block as a whole: it adds no
        // object and no undo step, and leaves the document unmodified.
        ASSERT_TRUE(window_->runCommand(command::Paste));
        EXPECT_EQ(document.objects.size(), 2u);
        EXPECT_EQ(UndoDepth(), 0);
        EXPECT_FALSE(document.modified);
    }
}

TEST_F(ClipboardTest, ThePictureIsAnSvgAndAPngOfTheSelectionBounds) {
    // Bounds of the two selected lines: x from 20 to 80 and y from 10 to 70, a 60 x 60 picture.
    // The unselected line at 300 to 400 lies outside it.
    Add(tool::Length, 0x000000ff, {{20, 30}, {80, 30}});
    Add(tool::Length, 0x000000ff, {{50, 10}, {50, 70}});
    Add(tool::Length, 0, {{300, 300}, {400, 400}}, false);
    ASSERT_TRUE(window_->runCommand(command::Copy));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);

    QSvgRenderer svg(data->data(QStringLiteral("image/svg+xml")));
    ASSERT_TRUE(svg.isValid());
    // The SVG's view box starts at the origin, so the picture is drawn relative to the top-left of
    // the selection bounds.
    EXPECT_EQ(svg.viewBox(), QRect(0, 0, 60, 60));

    QImage png = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG");
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.size(), QSize(60, 60));
    png = png.convertToFormat(QImage::Format_ARGB32);
    // The lines cross at (50, 30), which is (30, 20) in the picture; the
    // unselected object and the empty corners leave the picture clear.
    EXPECT_EQ(qAlpha(png.pixel(30, 20)), 255);
    // ColorRef 0x000000ff shows up as full red in the PNG, so the low byte holds red.
    EXPECT_EQ(qRed(png.pixel(30, 20)), 255);
    EXPECT_EQ(qAlpha(png.pixel(55, 55)), 0);
    EXPECT_EQ(qAlpha(png.pixel(3, 57)), 0);
}

TEST_F(ClipboardTest, ASelectionLeftOfTheImageGivesAPictureFromZero) {
    // ColorRef 0x00ff0000 shows up as full blue, which the pixel check at (5, 10) confirms.
    Add(tool::Length, 0x00ff0000, {{-15, 40}, {25, 40}});
    Add(tool::Length, 0x00ff0000, {{5, 20}, {5, 60}});
    ASSERT_TRUE(window_->runCommand(command::Copy));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // Bounds (-15, 20) to (25, 60): left moves to 0, right out to 40.
    EXPECT_EQ(ClipboardPictureRect(TheDocument().objects), QRect(QPoint(0, 20), QPoint(40, 60)));
    QSvgRenderer svg(data->data(QStringLiteral("image/svg+xml")));
    ASSERT_TRUE(svg.isValid());
    EXPECT_EQ(svg.viewBox(), QRect(0, 0, 40, 40));
    QImage png = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG");
    ASSERT_EQ(png.size(), QSize(40, 40));
    png = png.convertToFormat(QImage::Format_ARGB32);
    // Drawn shifted by (0, -20): the vertical line stays at x = 5.
    EXPECT_EQ(qAlpha(png.pixel(5, 10)), 255);
    EXPECT_EQ(qBlue(png.pixel(5, 10)), 255);
    // The horizontal line lands at y = 20 and ends at x = 25, so (35, 5) lies off both lines.
    EXPECT_EQ(qAlpha(png.pixel(35, 5)), 0);
}

} // namespace
