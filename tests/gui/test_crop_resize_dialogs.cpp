// The Format menu's Resize and Crop dialogs and the Straighten tool, used from
// the main window with real mouse and key events: the lock of the aspect
// ratio through the spin boxes, the crop rectangle dragged on the image view
// and cut with OK, what closes the modeless Crop dialog, and a straighten
// line drawn with the mouse. The core operations run on a copy are the
// oracles.
#include "test_drawing_tools_support.h"
#include "test_image_dialogs_support.h"

#include "imaging/crop_image.h"
#include "imaging/resize_image.h"
#include "imaging/straighten_image.h"
#include "imaging/ui/crop_dialog.h"
#include "imaging/ui/resize_dialog.h"
#include "measure/geometry.h"
#include "shell/help_topics.h"
#include "shell/ui/tool_strip_widget.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>

#include <numbers>

namespace {

using namespace image_dialogs;

class CropResizeTest : public DrawingToolsTest {
protected:
    void SetUp() override {
        DrawingToolsTest::SetUp();
        SetHelpTopicViewer([](int, const QString&) {});
        ResetLastHelpTopic();
        original_ = TheDocument().image.copy();
    }
    void TearDown() override {
        if (CropDialog* dialog = OpenedCropDialog())
            dialog->reject();
        DrawingToolsTest::TearDown();
    }

    // Opens a width x height picture of stripes in place of the micrograph.
    void openPicture(int width, int height) {
        QImage picture(width, height, QImage::Format_RGB888);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.setPixelColor(x, y, QColor(x * 255 / width, y * 255 / height, 90));
        const QString path = temporaryPath(QStringLiteral("stripes.png"));
        ASSERT_TRUE(picture.save(path));
        window_->openCommandLine({QStringLiteral("orvalis"), path});
        ASSERT_EQ(TheDocument().image.size(), QSize(width, height));
        original_ = TheDocument().image.copy();
    }

    static QByteArray Shown() { return Pixels(TheDocument().image); }
    static const MeasureObject* CropRectangle() {
        for (const MeasureObject& object : TheDocument().objects)
            if (object.toolType == tool::CropRectangle)
                return &object;
        return nullptr;
    }
    QAction* toolButton(int id) const { return window_->toolStrip()->toolAction(id); }

    // The crop rectangle drawn as the dialog asks: a click at the start, the
    // outline dragged after the pointer, a click at the end.
    void drawCropRectangle(QPoint from, QPoint to) {
        click(from);
        move((from + to) / 2);
        move(to);
        click(to);
    }

