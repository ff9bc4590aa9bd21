// The Analyze Objects dialog: the order and texts of its refusals, the
// settings OK stores, and the command run from the window on the sample
// micrograph giving the objects a script gives orvalis-cli.
#include "test_image_dialogs_support.h"
#include "test_main_window_support.h"

#include "binary/binarize.h"
#include "binary/ui/analyze_objects_dialog.h"
#include "document/image_import.h"
#include "document/undo_command.h"
#include "model/document.h"
#include "model/settings.h"
#include "model/undo_stack.h"
#include "shell/command_table.h"
#include "shell/help_topics.h"
#include "widgets/program_prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

// What one row of the dialog is set to; an empty text leaves the field as
// the settings filled it.
struct Row {
    // Whether the row's box should end up ticked.
    bool on = false;
    const char* text = "";
};

// A click on the box's indicator (a wide box's middle may be past its text).
void Click(QCheckBox* box) {
    // x = 6 lands on the indicator at the box's left edge.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// A click toggles the box, so it is clicked only when its state differs. To type, the field is
// enabled first, because a disabled field ignores key clicks, and selectAll makes the typing
// replace the old text. Afterwards the field gets back the enabled state that a box in that state
// gives it.
void Fill(AnalyzeObjectsDialog& dialog, const Row (&rows)[4]) {
    for (int row = 0; row < 4; ++row) {
        if (rows[row].on != dialog.limitBox(row)->isChecked())
            Click(dialog.limitBox(row));
        if (*rows[row].text) {
            QLineEdit* field = dialog.limitField(row);
            field->setEnabled(true); // a cleared box still keeps what it held
            field->selectAll();
            QTest::keyClicks(field, QString::fromUtf8(rows[row].text));
            field->setEnabled(rows[row].on);
        }
    }
}

// A failed ASSERT here returns only from this helper; the caller carries on and fails on the
// result it checks next.
void ClickOk(QDialog& dialog) {
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

class AnalyzeObjectsDialogTest : public ShownMainWindowTest {};

// Rows are checked top to bottom and the first bad ticked field is reported and focused. A maximum
// not above its minimum is reported at the maximum's row. In "area before length", row 1 fails
// before the "x" in row 2 is read.
TEST_F(AnalyzeObjectsDialogTest, OkRefusesTheFirstWrongTickedFieldInDialogOrder) {
    struct Case {
        const char* name;
        Row rows[4];
        const char* alert; // empty: accepted
        int alertRow;
    };
    const Case cases[] = {
        {"not a number", {{true, "abc"}, {}, {}, {}}, "Enter a number.", 0},
        {"negative", {{}, {true, "-2"}, {}, {}}, "Value must be more than 0.", 1},
        {"equal area limits",
         {{true, "100"}, {true, "100"}, {}, {}},
         "Maximum must be more than minimum.",
         1},
        {"area before length",
         {{true, "5"}, {true, "4"}, {true, "x"}, {}},
         "Maximum must be more than minimum.",
         1},
        {"length limits",
         {{}, {}, {true, "3"}, {true, "2"}},
         "Maximum must be more than minimum.",
         3},
        {"empty length", {{}, {}, {}, {true, " "}}, "Enter a number.", 3},
        {"unticked rows are not read",
         {{false, "abc"}, {false, "-1"}, {true, "2"}, {true, "9"}},
         "",
         -1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Clears the alert left by the previous case, so a case that raises none compares with an
        // empty text.
        ClearFieldAlert();
        AnalyzeObjectsDialog dialog(AnalysisSettings{}, QStringLiteral(" mm"));
        dialog.show();
        Fill(dialog, test.rows);
        ClickOk(dialog);
        EXPECT_EQ(LastFieldAlert(), QString::fromUtf8(test.alert));
        if (test.alertRow >= 0) {
            EXPECT_TRUE(dialog.isVisible()) << "a refused value keeps the dialog open";
            EXPECT_EQ(dialog.focusWidget(), dialog.limitField(test.alertRow));
        } else {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }
    }
}

// The minimum-area value is shown even though its box is off, which leaves its field disabled. F1
// in a field opens the dialog's help topic. Ticking the circular box makes the object type
// tool::Circle.
TEST_F(AnalyzeObjectsDialogTest, OkStoresWhatTheDialogShowsAndF1ShowsItsTopic) {
    AnalysisSettings current;
    current.minimumArea = 2.5;
    current.maximumLengthOn = true;
    current.maximumLength = 40;
    AnalyzeObjectsDialog dialog(current, QStringLiteral(" µm"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.limitField(0)->text(), QStringLiteral("2.5"));
    EXPECT_FALSE(dialog.limitField(0)->isEnabled());
    EXPECT_TRUE(dialog.limitBox(3)->isChecked());
    EXPECT_TRUE(dialog.containObjectsBox()->isChecked());

    ResetLastHelpTopic();
    QTest::keyClick(dialog.limitField(3), Qt::Key_F1);
    EXPECT_EQ(LastHelpTopic(), help_topic::AnalyzeObjects);

    Click(dialog.limitBox(0));
    Click(dialog.excludeBorderBox());
    Click(dialog.containObjectsBox());
    Click(dialog.circularBox());
    ClickOk(dialog);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const AnalysisSettings& chosen = dialog.settings();
    EXPECT_TRUE(chosen.minimumAreaOn);
    EXPECT_EQ(chosen.minimumArea, 2.5);
    EXPECT_FALSE(chosen.maximumAreaOn);
    EXPECT_TRUE(chosen.maximumLengthOn);
    EXPECT_EQ(chosen.maximumLength, 40.0);
    EXPECT_TRUE(chosen.excludeBorderObjects);
    EXPECT_FALSE(chosen.objectsContainObjects);
    EXPECT_EQ(chosen.objectType, tool::Circle);
}

// The object outlines of the document, in the order of their first points
// (a saved document need not list them in the order they were made).
std::vector<std::vector<QPointF>> Outlines() {
    std::vector<std::vector<QPointF>> outlines;
    for (const MeasureObject& object : TheDocument().objects) {
        if (!object.deleted)
            outlines.push_back(object.points);
    }
    std::sort(outlines.begin(), outlines.end(), [](const auto& a, const auto& b) {
        const auto key = [](const std::vector<QPointF>& points) {
            return std::tuple(points.front().y(), points.front().x(), points.size());
        };
        return key(a) < key(b);
    });
    return outlines;
}

// The script and the window run the same threshold and the same minimum area of 40, with border
// objects excluded and nesting off; their outlines must match point for point.
TEST_F(AnalyzeObjectsDialogTest, TheWindowFindsWhatAScriptFindsOnTheMicrograph) {
    // orvalis-cli with a script: threshold, a minimum area, border objects
    // excluded and no nesting (how a script starts).
    const QString script = temporaryPath(QStringLiteral("analyse.txt"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{ BINARIZE(0, 110) SETMINIMUMAREA(40) ANALYZEOBJECTS() }\n");
    }
    const QString saved = temporaryPath(QStringLiteral("saved"));
    QProcess cli;
    cli.start(QStringLiteral(ORVALIS_CLI), {QStringLiteral("run"), QStringLiteral("--save"), saved,
                                            script, SampleImage("ihc-micrograph.jpg")});
    // Allows the command-line run up to two minutes before the test fails.
    ASSERT_TRUE(cli.waitForFinished(120000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();

    // The same from the window: the layer, then Analyze Objects through its
    // dialog with the same settings.
    openSample("ihc-micrograph.jpg");
    ASSERT_TRUE(BinarizeDocument(0, 110));
    const int undoBefore = UndoDepth();
    bool dialogSeen = false;
    // runCommand blocks in the dialog's modal loop, so this zero-delay timer fires only once that
    // loop runs and the dialog is active. An ASSERT inside the lambda returns only from the
    // lambda, which is why dialogSeen is checked after runCommand returns.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<AnalyzeObjectsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialogSeen = true;
        Fill(*dialog, {{true, "40"}, {false}, {false}, {false}});
        image_dialogs::SaveScreenshot(image_dialogs::DialogOverWindow(*window_, *dialog),
                                      "dialog-analyze-objects.png");
        // The two boxes are set to the script's state whatever the stored settings left them at.
        if (!dialog->excludeBorderBox()->isChecked())
            Click(dialog->excludeBorderBox());
        if (dialog->containObjectsBox()->isChecked())
            Click(dialog->containObjectsBox());
        ClickOk(*dialog);
    });
    ASSERT_TRUE(window_->runCommand(command::AnalyzeObjects));
    ASSERT_TRUE(dialogSeen);
    const std::vector<std::vector<QPointF>> fromWindow = Outlines();
    ASSERT_GT(fromWindow.size(), 10u);
    EXPECT_TRUE(TheDocument().modified);
    // One entry for the layer, one for the objects: Undo twice goes back.
    EXPECT_EQ(UndoDepth(), undoBefore + 2);

    ASSERT_TRUE(OpenFileAsDocument(saved + QStringLiteral("/ihc-micrograph.orz"), false));
    const std::vector<std::vector<QPointF>> fromScript = Outlines();
    ASSERT_EQ(fromScript.size(), fromWindow.size());
    for (size_t i = 0; i < fromScript.size(); ++i)
        ASSERT_TRUE(fromScript[i] == fromWindow[i]) << "object " << i << " differs";
}

TEST_F(AnalyzeObjectsDialogTest, CancelStillLeavesAnUndoEntryAndNoObjects) {
    openSample("ihc-micrograph.jpg");
    ASSERT_TRUE(BinarizeDocument(0, 110));
    // Cleared here, so modified being true afterwards can only come from the cancelled command
    // itself.
    TheDocument().modified = false;
    const int undoBefore = UndoDepth();
    // Escape sent to the modal dialog cancels it.
    QTimer::singleShot(0, [] {
        if (QWidget* dialog = QApplication::activeModalWidget())
            QTest::keyClick(dialog, Qt::Key_Escape);
    });
    ASSERT_TRUE(window_->runCommand(command::AnalyzeObjects));
    EXPECT_TRUE(Outlines().empty());
    // Cancelling adds one undo entry, for the objects step, and creates no objects.
    EXPECT_EQ(UndoDepth(), undoBefore + 1);
    EXPECT_TRUE(TheDocument().modified);
}

} // namespace
