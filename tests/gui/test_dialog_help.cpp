// F1 in the dialogs: each shows its own help topic, and the window says which
// page was asked for while the help pages are not installed.
#include "test_main_window_support.h"

#include "lists/ui/columns_dialog.h"
#include "measure/ui/set_coordinates_dialog.h"
#include "measure/ui/set_intensity_dialog.h"
#include "measure/ui/unit_dialog.h"
#include "shell/help_topics.h"
#include "shell/ui/info_dialogs.h"
#include "shell/ui/options_dialog.h"

#include <QTest>

#include <functional>
#include <memory>

namespace {

// The fixture shows the main window and collects its warnings in warnings_, which the F1 test
// reads after its loop.
class DialogHelpTest : public ShownMainWindowTest {};

TEST_F(DialogHelpTest, F1ShowsEachDialogsTopic) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
        int topic;
    };
    // Each case builds a fresh dialog through its factory, so no dialog keeps state from an
    // earlier case.
    const Case cases[] = {
        {"Unit",
         [] {
             return std::make_unique<UnitDialog>(UnitDialogRequest{1.0, {}, 50.0});
         },
         help_topic::Unit},
        {"Set Coordinates",
         [] { return std::make_unique<SetCoordinatesDialog>(PointCoordinatesRequest{}); },
         help_topic::SetCoordinates},
        {"Set intensity",
         [] { return std::make_unique<SetIntensityDialog>(IntensityDialogRequest{}); },
         help_topic::SetIntensity},
        {"Columns", [] { return std::make_unique<ColumnsDialog>(); }, help_topic::Columns},
        {"Options", [] { return std::make_unique<OptionsDialog>(); }, help_topic::Options},
        {"About", [] { return std::make_unique<AboutDialog>(); }, help_topic::About},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Clearing the recorded topic first means a dialog that ignores F1 fails its own case
        // rather than passing on the previous dialog's topic.
        ResetLastHelpTopic();
        std::unique_ptr<QDialog> dialog = test.make();
        dialog->show();
        // Waiting for exposure ensures the dialog is on screen before the key click is sent.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        // F1 goes to the focused child when there is one, otherwise to the dialog itself.
        QWidget* focus = dialog->focusWidget() ? dialog->focusWidget() : dialog.get();
        QTest::keyClick(focus, Qt::Key_F1);
        EXPECT_EQ(LastHelpTopic(), test.topic);
    }
    // The window names the page rather than doing nothing.
    ASSERT_FALSE(warnings_.isEmpty());
    // The last warning comes from the About case, the final entry, so it must name the About page.
    EXPECT_TRUE(warnings_.last().contains(QStringLiteral("\"m-help-about.htm\"")))
        << warnings_.last().toStdString();
}

TEST(HelpTopicPages, NumbersOutsideTheTableShowTheIndex) {
    EXPECT_EQ(HelpTopicPage(help_topic::Binarization), QStringLiteral("m-binary-binarization.htm"));
    EXPECT_EQ(HelpTopicPage(help_topic::Crop), QStringLiteral("m-format-crop.htm"));
    // Topic numbers with no entry in the page table fall back to the index page.
    EXPECT_EQ(HelpTopicPage(7), QStringLiteral("index.htm"));
    EXPECT_EQ(HelpTopicPage(34), QStringLiteral("index.htm"));
    EXPECT_EQ(HelpTopicPage(1), QStringLiteral("index.htm"));
}

} // namespace