    QImage original_;
};

// --- Resize -----------------------------------------------------------------------

// With the lock ticked the other field follows a field left or stepped, in
// the integer arithmetic of the current size; without it nothing follows.
TEST_F(CropResizeTest, ResizeLockFollowsTheSpinBoxes) {
    openPicture(200, 100);
    enum class Act { TypeAndLeave, StepUp, StepDown, ToggleLock };
    struct Step {
        const char* field; // "width" or "height"
        Act act;
        const char* text;
        int width;
        int height;
    };
    const Step steps[] = {
        {"width", Act::TypeAndLeave, "50", 50, 25},
        {"height", Act::StepUp, nullptr, 52, 26},
        {"width", Act::StepDown, nullptr, 51, 25},
        {"height", Act::TypeAndLeave, "1", 2, 1},
        {"width", Act::TypeAndLeave, "16000", 16000, 8000},
        {"height", Act::TypeAndLeave, "10000", 16000, 10000}, // 20000 is out of range
        {"width", Act::ToggleLock, nullptr, 16000, 10000},
        {"width", Act::TypeAndLeave, "300", 300, 10000},
        {"height", Act::StepUp, nullptr, 300, 10001},
    };
    int opened = 0;
    WhenOpen<ResizeDialog>(
        [&](ResizeDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Resize"));
            EXPECT_EQ(dialog.widthField()->value(), 200);
            EXPECT_EQ(dialog.heightField()->value(), 100);
            EXPECT_EQ(dialog.widthField()->maximum(), 16000);
            EXPECT_EQ(dialog.heightField()->minimum(), 1);
            EXPECT_TRUE(dialog.lockBox()->isChecked());
            EXPECT_EQ(dialog.lockBox()->text(), QStringLiteral("&Lock aspect ratio"));
            for (const Step& step : steps) {
                SCOPED_TRACE(std::string(step.field) + (step.text ? step.text : ""));
                QSpinBox* field =
                    std::string(step.field) == "width" ? dialog.widthField() : dialog.heightField();
                switch (step.act) {
                case Act::TypeAndLeave:
                    Type(field, QString::fromLatin1(step.text));
                    QTest::keyClick(field, Qt::Key_Tab);
                    break;
                case Act::StepUp:
                    QTest::keyClick(field, Qt::Key_Up);
                    break;
                case Act::StepDown:
                    QTest::keyClick(field, Qt::Key_Down);
                    break;
                case Act::ToggleLock:
                    Click(dialog.lockBox());
                    break;
                }
                EXPECT_EQ(dialog.widthField()->value(), step.width);
                EXPECT_EQ(dialog.heightField()->value(), step.height);
            }
            QTest::keyClick(dialog.widthField(), Qt::Key_F1);
        },
        &opened);
    ASSERT_TRUE(window_->runCommand(command::Resize));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(LastHelpTopic(), help_topic::Resize);
    // Cancelled: nothing changed.
    EXPECT_EQ(Shown(), Pixels(original_));
    EXPECT_EQ(UndoDepth(), 0);
}

// OK scales the image as ResizeImage does, with the objects; a number typed
// and not yet left counts at OK. Undo restores image and objects.
TEST_F(CropResizeTest, ResizeOkScalesImageAndObjectsAndUndoRestoresThem) {
    struct Case {
        bool lock;
        const char* width;
        const char* height; // null: not typed
        QSize size;
    };
    const Case cases[] = {
        {false, "300", "200", {300, 200}},
        {true, "256", nullptr, {256, 256}}, // typed, then OK at once
    };
    addLength({100, 100}, {400, 300});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const QByteArray expected = Pixels(ScaledImage(original_, c.size.width(), c.size.height()));
        WhenOpen<ResizeDialog>([&](ResizeDialog& dialog) {
            if (dialog.lockBox()->isChecked() != c.lock)
                Click(dialog.lockBox());
            Type(dialog.widthField(), QString::fromLatin1(c.width));
            if (c.height)
                Type(dialog.heightField(), QString::fromLatin1(c.height));
            Click(Button(dialog, QDialogButtonBox::Ok));
        });
        ASSERT_TRUE(window_->runCommand(command::Resize));
        EXPECT_EQ(TheDocument().image.size(), c.size);
        EXPECT_EQ(Shown(), expected);
        const MeasureObject& line = TheDocument().objects.front();
        const double fx = c.size.width() / 512.0, fy = c.size.height() / 512.0;
        EXPECT_NEAR(line.points[1].x(), 400 * fx, 1e-9);
        EXPECT_NEAR(line.points[1].y(), 300 * fy, 1e-9);
        ASSERT_EQ(UndoDepth(), 1);
        ASSERT_TRUE(window_->runCommand(command::Undo));
        EXPECT_EQ(Shown(), Pixels(original_));
        EXPECT_EQ(TheDocument().objects.front().points[1], QPointF(400, 300));
        EXPECT_EQ(UndoDepth(), 0);
    }
}

// --- Crop -------------------------------------------------------------------------

// The whole Crop: the command makes the crop tool current, the rectangle
// dragged with the mouse fills the fields, OK cuts image and objects as
// CropImage does and leaves the Select tool; Undo restores everything.
TEST_F(CropResizeTest, CropRectangleDrawnWithTheMouseIsCutByOk) {
    Document& document = TheDocument();
    const MeasureObject& line = addLength({150, 120}, {250, 200});
    const double length = line.measures[0];
    ASSERT_TRUE(window_->runCommand(command::Crop));
    CropDialog* dialog = OpenedCropDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(Activate(dialog));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Crop"));
    QStringList texts;
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_EQ(texts, (QStringList{QString::fromLatin1(CropInstructionText),
                                  QStringLiteral("&Width:"), QStringLiteral("&Height:")}));
    EXPECT_EQ(dialog->widthField()->maximum(), 16000);
    EXPECT_EQ(document.currentTool, tool::CropRectangle);
    EXPECT_TRUE(toolButton(tool::CropRectangle)->isChecked());
    EXPECT_FALSE(dialog->okButton()->isEnabled());

    click({100, 80});
    move({220, 150});
    EXPECT_EQ(dialog->widthField()->value(), 120);
    EXPECT_EQ(dialog->heightField()->value(), 70);
    move({300, 240});
    click({300, 240});
    ASSERT_NE(CropRectangle(), nullptr);
    EXPECT_EQ(document.currentTool, tool::Selection);
    EXPECT_EQ(dialog->widthField()->value(), 200);
    EXPECT_EQ(dialog->heightField()->value(), 160);
    EXPECT_TRUE(dialog->okButton()->isEnabled());
    // The rectangle is no undo step and no list row.
    EXPECT_EQ(UndoDepth(), 0);

    QTest::keyClick(dialog->widthField(), Qt::Key_F1);
    EXPECT_EQ(LastHelpTopic(), help_topic::Crop);
    Click(dialog->okButton());
    QApplication::processEvents();
    EXPECT_EQ(OpenedCropDialog(), nullptr);
    EXPECT_EQ(document.image.size(), QSize(200, 160));
    EXPECT_EQ(Shown(), Pixels(CroppedImage(original_, QRect(100, 80, 200, 160))));
    EXPECT_EQ(CropRectangle(), nullptr);
    ASSERT_EQ(document.objects.size(), 1u);
    EXPECT_EQ(document.objects.front().points[0], QPointF(50, 40));
    EXPECT_EQ(document.objects.front().points[1], QPointF(150, 120));
    EXPECT_DOUBLE_EQ(document.objects.front().measures[0], length);
    EXPECT_EQ(document.currentTool, tool::Selection);
    EXPECT_TRUE(toolButton(tool::Selection)->isChecked());
    ASSERT_EQ(UndoDepth(), 1);
    EXPECT_EQ(UndoEntries().front().kind, UndoKind::EverythingChange);
    EXPECT_TRUE(window_->commandEnabled(command::Undo));

    ASSERT_TRUE(window_->runCommand(command::Undo));
    EXPECT_EQ(Shown(), Pixels(original_));
    EXPECT_EQ(document.objects.front().points[0], QPointF(150, 120));
}

// A size set in a field resizes the rectangle about its centre; OK cuts
// that rectangle. OK is enabled only while both sides are at least 2.
TEST_F(CropResizeTest, CropFieldsResizeTheRectangleAboutItsCentre) {
    ASSERT_TRUE(window_->runCommand(command::Crop));
    CropDialog* dialog = OpenedCropDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(Activate(dialog));
    // Drawn from the bottom-right corner: the corners keep their roles.
    drawCropRectangle({300, 240}, {100, 80});
    ASSERT_NE(CropRectangle(), nullptr);

    Type(dialog->widthField(), QStringLiteral("100"));
    QTest::keyClick(dialog->widthField(), Qt::Key_Tab);
    QTest::keyClick(dialog->heightField(), Qt::Key_Up);
    const MeasureObject* rectangle = CropRectangle();
    ASSERT_NE(rectangle, nullptr);
    EXPECT_EQ(rectangle->points[0], QPointF(250, 240.5));
    EXPECT_EQ(rectangle->points[2], QPointF(150, 79.5));
    EXPECT_EQ(CropRectangleTopLeft(*rectangle), QPoint(150, 79));

    for (const auto& [width, enabled] : {std::pair("1", false), std::pair("2", true)}) {
        Type(dialog->widthField(), QString::fromLatin1(width));
        QTest::keyClick(dialog->widthField(), Qt::Key_Tab);
        EXPECT_EQ(dialog->okButton()->isEnabled(), enabled) << width;
    }
    Type(dialog->widthField(), QStringLiteral("100"));
    QTest::keyClick(dialog->widthField(), Qt::Key_Tab);
    Click(dialog->okButton());
    EXPECT_EQ(Shown(), Pixels(CroppedImage(original_, QRect(150, 79, 100, 161))));
}

