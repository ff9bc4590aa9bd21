// The point and colour dialogs of the Image menu, opened from their menu
// items over the sample micrograph and driven with the mouse and the keys:
// what a preview shows, what OK leaves (the image operation called directly
// with the same values, one undo entry that brings the image back) and what
// Cancel leaves (the image bit for bit, no undo entry).
#include "test_point_dialogs_support.h"

#include "binary/ui/binarization_dialog.h"
#include "imaging/color_operations.h"
#include "imaging/color_scheme_strip.h"
#include "imaging/image_commit.h"
#include "imaging/level_operations.h"
#include "imaging/previewing_commands.h"
#include "imaging/ui/color_balance_dialog.h"
#include "imaging/ui/convert_to_color_dialog.h"
#include "imaging/ui/histogram_levels_panel.h"
#include "imaging/ui/negative_dialog.h"
#include "imaging/ui/stretch_histogram_dialog.h"
#include "model/settings.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <optional>
#include <vector>

using namespace point_dialogs;

namespace {

// Counts the pixel computations of the image commands (the previews and the
// commits), which all run through the compute runner.
class ImageDialogTest : public ImageDialogWindowTest {
protected:
    // The runner counts each computation before running it and calls afterWork_ after it, so a
    // test can act just after a preview's pixels are done, as the slider test does to drop a mouse
    // release.
    void SetUp() override {
        ImageDialogWindowTest::SetUp();
        SetComputeRunner([this](const std::function<void()>& work) {
            ++computations_;
            work();
            if (afterWork_)
                afterWork_();
        });
    }

    // Expected images made by calling the operations directly are turned into bytes here, for
    // comparison with ImageBytes().
    static QByteArray Bytes(const QImage& image) { return Pixels(image); }

    // Reset to zero by each case, then compared with the number of previews and commits the case
    // should cause.
    int computations_ = 0;
    // Empty except in the slider test; when set, called inside the runner after every computation.
    std::function<void()> afterWork_;
};

// The button a case closes its dialog with.
enum class Finish { Ok, Cancel };

// --- Menu commands ----------------------------------------------------------------

TEST_F(ImageDialogTest, CommandsNeedAnImageAndOpenTheirDialogsOnce) {
    struct Case {
        CommandId id;
        const char* title;
    };
    // Binarization's dialog is titled "Histogram" like Stretch Histogram's, so a wrong dialog of
    // these two would pass the title check.
    const Case cases[] = {
        {command::StretchHistogram, "Histogram"},
        {command::Negative, "Negative"},
        {command::AdjustColors, "Adjust Colors"},
        {command::SelectiveColorBrightness, "Selective Color Brightness"},
        {command::ConvertToColor, "Convert to Color"},
        {command::Binarization, "Histogram"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        int opened = 0;
        QString title;
        QWidget* parent = nullptr;
        // The handler catches whatever dialog opens, records its title and parent and rejects it
        // at once, so the command returns and the counts can be checked.
        WhenOpen<QDialog>([&](QDialog& dialog) {
            ++opened;
            title = dialog.windowTitle();
            parent = dialog.parentWidget();
            dialog.reject();
        });
        trigger(c.id);
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        // Each dialog must belong to the main window; after the reject no modal window may remain,
        // and the image and undo stack stay untouched.
        EXPECT_EQ(parent, window_.get());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(ImageBytes(), Pixels(original_));
        EXPECT_EQ(UndoDepth(), 0);
    }

    // With the image closed, both the command state and its menu action must be greyed, read after
    // refreshCommandStates has updated the actions.
    ASSERT_TRUE(window_->runCommand(command::Close));
    ASSERT_FALSE(TheDocument().hasImage());
    window_->refreshCommandStates();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_FALSE(window_->commandEnabled(c.id));
        EXPECT_FALSE(window_->commandAction(c.id)->isEnabled());
    }
}

TEST_F(ImageDialogTest, F1ShowsEachDialogsHelpTopic) {
    const std::pair<CommandId, int> cases[] = {
        {command::StretchHistogram, help_topic::StretchHistogram},
        {command::Negative, help_topic::Negative},
        {command::AdjustColors, help_topic::AdjustColors},
        {command::SelectiveColorBrightness, help_topic::SelectiveColorBrightness},
        {command::ConvertToColor, help_topic::ConvertToColor},
        {command::Binarization, help_topic::Binarization},
    };
    for (const auto& [id, topic] : cases) {
        SCOPED_TRACE(id);
        // Cleared before each case, so a topic left by the previous dialog cannot pass the check.
        ResetLastHelpTopic();
        bool stayedOpen = false;
        WhenOpen<QDialog>([&](QDialog& dialog) {
            // F1 belongs to the active window.
            dialog.activateWindow();
            // The test waits until the application reports the dialog active; the key then goes to
            // the focused widget, or to the dialog itself if nothing has focus.
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }));
            QWidget* focus = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
            QTest::keyClick(focus, Qt::Key_F1);
            // F1 must leave the dialog showing; this is read inside the handler, before the dialog
            // ends.
            stayedOpen = dialog.isVisible();
        });
        trigger(id);
        EXPECT_EQ(LastHelpTopic(), topic);
        EXPECT_TRUE(stayedOpen);
    }
}

