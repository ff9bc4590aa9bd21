// Command-list scripts: one command per line, run on the open image.
#include "document/image_import.h"
#include "document/undo_command.h"
#include "imaging/display_image.h"
#include "imaging/filter_commands.h"
#include "imaging/image_commands.h"
#include "imaging/rotate_flip.h"
#include "model/undo_stack.h"
#include "script_test_support.h"

#include <gtest/gtest.h>

namespace {

// Opens the sample image and crops it to its top-left 90 by 70 pixels. The document's width and
// height are kept in step with the image, and the display image is refreshed. original keeps a
// copy that every comparison and Restore use.
class CommandListTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        ASSERT_TRUE(OpenFileIntoDocument(
            QStringLiteral(ORVALIS_SOURCE_DIR "/app/resources/sample-images/cell-scale-bar.png"),
            false));
        document().image = document().image.copy(0, 0, 90, 70);
        document().width = 90;
        document().height = 70;
        document().view.imageWindowExists = true;
        RefreshDisplayImage();
        original = document().image.copy();
    }

    // Puts the image, its size and the display image back to the reference. The undo stack is left
    // as it is.
    void Restore() {
        document().image = original.copy();
        document().width = original.width();
        document().height = original.height();
        RefreshDisplayImage();
    }

    // Unlike Run, this sets only the message hook, so output is not collected. fromEditor decides
    // whether errors are reported as messages (true) or stay silent (false).
    ScriptRunResult RunList(const char* text, bool fromEditor) {
        output.clear();
        messages.clear();
        ScriptRunHooks hooks;
        hooks.message = [this](const QString& message) { messages << message; };
        return RunScript(QString::fromUtf8(text), hooks, fromEditor);
    }

    QImage original;
};

TEST_F(CommandListTest, LinesRunInTurnAsOneUndoStep) {
    const int depth = UndoDepth();
    // CRLF and LF line ends, a blank line, leading and repeated spaces and an upper-case RIGHT are
    // all accepted.
    const ScriptRunResult result = RunList("Invert\r\n\r\n  rotate   RIGHT \n", true);
    EXPECT_EQ(result.outcome, ScriptRunOutcome::Finished);
    EXPECT_TRUE(messages.isEmpty());
    const QImage scripted = document().image.copy();
    // The whole list adds a single undo entry, not one per command.
    EXPECT_EQ(UndoDepth(), depth + 1);

    Restore();
    // The same two steps called directly must give the same pixels as the script.
    InvertChannels(7);
    RotateFlip(TransformKind::RotateRight, TransformCaller::Script);
    EXPECT_EQ(scripted, document().image);

    Restore();
    RunList("Invert\nRotate right", true);
    // One Undo takes back both commands together and returns the original image.
    Undo();
    EXPECT_EQ(document().image, original);
}

TEST_F(CommandListTest, FiltersTakeTheirSize) {
    // "MedianFilter 5" must match a size-5 median, and the bare command a size-3 median.
    RunList("MedianFilter 5", false);
    const QImage five = document().image.copy();
    Restore();
    ApplyNeighbourhoodFilter(FilterKind::Median, 5);
    EXPECT_EQ(five, document().image);

    Restore();
    RunList("MedianFilter", false);
    const QImage three = document().image.copy();
    Restore();
    ApplyNeighbourhoodFilter(FilterKind::Median, 3);
    EXPECT_EQ(three, document().image);

    Restore();
    RunList("Brightness 50", true);
    // One brightness value is refused, since the command wants red, green and blue. The image
    // stays unchanged.
    EXPECT_EQ(document().image, original);
}

TEST_F(CommandListTest, MessagesWhenTestedAndSilenceOtherwise) {
    const struct {
        const char* list;
        QStringList messages;
    } cases[] = {
        {"Rotate\nInvert",
         {QStringLiteral(
             "Rotate command requires one\nof the following parameters:\nleft\nright")}},
        {"Flip sideways",
         {QStringLiteral(
             "Illegal parameter 'sideways'\n\nFlip command requires one\nof the following "
             "parameters:\nvertical\nhorizontal")}},
        {"Brightness 150",
         {QStringLiteral("Values for Brightness must be between 0 and 100."),
          QStringLiteral("Brightness command expects values for red, green and blue components.")}},
        {"Brightness 1 2",
         {QStringLiteral("Brightness command expects values for red, green and blue components.")}},
        {"Binarize 300",
         {QStringLiteral(
             "Illegal parameter '300'\n\nBinarize command only takes\na positive number less "
             "than 255 as parameter.")}},
        {"Binarize x",
         {QStringLiteral(
             "Illegal parameter 'x'\n\nBinarize command only takes an\n(optional) number as "
             "parameter.")}},
        {"Sharpen 2 50",
         {QStringLiteral(
             "Illegal value '2' for Filter size\n\nThe (optional) Filter size for the\nSharpen "
             "command must be between 3 and 99.")}},
        {"MinimumArea big", {QStringLiteral("Command 'MinimumArea' needs a numeric parameter.")}},
        {"ExcludeBorderObjects maybe",
         {QStringLiteral(
             "ExcludeBorderObjects options requires one\nof the following parameters:\nyes\nno")}},
        {"Explode now", {QStringLiteral("Unknown command 'Explode'")}},
    };
    // Each list runs twice: from the editor, where the messages are expected, and otherwise, where
    // it fails in silence.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        Restore();
        EXPECT_EQ(RunList(c.list, true).outcome, ScriptRunOutcome::Failed);
        EXPECT_EQ(messages, c.messages);
        // The list stopped at the error: the Invert after it did not run.
        EXPECT_EQ(document().image, original);

        Restore();
        EXPECT_EQ(RunList(c.list, false).outcome, ScriptRunOutcome::Failed);
        EXPECT_TRUE(messages.isEmpty());
    }
}

TEST_F(CommandListTest, RefusedAnalysisLimitsSkipOnlyTheAnalysis) {
    // The analysis limits are refused because the minimum area 500 exceeds the maximum 100.
    RunList("Binarize 0 120\nAnalyzeObjects exclude 500 100\nInvert", true);
    EXPECT_EQ(messages,
              QStringList{QStringLiteral(
                  "Analyse objects parameters MinimumArea must be less than MaximumArea.")});
    EXPECT_TRUE(document().objects.empty());
    // Pixel (3,3) equals the inverse of the original, so the Invert after the refused analysis
    // still ran.
    EXPECT_EQ(document().image.pixel(3, 3),
              qRgb(255 - qRed(original.pixel(3, 3)), 255 - qGreen(original.pixel(3, 3)),
                   255 - qBlue(original.pixel(3, 3))));
    // The user's analysis options are as they were.
    EXPECT_FALSE(TheSettings().analysis.minimumAreaOn);
    EXPECT_FALSE(TheSettings().analysis.excludeBorderObjects);
}

TEST_F(CommandListTest, WithoutAnImageNothingHappens) {
    ResetProcessDocument();
    // With no image, the run reports NoImage and shows no message, even for an unknown command run
    // from the editor.
    EXPECT_EQ(RunList("Rotate\nUnknown", true).outcome, ScriptRunOutcome::NoImage);
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace
