// The previewing dialogs' logic without the dialogs.
#include "document/undo_command.h"
#include "imaging/color_operations.h"
#include "imaging/histogram_lines.h"
#include "imaging/previewing_commands.h"

#include "core/document_fixture.h"
#include "imaging_test_support.h"

#include <gtest/gtest.h>

using namespace imaging_test;

namespace {

class PreviewingCommandTest : public DocumentTest {
protected:
    // Opens a document of the image's size, then sets both the document image and the display
    // image to the given pixels, so that previews start from known bytes.
    void Show(const QImage& image) {
        OpenImage(image.width(), image.height());
        document().image = image;
        document().displayImage = image;
    }
};

// Grey values 40 (three pixels) and 200 (one pixel).
QImage TwoGreys() {
    QImage image = UniformImage(4, 1, 40, 40, 40);
    // Bytes 9 to 11 are the fourth pixel, at three bytes per pixel.
    std::fill_n(image.scanLine(0) + 9, 3, uint8_t(200));
    return image;
}

TEST_F(PreviewingCommandTest, StretchHistogramStartsAtTheOccupiedBins) {
    Show(TwoGreys());
    StretchHistogramCommand command;
    ASSERT_TRUE(command.open());
    // The counts are per pixel, 3 and 1, not per byte, which would give 9 and 3.
    EXPECT_EQ(command.histogram()[40], 3u);
    EXPECT_EQ(command.histogram()[200], 1u);
    EXPECT_EQ(command.range().largest, 3u);
    EXPECT_EQ(command.levels(), (Levels{40, 200}));
    // When the lower level is set above the upper one, the upper becomes lower + 1.
    command.setLevels({250, 100}); // a line dragged past the other
    EXPECT_EQ(command.levels(), (Levels{250, 251}));
}

TEST(HistogramLines, AreGrabbedNearTheirLevelAndStayOrdered) {
    using Line = HistogramLine;
    // A drawing 5 pixels inside a 266-pixel button: inner width 256, so the
    // level is mouse x - left - 1.
    EXPECT_EQ(PointedHistogramLevel(46, 5, 256), 40);
    EXPECT_EQ(PointedHistogramLevel(6, 5, 512), 0);
    EXPECT_EQ(PointedHistogramLevel(7, 5, 512), 0); // 256 / 512
    EXPECT_EQ(PointedHistogramLevel(9, 5, 512), 1);

    Levels levels{40, 200};
    // A line is grabbed within one level of its position on either side.
    EXPECT_EQ(GrabHistogramLine(levels, 39), Line::Lower);
    EXPECT_EQ(GrabHistogramLine(levels, 41), Line::Lower);
    EXPECT_EQ(GrabHistogramLine(levels, 42), Line::None);
    EXPECT_EQ(GrabHistogramLine(levels, 199), Line::Upper);
    EXPECT_EQ(GrabHistogramLine(levels, 120), Line::None);

    // A drag is refused, leaving the levels unchanged, when it would meet or cross the other line
    // or leave 0..255: upper 255 is accepted, while 256 and 150 are not.
    EXPECT_TRUE(DragHistogramLine(levels, Line::Lower, 150));
    EXPECT_EQ(levels, (Levels{150, 200}));
    EXPECT_FALSE(DragHistogramLine(levels, Line::Lower, 200)); // would meet the upper line
    EXPECT_FALSE(DragHistogramLine(levels, Line::Lower, -1));
    EXPECT_EQ(levels, (Levels{150, 200}));
    DragHistogramLine(levels, Line::Upper, 255);
    DragHistogramLine(levels, Line::Upper, 256);
    DragHistogramLine(levels, Line::Upper, 150);
    EXPECT_EQ(levels, (Levels{150, 255}));
    EXPECT_FALSE(DragHistogramLine(levels, Line::None, 10));
    EXPECT_EQ(levels, (Levels{150, 255}));
}

// OK without a prior preview still applies the stretch at the initial levels, so grey 40 becomes 0
// and 200 becomes 255, and exactly one undo step is recorded.
TEST_F(PreviewingCommandTest, StretchHistogramOkComputesAtLeastOnce) {
    const QImage image = TwoGreys();
    Show(image);
    StretchHistogramCommand command;
    ASSERT_TRUE(command.open());
    command.accept(); // no preview before
    EXPECT_TRUE(SamePixels(document().image, StretchLevels(image, 40, 200)));
    EXPECT_EQ(document().image.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(document().image.pixel(3, 0), qRgb(255, 255, 255));
    EXPECT_EQ(UndoDepth(), 1);
}

// The preview shows 10 to 20, but OK applies the levels set afterwards. Previews add no undo step,
// and the single undo restores the original pixels.
TEST_F(PreviewingCommandTest, StretchHistogramOkUsesTheLevelsLastSet) {
    const QImage image = RandomImage(13, 5, 95);
    Show(image);
    StretchHistogramCommand command;
    ASSERT_TRUE(command.open());
    command.setLevels({10, 20});
    command.preview();
    EXPECT_TRUE(SamePixels(document().image, StretchLevels(image, 10, 20)));
    command.setLevels({30, 220}); // dragged, not released
    command.accept();
    EXPECT_TRUE(SamePixels(document().image, StretchLevels(image, 30, 220)));
    ASSERT_EQ(UndoDepth(), 1);
    Undo();
    EXPECT_TRUE(SamePixels(document().image, image));
}

TEST_F(PreviewingCommandTest, ColorBalanceLabelsArePercentOfHalfTheRange) {
    struct Case {
        int position;
        const char* label;
    };
    // The label is (position - 256) * 100 / 256, truncated toward zero. For example, 300 gives
    // 4400 / 256 = 17, and 255 gives -0.39, which becomes 0 and is shown as "0%".
    for (const Case& c : {Case{0, "-100%"}, Case{512, "100%"}, Case{256, "0%"}, Case{255, "0%"},
                          Case{128, "-50%"}, Case{300, "17%"}})
        EXPECT_EQ(ColorBalanceCommand::PercentLabel(c.position), QString::fromLatin1(c.label))
            << c.position;
}

// Each setPositions previews on the document image at once. Reset returns the sliders to 256 and
// restores the opening image, and OK commits one undo step.
TEST_F(PreviewingCommandTest, ColorBalancePreviewsResetsAndCommits) {
    const QImage image = RandomImage(13, 5, 96);
    Show(image);
    ColorBalanceCommand command;
    ASSERT_TRUE(command.open(ColorBalanceCommand::Kind::SelectiveColorBrightness));
    command.setPositions(100, 256, 400);
    EXPECT_TRUE(SamePixels(document().image, SelectiveColorBrightness(image, 100, 256, 400)));
    command.reset();
    EXPECT_EQ(command.red(), 256);
    EXPECT_TRUE(SamePixels(document().image, image));
    command.setPositions(256, 0, 256);
    command.accept();
    EXPECT_TRUE(SamePixels(document().image, SelectiveColorBrightness(image, 256, 0, 256)));
    EXPECT_EQ(UndoDepth(), 1);

    ColorBalanceCommand adjust;
    ASSERT_TRUE(adjust.open(ColorBalanceCommand::Kind::AdjustColors));
    const QImage before = document().image.copy();
    adjust.setPositions(512, 256, 256);
    EXPECT_TRUE(SamePixels(document().image, AdjustColors(before, 512, 256, 256)));
    // Cancel restores the image as it was when this command opened, which here already includes
    // the first command's result.
    adjust.cancel();
    EXPECT_TRUE(SamePixels(document().image, before));
}

// Opening previews the scheme and shift remembered in the settings. Cancel restores the image and
// writes nothing back, reset returns to the remembered values rather than to defaults, and OK
// stores the final scheme and shift.
TEST_F(PreviewingCommandTest, ConvertToColorPreviewsTheRememberedSchemeAndRemembersOk) {
    const QImage image = RandomImage(13, 5, 97);
    Show(image);
    TheSettings().convertToColorScheme = 2;
    TheSettings().convertToColorShift = 100;
    {
        ConvertToColorCommand command;
        ASSERT_TRUE(command.open());
        EXPECT_TRUE(SamePixels(document().image, ConvertToColor(image, 2, 100)));
        command.setShift(300);
        command.cancel();
    }
    EXPECT_TRUE(SamePixels(document().image, image));
    EXPECT_EQ(TheSettings().convertToColorShift, 100); // Cancel remembers nothing

    ConvertToColorCommand command;
    ASSERT_TRUE(command.open());
    command.setScheme(7);
    command.setShift(450);
    command.reset();
    EXPECT_EQ(command.scheme(), 2);
    EXPECT_EQ(command.shift(), 100);
    EXPECT_TRUE(SamePixels(document().image, image));
    command.setScheme(12);
    command.accept();
    EXPECT_TRUE(SamePixels(document().image, ConvertToColor(image, 12, 100)));
    EXPECT_EQ(TheSettings().convertToColorScheme, 12);
    EXPECT_EQ(TheSettings().convertToColorShift, 100);
    EXPECT_EQ(UndoDepth(), 1);
}

// No image has been opened in this fixture, so every command refuses to open.
TEST_F(PreviewingCommandTest, NothingOpensWithoutAnImage) {
    StretchHistogramCommand stretch;
    ColorBalanceCommand balance;
    ConvertToColorCommand color;
    EXPECT_FALSE(stretch.open());
    EXPECT_FALSE(balance.open(ColorBalanceCommand::Kind::AdjustColors));
    EXPECT_FALSE(color.open());
}

} // namespace