// --- Stretch Histogram -------------------------------------------------------------

// The drawing is made 522 pixels wide: 5 pixels inside its edges the 256
// levels span 512 pixels from x = 5, so column x points at level (x - 6) / 2.
TEST_F(ImageDialogTest, StretchHistogramLinesDraggedToAColumnTakeItsLevel) {
    struct Case {
        const char* name;
        HistogramLine line;
        int column;
        int level;
    };
    // Integer halving makes two columns per level: 86 gives (86 - 6) / 2 = 40, 87 gives 81 / 2 =
    // 40, 88 gives 41, 206 gives 100, and 516 gives 255, the last level; column 6 is level 0.
    const Case cases[] = {
        {"lower to the left edge", HistogramLine::Lower, 6, 0},
        {"lower to the second column of level 0", HistogramLine::Lower, 7, 0},
        {"lower to level 40", HistogramLine::Lower, 86, 40},
        {"lower to the second column of level 40", HistogramLine::Lower, 87, 40},
        {"lower to level 41", HistogramLine::Lower, 88, 41},
        {"upper to level 100", HistogramLine::Upper, 206, 100},
        {"upper to the last level", HistogramLine::Upper, 516, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog is built from the command directly, not through the menu, so the histogram's
        // width can be fixed before it is shown and laid out.
        computations_ = 0;
        StretchHistogramCommand command;
        // The command must open before a dialog is made on it; start holds the levels it begins
        // with.
        ASSERT_TRUE(command.open());
        const Levels start = command.levels();
        StretchHistogramDialog dialog(command);
        HistogramWidget& histogram = *dialog.histogramWidget();
        histogram.setFixedWidth(522);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // The inner rectangle is read only after the dialog is exposed, when the layout has
        // settled.
        ASSERT_EQ(histogram.innerRect().left(), 5);
        ASSERT_EQ(histogram.innerRect().width(), 512);

        // The upper line is pressed where it is drawn, a pixel right of its
        // level; the lower one, drawn a pixel left of its level, starts at
        // level 0 outside the drawing, so it is pressed on its level.
        const bool lower = c.line == HistogramLine::Lower;
        ASSERT_EQ(start, (Levels{0, 255}));
        // The lower line is pressed at the column of level 0 and the upper one at levelX(255) + 1;
        // only the dragged line's level may change, as expected below builds.
        DragFromTo(histogram,
                   lower ? LevelColumn(histogram, start.lower) : histogram.levelX(start.upper) + 1,
                   c.column);
        const Levels expected = lower ? Levels{c.level, start.upper} : Levels{start.lower, c.level};
        // While the button is held only the lines and the labels follow.
        EXPECT_EQ(histogram.levels(), expected);
        EXPECT_EQ(dialog.levelsPanel()->lowerLabel()->text(), LowerThresholdText(expected.lower));
        EXPECT_EQ(dialog.levelsPanel()->upperLabel()->text(), UpperThresholdText(expected.upper));
        EXPECT_EQ(ImageBytes(), Pixels(original_));
        // No computation happens during the drag; the image is still the original.
        EXPECT_EQ(computations_, 0);

        // Letting go computes exactly once, and the image becomes StretchLevels of the dragged
        // levels on the original.
        ReleaseAt(histogram, c.column);
        EXPECT_EQ(computations_, 1);
        EXPECT_EQ(ImageBytes(), Bytes(StretchLevels(original_, expected.lower, expected.upper)));
        // Rejecting the dialog puts the original back.
        dialog.reject();
        EXPECT_EQ(ImageBytes(), Pixels(original_));
    }
}

// A press on the red line where it is drawn grabs it, also for the lower line
// at level 0, drawn just left of the histogram's inner area.
TEST_F(ImageDialogTest, AStretchHistogramLineIsGrabbedWhereItIsDrawn) {
    StretchHistogramCommand command;
    ASSERT_TRUE(command.open());
    StretchHistogramDialog dialog(command);
    HistogramWidget& histogram = *dialog.histogramWidget();
    histogram.setFixedWidth(522);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_EQ(histogram.levels(), (Levels{0, 255}));
    // The press lands one pixel left of levelX(0), where the lower line at level 0 is drawn; a
    // drag to column 86 then gives level (86 - 6) / 2 = 40.
    DragFromTo(histogram, histogram.levelX(0) - 1, 86);
    EXPECT_EQ(histogram.levels(), (Levels{40, 255}));
    ReleaseAt(histogram, 86);
    dialog.reject();
}

TEST_F(ImageDialogTest, StretchHistogramPreviewsOnReleaseAndPreviewAndCommitsOnOk) {
    struct Case {
        const char* name;
        std::optional<int> lowerTo; // a level to drag the lower line to
        std::optional<int> upperTo;
        bool previewButton;
        Finish finish;
        int computations; // previews and OK together
    };
    // The counts follow from a preview on each drag release and on each Preview click, with OK
    // computing only when no preview exists: two drags give 2, no preview gives 1 on OK, two drags
    // and Preview give 3 with Cancel adding none.
    const Case cases[] = {
        {"both lines dragged, OK uses the last preview", 60, 180, false, Finish::Ok, 2},
        {"OK without a preview computes once", std::nullopt, std::nullopt, false, Finish::Ok, 1},
        {"Preview, then OK with the same levels", std::nullopt, std::nullopt, true, Finish::Ok, 1},
        {"dragged and previewed, then Preview again", 30, std::nullopt, true, Finish::Ok, 2},
        {"Cancel after previews", 90, 150, true, Finish::Cancel, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the original image and an empty undo stack, since an earlier case
        // may have committed.
        ClearUndo();
        TheDocument().image = original_;
        computations_ = 0;
        Levels levels;
        QByteArray previewed;
        WhenOpen<StretchHistogramDialog>([&](StretchHistogramDialog& dialog) {
            HistogramWidget& histogram = *dialog.histogramWidget();
            // Read before dragging so DragLine starts from each line's current level, and read
            // again afterwards to hold what the drags reached.
            levels = histogram.levels();
            if (c.lowerTo)
                DragLine(histogram, levels.lower, *c.lowerTo);
            if (c.upperTo)
                DragLine(histogram, levels.upper, *c.upperTo);
            levels = histogram.levels();
            if (c.previewButton)
                Click(dialog.previewButton());
            // Taken before the closing click, so it holds the previewed image whether the case
            // then commits or cancels.
            previewed = ImageBytes();
            Click(StandardButton(dialog, c.finish == Finish::Ok ? QDialogButtonBox::Ok
                                                                : QDialogButtonBox::Cancel));
        });
        trigger(command::StretchHistogram);

        // A dragged line must have reached its target; an undragged one keeps the level read
        // before the drags.
        EXPECT_EQ(levels.lower, c.lowerTo.value_or(levels.lower));
        EXPECT_EQ(levels.upper, c.upperTo.value_or(levels.upper));
        EXPECT_EQ(computations_, c.computations);
        const QByteArray stretched = Bytes(StretchLevels(original_, levels.lower, levels.upper));
        // Without a drag or Preview nothing was previewed, so the image before OK is not compared.
        if (c.lowerTo || c.upperTo || c.previewButton) {
            EXPECT_EQ(previewed, stretched);
        }
        // On OK the stretched image is kept, the document is marked modified and undo must bring
        // back the original; on Cancel neither image nor undo stack changes.
        if (c.finish == Finish::Ok) {
            EXPECT_EQ(ImageBytes(), stretched);
            EXPECT_TRUE(TheDocument().modified);
            expectUndoRestoresTheOriginal();
        } else {
            EXPECT_EQ(ImageBytes(), Pixels(original_));
            EXPECT_EQ(UndoDepth(), 0);
        }
    }
}

// --- Negative -------------------------------------------------------------------------

TEST_F(ImageDialogTest, NegativeInvertsTheTickedChannelsOrSaysToTickOne) {
    struct Case {
        const char* name;
        ChannelMask remembered;
        std::vector<ChannelMask> toggled; // boxes clicked with the space bar, in order
        // When set, the first OK must be refused with this text, and thenToggled is pressed after
        // the refusal.
        const char* alert;                // null: OK closes the dialog
        std::vector<ChannelMask> thenToggled;
        Finish finish;
        // Only read for OK cases; the Cancel cases give 0.
        ChannelMask inverted; // what OK inverts
    };
    // In "none ticked, then green" the remembered red and blue are both unticked, leaving no box,
    // so OK is refused; ticking green then lets OK invert green alone.
    const Case cases[] = {
        {"all three as remembered", AllChannels, {}, nullptr, {}, Finish::Ok, AllChannels},
        {"green unticked",
         AllChannels,
         {GreenChannel},
         nullptr,
         {},
         Finish::Ok,
         RedChannel | BlueChannel},
        {"none ticked, then green",
         RedChannel | BlueChannel,
         {RedChannel, BlueChannel},
         "Select one or more colors.",
         {GreenChannel},
         Finish::Ok,
         GreenChannel},
        {"none ticked, then Cancel",
         BlueChannel,
         {BlueChannel},
         "Select one or more colors.",
         {},
         Finish::Cancel,
         0},
        {"a change cancelled", GreenChannel, {RedChannel}, nullptr, {}, Finish::Cancel, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearUndo();
        ClearFieldAlert();
        // Image and brightness are reset with the undo stack and the alert, so each case opens the
        // same dialog on the same image.
        TheDocument().image = original_;
        TheDocument().brightness = 0;
        TheSettings().negativeChannelMask = c.remembered;
        ChannelMask shownAtStart = -1;
        QString alert;
        bool stayedOpen = false;
        bool alertAtRed = false;
        QByteArray afterRefusal;
        WhenOpen<NegativeDialog>([&](NegativeDialog& dialog) {
            shownAtStart = dialog.mask();
            // Maps a channel bit to its box; any bit other than red or green gives the blue box.
            const auto box = [&](ChannelMask channel) {
                return channel == RedChannel     ? dialog.redBox()
                       : channel == GreenChannel ? dialog.greenBox()
                                                 : dialog.blueBox();
            };
            for (ChannelMask channel : c.toggled)
                QTest::keyClick(box(channel), Qt::Key_Space);
            // A refused OK leaves the dialog open with the focus on the red box and the image as
            // it was.
            if (c.alert) {
                Click(StandardButton(dialog, QDialogButtonBox::Ok));
                alert = LastFieldAlert();
                stayedOpen = dialog.isVisible();
                alertAtRed = dialog.focusWidget() == dialog.redBox();
                afterRefusal = ImageBytes();
                for (ChannelMask channel : c.thenToggled)
                    QTest::keyClick(box(channel), Qt::Key_Space);
            }
            Click(StandardButton(dialog, c.finish == Finish::Ok ? QDialogButtonBox::Ok
                                                                : QDialogButtonBox::Cancel));
        });
        trigger(command::Negative);

        EXPECT_EQ(shownAtStart, c.remembered);
        if (c.alert) {
            EXPECT_EQ(alert, QString::fromUtf8(c.alert));
            EXPECT_TRUE(stayedOpen);
            EXPECT_TRUE(alertAtRed);
            EXPECT_EQ(afterRefusal, Pixels(original_));
        }
        if (c.finish == Finish::Ok) {
            QImage expected = original_.copy();
            // The expected image inverts the chosen channels of a copy in place.
            InvertPixels(*LockPixels(expected, PixelAccess::ReadWrite), c.inverted);
            EXPECT_EQ(ImageBytes(), Bytes(expected));
            // OK stores the inverted channels as the remembered mask; Cancel leaves the mask as it
            // was before the dialog opened.
            EXPECT_EQ(TheSettings().negativeChannelMask, c.inverted);
            expectUndoRestoresTheOriginal();
        } else {
            EXPECT_EQ(ImageBytes(), Pixels(original_));
            EXPECT_EQ(UndoDepth(), 0);
            EXPECT_EQ(TheSettings().negativeChannelMask, c.remembered);
        }
    }
}

// --- Adjust Colors, Selective Color Brightness -------------------------------------

TEST_F(ImageDialogTest, ColorBalanceSlidersPreviewEveryMoveAndOkCommitsThem) {
    using Kind = ColorBalanceCommand::Kind;
    using Keys = std::vector<Qt::Key>;
    struct Case {
        const char* name;
        Kind kind;
        // Positions run from 0 to 512, with 256 meaning no change; an arrow moves 1 and a page 10.
        Keys red, green, blue; // keys pressed on each slider
        int r, g, b;           // the positions they reach
        const char *redLabel, *greenLabel, *blueLabel;
        bool resetThenGreenEnd; // Reset, then End on green
        Finish finish;
    };
    // Labels show (position - 256) x 100 / 256 cut toward zero: 276 gives 7.8, shown 7%; 259 gives
    // 1.2, shown 1%; 246 gives -3.9, shown -3%.
    const Case cases[] = {
        {"adjust: ends and two pages",
         Kind::AdjustColors,
         {Qt::Key_End},
         {Qt::Key_Home},
         {Qt::Key_PageUp, Qt::Key_PageUp},
         512,
         0,
         276,
         "100%",
         "-100%",
         "7%",
         false,
         Finish::Ok},
        {"adjust: three steps right, cancelled",
         Kind::AdjustColors,
         {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right},
         {},
         {},
         259,
         256,
         256,
         "1%",
         "0%",
         "0%",
         false,
         Finish::Cancel},
        {"selective: a page down, the light end, the dark end",
         Kind::SelectiveColorBrightness,
         {Qt::Key_PageDown},
         {Qt::Key_End},
         {Qt::Key_Home},
         246,
         512,
         0,
         "-3%",
         "100%",
         "-100%",
         false,
         Finish::Ok},
        {"selective: Reset, then green to the light end",
         Kind::SelectiveColorBrightness,
         {Qt::Key_Home},
         {Qt::Key_Left},
         {Qt::Key_End},
         256,
         512,
         256,
         "0%",
         "100%",
         "0%",
         true,
         Finish::Ok},
        {"selective: Home twice moves once",
         Kind::SelectiveColorBrightness,
         {Qt::Key_Home, Qt::Key_Home},
         {},
         {},
         0,
         256,
         256,
         "-100%",
         "0%",
         "0%",
         false,
         Finish::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearUndo();
        TheDocument().image = original_;
        computations_ = 0;
        // The expected bytes for given positions: the kind's operation run on the original image.
        const auto operation = [&](int r, int g, int b) {
            return Bytes(c.kind == Kind::AdjustColors
                             ? AdjustColors(original_, r, g, b)
                             : SelectiveColorBrightness(original_, r, g, b));
        };
        bool everyMovePreviewed = true;
        int moves = 0;
        QStringList labels, ends;
        WhenOpen<ColorBalanceDialog>([&](ColorBalanceDialog& dialog) {
            // Collects the "Dark" and "Light" end labels, which only the Selective Color
            // Brightness dialog must show.
            for (QLabel* label : dialog.findChildren<QLabel*>()) {
                if (label->text() == QStringLiteral("Dark") ||
                    label->text() == QStringLiteral("Light"))
                    ends << label->text();
            }
            const Keys* keys[] = {&c.red, &c.green, &c.blue};
            for (int channel = 0; channel < 3; ++channel) {
                PreviewSlider* slider = dialog.slider(ColorBalanceDialog::Channel(channel));
                for (Qt::Key key : *keys[channel]) {
                    const int before = slider->value();
                    QTest::keyClick(slider, key);
                    // Only a key that changes the value counts as a move, so the second Home of
                    // the last case adds nothing, and no preview may be computed for it.
                    moves += slider->value() != before;
                    const auto at = [&](int index) {
                        return dialog.slider(ColorBalanceDialog::Channel(index))->value();
                    };
                    // After every key the image must equal the operation at all three current
                    // positions, not only the slider just moved.
                    everyMovePreviewed =
                        everyMovePreviewed && ImageBytes() == operation(at(0), at(1), at(2));
                }
            }
            // Reset returns every slider to 256 and the image to the original without a
            // computation, since the total must still equal the moves; the End on green is counted
            // by hand, being outside the key loop.
            if (c.resetThenGreenEnd) {
                Click(dialog.resetButton());
                for (int channel = 0; channel < 3; ++channel) {
                    EXPECT_EQ(dialog.slider(ColorBalanceDialog::Channel(channel))->value(), 256);
                    EXPECT_EQ(dialog.percentLabel(ColorBalanceDialog::Channel(channel))->text(),
                              QStringLiteral("0%"));
                }
                EXPECT_EQ(ImageBytes(), Pixels(original_));
                QTest::keyClick(dialog.slider(ColorBalanceDialog::Green), Qt::Key_End);
                ++moves;
            }
            for (int channel = 0; channel < 3; ++channel)
                labels << dialog.percentLabel(ColorBalanceDialog::Channel(channel))->text();
            Click(StandardButton(dialog, c.finish == Finish::Ok ? QDialogButtonBox::Ok
                                                                : QDialogButtonBox::Cancel));
        });
        trigger(c.kind == Kind::AdjustColors ? command::AdjustColors
                                             : command::SelectiveColorBrightness);

        EXPECT_TRUE(everyMovePreviewed);
        EXPECT_EQ(computations_, moves); // one preview per move, none on OK or Cancel
        EXPECT_EQ(labels,
                  (QStringList{QString::fromUtf8(c.redLabel), QString::fromUtf8(c.greenLabel),
                               QString::fromUtf8(c.blueLabel)}));
        EXPECT_EQ(ends, c.kind == Kind::SelectiveColorBrightness
                            ? (QStringList{QStringLiteral("Dark"), QStringLiteral("Light")})
                            : QStringList());
        if (c.finish == Finish::Ok) {
            // OK keeps the last previewed positions without computing again; the test compares
            // with the operation at the positions the case says they reach.
            EXPECT_EQ(ImageBytes(), operation(c.r, c.g, c.b));
            expectUndoRestoresTheOriginal();
        } else {
            EXPECT_EQ(ImageBytes(), Pixels(original_));
            EXPECT_EQ(UndoDepth(), 0);
        }
    }
}

// A preview computes with the user's input held off, so the release of the
// mouse button can be lost meanwhile. The slider must not stay pressed: its
// handle would stay down, and a page-step repeat would run on to the end.
TEST_F(ImageDialogTest, ASliderLetGoDuringAPreviewIsNotLeftHeld) {
    struct Case {
        const char* name;
        int pressRight; // pixels right of the handle's centre
        int moveRight;  // then moved this far, or 0
        bool handle;    // whether the handle was pressed (else the groove)
    };
    const Case cases[] = {
        {"handle dragged", 0, 40, true},
        {"groove pressed right of the handle", 60, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        computations_ = 0;
        TheDocument().image = original_;
        ColorBalanceCommand command;
        ASSERT_TRUE(command.open(ColorBalanceCommand::Kind::AdjustColors));
        ColorBalanceDialog dialog(command, ColorBalanceCommand::Kind::AdjustColors);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QWindow* window = dialog.windowHandle();
        PreviewSlider* slider = dialog.slider(ColorBalanceDialog::Red);
        // The press point is in dialog coordinates, the centre of the slider's rectangle plus the
        // case's offset; events go to the window handle so they are routed as the window system
        // would route them.
        const QPoint press =
            slider->mapTo(&dialog, slider->rect().center()) + QPoint(c.pressRight, 0);
        const QPoint end = press + QPoint(c.moveRight, 0);

        // The button goes up while the first preview computes: the window
        // system knows, the slider never hears of it.
        bool released = false;
        // Runs after each computation but acts only after the first: the filter returns true for
        // every MouseButtonRelease, so while it is installed no object receives one.
        afterWork_ = [&] {
            if (released)
                return;
            released = true;
            struct DropReleases : QObject {
                bool eventFilter(QObject*, QEvent* event) override {
                    return event->type() == QEvent::MouseButtonRelease;
                }
            } drop;
            qApp->installEventFilter(&drop);
            QTest::mouseRelease(window, Qt::LeftButton, {}, end);
            qApp->removeEventFilter(&drop);
        };
        // In the groove case the press itself page-steps and previews; in the handle case the move
        // does, and the release is then dropped during that preview.
        QTest::mousePress(window, Qt::LeftButton, {}, press);
        if (c.moveRight != 0) {
            // Confirms the press grabbed the handle, not the groove.
            ASSERT_TRUE(slider->isSliderDown());
            QTest::mouseMove(window, end);
        }
        // Cleared before the checks, so later computations cannot send another release.
        afterWork_ = nullptr;
        ASSERT_TRUE(released);
        // Pending events are run; the slider must then no longer count itself held, and only one
        // computation may have happened, so no page-step repeat ran on.
        QCoreApplication::processEvents();
        EXPECT_EQ(computations_, 1);
        EXPECT_FALSE(slider->heldByMouse());
        EXPECT_FALSE(slider->isSliderDown());
        if (!c.handle) {
            // A groove press moves exactly one page from the centre, 256 + pageStep.
            EXPECT_EQ(slider->value(), 256 + slider->pageStep());
        }
        EXPECT_GT(slider->value(), 256);
        // The preview shows red at the slider's value with green and blue at 256, the centre.
        EXPECT_EQ(ImageBytes(), Bytes(AdjustColors(original_, slider->value(), 256, 256)));
        dialog.reject();
        EXPECT_EQ(ImageBytes(), Pixels(original_));
    }
}

// --- Convert to Color -------------------------------------------------------------

TEST_F(ImageDialogTest, ConvertToColorStartsFromTheRememberedSchemeAndCommitsItsChoice) {
    using Keys = std::vector<Qt::Key>;
    struct Case {
        const char* name;
        Keys scheme, shift; // keys on the list and on the slider
        int s, sh;          // what they reach from scheme 3, shift 250
        bool reset;
        Finish finish;
    };
    // From scheme 3 and shift 250: Down gives 4, End on the list gives 14, the last scheme, Up
    // gives 2, Right gives 251, and PageUp gives 250 + 10 = 260.
    const Case cases[] = {
        {"as remembered", {}, {}, 3, 250, false, Finish::Ok},
        {"next scheme, shift 1000", {Qt::Key_Down}, {Qt::Key_End}, 4, 1000, false, Finish::Ok},
        {"first scheme, shift 0", {Qt::Key_Home}, {Qt::Key_Home}, 0, 0, false, Finish::Ok},
        {"last scheme, a page more",
         {Qt::Key_End},
         {Qt::Key_PageUp},
         14,
         260,
         false,
         Finish::Cancel},
        {"changed, then Reset", {Qt::Key_Up}, {Qt::Key_Right}, 3, 250, true, Finish::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearUndo();
        TheDocument().image = original_;
        // Set before each case, so every dialog opens at scheme 3 and shift 250.
        TheSettings().convertToColorScheme = 3;
        TheSettings().convertToColorShift = 250;
        computations_ = 0;
        bool openedAsRemembered = false;
        QByteArray atOpening, previewed, afterReset;
        int moves = 0;
        WhenOpen<ConvertToColorDialog>([&](ConvertToColorDialog& dialog) {
            openedAsRemembered = dialog.schemeBox()->currentIndex() == 3 &&
                                 dialog.shiftSlider()->value() == 250 &&
                                 dialog.schemeBox()->shift() == 250;
            // The dialog previews on opening, which is the 1 in 1 + moves and must equal scheme 3
            // at shift 250.
            atOpening = ImageBytes();
            for (Qt::Key key : c.scheme) {
                const int before = dialog.schemeBox()->currentIndex();
                QTest::keyClick(dialog.schemeBox(), key);
                // Only keys that change the index or value count, matching one preview each.
                moves += dialog.schemeBox()->currentIndex() != before;
            }
            for (Qt::Key key : c.shift) {
                const int before = dialog.shiftSlider()->value();
                QTest::keyClick(dialog.shiftSlider(), key);
                moves += dialog.shiftSlider()->value() != before;
            }
            // The list's shift follows the slider, so its entries draw from the same shift.
            EXPECT_EQ(dialog.schemeBox()->shift(), dialog.shiftSlider()->value());
            previewed = ImageBytes();
            if (c.reset) {
                // Up then Right reached scheme 2 at shift 251 before Reset.
                EXPECT_EQ(previewed, Bytes(ConvertToColor(original_, 2, 251)));
                Click(dialog.resetButton());
                EXPECT_EQ(dialog.schemeBox()->currentIndex(), 3);
                EXPECT_EQ(dialog.shiftSlider()->value(), 250);
                EXPECT_EQ(dialog.schemeBox()->shift(), 250);
                afterReset = ImageBytes();
            }
            Click(StandardButton(dialog, c.finish == Finish::Ok ? QDialogButtonBox::Ok
                                                                : QDialogButtonBox::Cancel));
        });
        trigger(command::ConvertToColor);

        EXPECT_TRUE(openedAsRemembered);
        EXPECT_EQ(atOpening, Bytes(ConvertToColor(original_, 3, 250)));
        EXPECT_EQ(computations_, 1 + moves);
        const QByteArray converted = Bytes(ConvertToColor(original_, c.s, c.sh));
        // After Reset the expected conversion no longer applies, so continue skips the comparisons
        // that follow; Reset itself adds no computation.
        if (c.reset) {
            // The image as the dialog found it, until the next change.
            EXPECT_EQ(afterReset, Pixels(original_));
            EXPECT_EQ(ImageBytes(), Pixels(original_));
            EXPECT_EQ(TheSettings().convertToColorScheme, 3);
            EXPECT_EQ(TheSettings().convertToColorShift, 250);
            expectUndoRestoresTheOriginal();
            continue;
        }
        EXPECT_EQ(previewed, converted);
        if (c.finish == Finish::Ok) {
            EXPECT_EQ(ImageBytes(), converted);
            EXPECT_EQ(TheSettings().convertToColorScheme, c.s);
            EXPECT_EQ(TheSettings().convertToColorShift, c.sh);
            expectUndoRestoresTheOriginal();
        } else {
            EXPECT_EQ(ImageBytes(), Pixels(original_));
            EXPECT_EQ(UndoDepth(), 0);
            // Cancel leaves the remembered scheme and shift as they were.
            EXPECT_EQ(TheSettings().convertToColorScheme, 3);
            EXPECT_EQ(TheSettings().convertToColorShift, 250);
        }
    }
}

// Every entry, and the closed list, shows its scheme's strip from the current
// shift on: column i of an entry w pixels wide is position shift + i x 1000 / w.
TEST_F(ImageDialogTest, SchemeEntriesAreDrawnAsTheirStripFromTheShift) {
    // A box on its own, 240 pixels wide, with no dialog around it.
    SchemeComboBox box;
    box.resize(240, box.sizeHint().height());
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    // Each column of the area's middle row must match the scheme's strip drawn at the area's
    // width; the first mismatch fails with its scheme, shift and column.
    const auto sameColumns = [](const QImage& picture, QRect area, int scheme, int shift) {
        const QImage strip = SchemeSwatch(scheme, shift, area.width(), 1);
        const int y = area.center().y();
        for (int i = 0; i < area.width(); ++i) {
            const QRgb expected = strip.pixel(i, 0);
            if (picture.pixel(area.left() + i, y) != expected) {
                ADD_FAILURE() << "scheme " << scheme << " shift " << shift << " column " << i;
                return false;
            }
        }
        return true;
    };
    // The pairs take in the first and last schemes and shifts 0, 250, 999 and 1000.
    for (const auto& [scheme, shift] : {std::pair{0, 0}, {7, 250}, {14, 999}, {5, 1000}}) {
        SCOPED_TRACE(scheme);
        box.setCurrentIndex(scheme);
        box.setShift(shift);
        // grab gives device pixels, so the swatch rectangle is scaled by the ratio and aligned: at
        // ratio 2 a 100-pixel swatch is compared as 200 columns.
        const qreal ratio = box.devicePixelRatioF();
        const QImage face = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect swatch = box.swatchRect();
        EXPECT_TRUE(
            sameColumns(face,
                        QRectF(QPointF(swatch.topLeft()) * ratio, QSizeF(swatch.size()) * ratio)
                            .toAlignedRect(),
                        scheme, shift));

        // The entry of the list the popup shows.
        QImage entry(QSize(200, 20), QImage::Format_RGB32);
        entry.fill(Qt::black);
        QPainter painter(&entry);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 200, 20);
        option.palette = box.palette();
        box.itemDelegate()->paint(&painter, option, box.model()->index(scheme, 0));
        painter.end();
        EXPECT_TRUE(sameColumns(entry, QRect(3, 2, 194, 16), scheme, shift));
    }
}

} // namespace

namespace {

// Pictures of the dialogs over the main window with the sample micrograph,
// for people to look at, written into the build's screenshots folder. Each
// dialog must show its texts whole and, where it has one, a histogram with
// bars in it.
class ImageDialogScreenshots : public ImageDialogWindowTest {
protected:
    // Unlike ImageDialogTest nothing is counted and no hook runs after the work.
    void SetUp() override {
        ImageDialogWindowTest::SetUp();
        // Computed in place: the busy loop would run the pose before the
        // dialog that a preview on opening precedes.
        SetComputeRunner([](const std::function<void()>& work) { work(); });
    }

    // Labels and buttons get at least the room their text asks for.
    static void ExpectTextsWhole(const QDialog& dialog) {
        // Only visible labels and buttons are checked, width against sizeHint and height against
        // minimumSizeHint.
        for (const QWidget* widget : dialog.findChildren<QWidget*>()) {
            if (!widget->isVisible() || !(qobject_cast<const QLabel*>(widget) ||
                                          qobject_cast<const QAbstractButton*>(widget)))
                continue;
            EXPECT_GE(widget->width(), widget->sizeHint().width())
                << widget->metaObject()->className();
            EXPECT_GE(widget->height(), widget->minimumSizeHint().height())
                << widget->metaObject()->className();
        }
    }

    // The bars of a histogram: black pixels inside its drawing.
    static int BarPixels(HistogramWidget& histogram) {
        // The grab is in device pixels, so the inner rectangle is scaled by the ratio before the
        // black pixels are counted.
        const QImage drawing = histogram.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal ratio = drawing.devicePixelRatio();
        const QRect inner = histogram.innerRect();
        int black = 0;
        for (int y = int(inner.top() * ratio); y < int(inner.bottom() * ratio); ++y)
            for (int x = int(inner.left() * ratio); x < int(inner.right() * ratio); ++x)
                black += drawing.pixel(x, y) == qRgb(0, 0, 0);
        return black;
    }
};

TEST_F(ImageDialogScreenshots, EveryDialogOverTheMicrograph) {
    struct Case {
        CommandId id;
        const char* file;
        // Called inside the open dialog, before the picture is taken.
        std::function<void(QDialog&)> pose; // brings the dialog into the pictured state
    };
    // Convert to Color is pictured twice, once closed and once with its list open.
    const Case cases[] = {
        {command::StretchHistogram, "dialog-stretch-histogram.png",
         [](QDialog& dialog) {
             HistogramWidget& histogram =
                 *static_cast<StretchHistogramDialog&>(dialog).histogramWidget();
             // The lower line is dragged from level 0 to 40 and the upper from 255 to 220.
             DragLine(histogram, 0, 40);
             DragLine(histogram, 255, 220);
         }},
        {command::Negative, "dialog-negative.png",
         [](QDialog& dialog) {
             QTest::keyClick(static_cast<NegativeDialog&>(dialog).greenBox(), Qt::Key_Space);
         }},
        {command::AdjustColors, "dialog-adjust-colors.png",
         [](QDialog& dialog) {
             auto& balance = static_cast<ColorBalanceDialog&>(dialog);
             QTest::keyClick(balance.slider(ColorBalanceDialog::Red), Qt::Key_End);
             QTest::keyClick(balance.slider(ColorBalanceDialog::Blue), Qt::Key_PageDown);
         }},
        {command::SelectiveColorBrightness, "dialog-selective-color-brightness.png",
         [](QDialog& dialog) {
             auto& balance = static_cast<ColorBalanceDialog&>(dialog);
             QTest::keyClick(balance.slider(ColorBalanceDialog::Green), Qt::Key_PageUp);
         }},
        {command::ConvertToColor, "dialog-convert-to-color.png", [](QDialog&) {}},
        {command::ConvertToColor, "dialog-convert-to-color-list.png",
         [](QDialog& dialog) {
             auto& convert = static_cast<ConvertToColorDialog&>(dialog);
             QTest::keyClick(convert.shiftSlider(), Qt::Key_PageUp);
             // The open list is its own window, missing from the dialog's grab, so it is drawn
             // onto the picture separately below.
             convert.schemeBox()->showPopup();
         }},
        {command::Binarization, "dialog-binarization.png",
         [](QDialog& dialog) {
             auto& binarization = static_cast<BinarizationDialog&>(dialog);
             HistogramWidget& histogram = *binarization.histogramWidget();
             DragLine(histogram, histogram.levels().upper, 120);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WhenOpen<QDialog>([&](QDialog& dialog) {
            c.pose(dialog);
            // Lets layout and painting catch up with the pose before sizes and pixels are read.
            QApplication::processEvents();
            ExpectTextsWhole(dialog);
            if (auto* histogram = dialog.findChild<HistogramWidget*>()) {
                const QRect inner = histogram->innerRect();
                // 256 levels at two pixels each need 512.
                EXPECT_GE(inner.width(), 512); // two pixels a level at least
                // Bars must cover more than a tenth of the inner area: a 512 x 100 area needs over
                // 5120 black pixels.
                EXPECT_GT(BarPixels(*histogram), inner.width() * inner.height() / 10);
            }
            // The dialog's grab is painted onto the window's at its offset from the window's
            // top-left corner.
            QImage picture = window_->grab().toImage();
            QPainter painter(&picture);
            painter.drawImage(dialog.geometry().topLeft() - window_->geometry().topLeft(),
                              dialog.grab().toImage());
            if (auto* box = dialog.findChild<SchemeComboBox*>(); box && box->view()->isVisible()) {
                QWidget* popup = box->view()->window();
                painter.drawImage(popup->geometry().topLeft() - window_->geometry().topLeft(),
                                  popup->grab().toImage());
                // The list is closed before the dialog is rejected.
                box->hidePopup();
            }
            painter.end();
            SaveScreenshot(picture, c.file);
            // Every picture ends with a reject, so the image must still be the original after each
            // command.
            dialog.reject();
        });
        trigger(c.id);
        EXPECT_EQ(ImageBytes(), Pixels(original_));
    }
}

} // namespace