// A rectangle one pixel high cannot be cut.
TEST_F(CropResizeTest, CropOkStaysDisabledForASideOfOne) {
    ASSERT_TRUE(window_->runCommand(command::Crop));
    CropDialog* dialog = OpenedCropDialog();
    ASSERT_NE(dialog, nullptr);
    drawCropRectangle({100, 100}, {200, 101});
    EXPECT_EQ(dialog->widthField()->value(), 100);
    EXPECT_EQ(dialog->heightField()->value(), 1);
    EXPECT_FALSE(dialog->okButton()->isEnabled());
    QTest::keyClick(dialog, Qt::Key_Return);
    EXPECT_EQ(OpenedCropDialog(), dialog);
    EXPECT_EQ(Shown(), Pixels(original_));
}

// What closes the open Crop dialog: its Cancel, Escape, its close box, a
// second Crop (menu or toolbar, which then does nothing more) and any other
// command for the image window, which then runs. Closing drops the
// rectangle and makes the Select tool current; the image stays as it was.
TEST_F(CropResizeTest, CropDialogClosesAndDropsTheRectangle) {
    Document& document = TheDocument();
    struct Case {
        const char* name;
        std::function<void(CropDialog&)> close;
    };
    const Case cases[] = {
        {"Cancel", [](CropDialog& d) { Click(Button(d, QDialogButtonBox::Cancel)); }},
        {"Escape", [](CropDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close box", [](CropDialog& d) { d.close(); }},
        {"Crop again", [this](CropDialog&) { EXPECT_TRUE(window_->runCommand(command::Crop)); }},
        {"toolbar Crop", [this](CropDialog&) { toolButton(tool::CropRectangle)->trigger(); }},
        {"Zoom In",
         [this](CropDialog&) {
             EXPECT_TRUE(window_->runCommand(command::ZoomIn));
             EXPECT_DOUBLE_EQ(TheDocument().zoomPercent, 105);
             view().setZoomPercent(100);
             view().scrollTo(QPoint(0, 0));
         }},
        {"Length tool", [this](CropDialog&) { EXPECT_TRUE(window_->runCommand(tool::Length)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(window_->runCommand(command::Crop));
        CropDialog* dialog = OpenedCropDialog();
        ASSERT_NE(dialog, nullptr);
        drawCropRectangle({100, 100}, {200, 180});
        ASSERT_NE(CropRectangle(), nullptr);
        c.close(*dialog);
        QApplication::processEvents();
        EXPECT_EQ(OpenedCropDialog(), nullptr);
        EXPECT_EQ(CropRectangle(), nullptr);
        EXPECT_FALSE(document.objectUnderConstruction);
        EXPECT_FALSE(view().interaction().state().cropMode);
        const ToolType after =
            std::string(c.name) == "Length tool" ? tool::Length : tool::Selection;
        EXPECT_EQ(document.currentTool, after);
        EXPECT_EQ(Shown(), Pixels(original_));
        EXPECT_EQ(UndoDepth(), 0);
        choose(tool::Selection);
    }
}

// A rectangle half drawn when the dialog closes goes too.
TEST_F(CropResizeTest, CropCancelledWhileDrawingLeavesNothing) {
    ASSERT_TRUE(window_->runCommand(command::Crop));
    click({100, 100});
    move({200, 200});
    ASSERT_TRUE(TheDocument().objectUnderConstruction);
    Click(Button(*OpenedCropDialog(), QDialogButtonBox::Cancel));
    EXPECT_FALSE(TheDocument().objectUnderConstruction);
    EXPECT_FALSE(view().interaction().rubberBand());
    EXPECT_FALSE(view().interaction().state().capturing);
}

// The view's own tools (3204 to 3207) and commands that do not reach the
// image window leave the dialog open.
TEST_F(CropResizeTest, CropDialogStaysOpenForViewToolsAndOtherWindows) {
    ASSERT_TRUE(window_->runCommand(command::Crop));
    drawCropRectangle({100, 100}, {200, 180});
    for (const CommandId id : {CommandId(view_tool::ZoomIn), CommandId(view_tool::ZoomOut),
                               CommandId(view_tool::Pan), command::ZoomToFitButton,
                               command::ToggleStatisticsPanel, command::ToggleStatisticsPanel}) {
        EXPECT_TRUE(window_->runCommand(id)) << id;
        EXPECT_NE(OpenedCropDialog(), nullptr) << id;
        EXPECT_NE(CropRectangle(), nullptr) << id;
    }
}

// While the dialog is open the image window offers no edit command and no
// Undo; they come back when it closes.
TEST_F(CropResizeTest, EditCommandsWaitForTheCropDialog) {
    choose(tool::Length);
    click({50, 300});
    click({250, 300});
    ASSERT_EQ(UndoDepth(), 1);
    const CommandId edits[] = {command::Undo, command::SelectAll};
    for (const CommandId id : edits)
        ASSERT_TRUE(window_->commandEnabled(id)) << id;
    ASSERT_TRUE(window_->runCommand(command::Crop));
    drawCropRectangle({100, 100}, {200, 180});
    for (const CommandId id : edits) {
        EXPECT_FALSE(window_->commandEnabled(id)) << id;
        EXPECT_FALSE(window_->runCommand(id)) << id;
    }
    EXPECT_NE(OpenedCropDialog(), nullptr);
    EXPECT_EQ(TheDocument().objects.size(), 2u);
    Click(Button(*OpenedCropDialog(), QDialogButtonBox::Cancel));
    for (const CommandId id : edits)
        EXPECT_TRUE(window_->commandEnabled(id)) << id;
}

// While the dialog is open only the crop rectangle can be hit and no
// context menu opens; the rectangle can be reshaped and moved. Afterwards
// the objects are there to select again, and no undo step brings the
// rectangle back.
TEST_F(CropResizeTest, CropModeHitsOnlyTheRectangle) {
    choose(tool::Length);
    click({50, 300});
    click({250, 300});
    ASSERT_EQ(UndoDepth(), 1);
    const MeasureObject& line = TheDocument().objects.front();
    ASSERT_EQ(line.toolType, tool::Length);

    ASSERT_TRUE(window_->runCommand(command::Crop));
    drawCropRectangle({100, 100}, {200, 180});
    ASSERT_EQ(TheDocument().currentTool, tool::Selection);
    click({150, 300});
    EXPECT_FALSE(line.selected);
    QMenu* menu = rightClick({150, 300});
    EXPECT_TRUE(!menu || !menu->isVisible());
    // A corner dragged: the fields follow.
    drag({200, 180}, {240, 200});
    EXPECT_EQ(OpenedCropDialog()->widthField()->value(), 140);
    EXPECT_EQ(OpenedCropDialog()->heightField()->value(), 100);
    // A side dragged moves the whole rectangle.
    drag({150, 100}, {160, 110});
    ASSERT_NE(CropRectangle(), nullptr);
    EXPECT_EQ(CropRectangle()->points[0], QPointF(110, 110));
    Click(Button(*OpenedCropDialog(), QDialogButtonBox::Cancel));

    ASSERT_EQ(UndoDepth(), 1);
    EXPECT_EQ(UndoEntries().front().kind, UndoKind::ObjectAdded);
    click({150, 300});
    EXPECT_TRUE(line.selected);
    ASSERT_TRUE(window_->runCommand(command::Undo));
    EXPECT_TRUE(TheDocument().objects.empty());
}

// One press of the toolbar's Crop button opens one dialog; the button is
// usable with an image.
TEST_F(CropResizeTest, CropToolbarButtonOpensOneDialog) {
    QAction* button = toolButton(tool::CropRectangle);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    button->trigger();
    QApplication::processEvents();
    int shown = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        shown += qobject_cast<CropDialog*>(widget) && widget->isVisible();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(TheDocument().currentTool, tool::CropRectangle);
    EXPECT_TRUE(button->isChecked());
}

// Opening another document closes the dialog: its rectangle went with the
// old one.
TEST_F(CropResizeTest, CropDialogClosesWithTheDocument) {
    ASSERT_TRUE(window_->runCommand(command::Crop));
    drawCropRectangle({100, 100}, {200, 180});
    openPicture(64, 48);
    QApplication::processEvents();
    EXPECT_EQ(OpenedCropDialog(), nullptr);
    EXPECT_FALSE(view().interaction().state().cropMode);
    EXPECT_EQ(TheDocument().currentTool, tool::Selection);
}

// --- Straighten -------------------------------------------------------------------

// The Straighten tool from the toolbar: a line drawn with the mouse turns the
// image as StraightenImage does for the line's angle, the Select tool is
// current again, and Undo restores the image. An axis-parallel line gives the
// warning only.
TEST_F(CropResizeTest, StraightenLineDrawnWithTheMouse) {
    InstallStraightenTool();
    Document& document = TheDocument();
    QAction* button = toolButton(tool::StraightenLine);
    ASSERT_TRUE(button && button->isEnabled());

    button->trigger();
    EXPECT_EQ(document.currentTool, tool::StraightenLine);
    EXPECT_TRUE(button->isChecked());
    click({100, 100});
    move({300, 120}, Qt::NoButton, Qt::ShiftModifier);
    click({300, 120}, Qt::ShiftModifier);
    ASSERT_EQ(warnings_.size(), 1);
    EXPECT_EQ(warnings_.front(), QString::fromLatin1(ImageIsStraightText));
    EXPECT_EQ(Shown(), Pixels(original_));
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_EQ(document.currentTool, tool::Selection);

    struct Case {
        QPoint from, to;
    };
    const Case cases[] = {
        {{100, 100}, {300, 150}}, {{200, 60}, {230, 400}}, {{400, 90}, {80, 170}}};
    for (const Case& c : cases) {
        const double angle = LineAngle(QPointF(c.from), QPointF(c.to)) * std::numbers::pi / 180;
        const StraightenGeometry geometry =
            StraightenGeometryFor(StraightenCorrection(angle), original_.width(),
                                  original_.height(), document.frameCorners);
        const QImage expected = StraightenedImage(original_, geometry);
        button->trigger();
        click(c.from);
        move(c.to);
        click(c.to);
        EXPECT_EQ(document.image.size(), expected.size());
        EXPECT_EQ(Shown(), Pixels(expected));
        EXPECT_EQ(document.currentTool, tool::Selection);
        EXPECT_TRUE(toolButton(tool::Selection)->isChecked());
        EXPECT_FALSE(button->isChecked());
        EXPECT_TRUE(document.objects.empty());
        // The view's scroll range follows the new size (zoom 100).
        EXPECT_EQ(view().contentSize(), expected.size());
        EXPECT_TRUE(window_->commandEnabled(command::Undo));
        ASSERT_TRUE(window_->runCommand(command::Undo));
        EXPECT_EQ(Shown(), Pixels(original_));
        EXPECT_EQ(UndoDepth(), 0);
    }
    TheObjectHooks() = ObjectHooks();
}

// --- Pictures ---------------------------------------------------------------------

TEST_F(CropResizeTest, Screenshots) {
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(ORVALIS_SCREENSHOT_DIR)));
    const auto save = [](const QImage& picture, const QString& name) {
        const QString path = QStringLiteral(ORVALIS_SCREENSHOT_DIR "/") + name;
        ASSERT_TRUE(picture.save(path)) << path.toStdString();
        EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32), picture);
    };
    const auto labelsWhole = [](const QDialog& dialog) {
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            EXPECT_GE(label->width(), label->wordWrap() ? 100 : label->sizeHint().width())
                << label->text().toStdString();
    };
    WhenOpen<ResizeDialog>([&](ResizeDialog& dialog) {
        labelsWhole(dialog);
        save(DialogOverWindow(*window_, dialog), QStringLiteral("dialog-resize.png"));
    });
    ASSERT_TRUE(window_->runCommand(command::Resize));

    ASSERT_TRUE(window_->runCommand(command::Crop));
    drawCropRectangle({90, 70}, {380, 300});
    QApplication::processEvents();
    labelsWhole(*OpenedCropDialog());
    save(DialogOverWindow(*window_, *OpenedCropDialog()), QStringLiteral("dialog-crop.png"));
}

} // namespace
