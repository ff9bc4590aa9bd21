// The commands on the document: undo entries, view adjustments, the display
// image, recomputed objects, and the working-copy commits of the previewing
// dialogs.
#include "document/undo_command.h"
#include "imaging/background_correction.h"
#include "imaging/color_operations.h"
#include "imaging/despeckle.h"
#include "imaging/display_image.h"
#include "imaging/image_commands.h"
#include "imaging/image_commit.h"
#include "imaging/level_operations.h"

#include "core/document_fixture.h"
#include "imaging_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

using namespace imaging_test;

namespace {

// A computation that writes f(source byte) into every byte of the image.
CommitComputed::Compute ByteWise(uint8_t (*f)(uint8_t)) {
    // Only 3 * width bytes per row are written, so the row padding of the destination is left as
    // it was.
    return [f](const ConstPixelView& source, const PixelView& destination) {
        for (int y = 0; y < source.height; ++y)
            for (int i = 0; i < 3 * source.width; ++i)
                destination.row(y)[i] = f(source.row(y)[i]);
    };
}

class ImageCommandTest : public DocumentTest {
protected:
    // A document showing `image`; its display image is built as the view
    // would.
    void Show(const QImage& image) {
        // OpenImage gives a document of the right size, and its image is then replaced by the
        // given pixels.
        OpenImage(image.width(), image.height());
        document().image = image;
        // The display image comes from the current brightness and contrast, so a test can set
        // those before calling Show.
        document().displayImage = DisplayImageOf(image, document().brightness, document().contrast);
    }
};

// --- Commands without a dialog ------------------------------------------------

struct DirectCase {
    const char* name;
    std::function<bool()> command;
    // The result on a copy, from the algorithm the command runs.
    std::function<QImage(const QImage&)> expected;
    // True for commands that rewrite the pixels in place, whose row padding must then survive; the
    // others get only the pixel comparison.
    bool inPlace;
};

// The copy leaves the caller's image untouched while the change runs on a read-write view of the
// copy.
QImage InPlace(const QImage& image, const std::function<void(const PixelView&)>& change) {
    QImage result = image.copy();
    change(*LockPixels(result, PixelAccess::ReadWrite));
    return result;
}

const std::vector<DirectCase>& DirectCases() {
    // Each case pairs a command with the algorithm it runs, applied to a copy; the vector is
    // static so it outlives the parameterised instantiation that refers to it.
    static const std::vector<DirectCase> cases = {
        {"contrast_auto_fix", ContrastAutoFix,
         [](const QImage& image) {
             const Levels levels = ContrastAutoFixLevels(ChannelHistogram(*ReadPixels(image)));
             return StretchLevels(image, levels.lower, levels.upper);
         },
         false},
        {"invert", [] { return InvertChannels(AllChannels); },
         [](const QImage& image) {
             return InPlace(image, [](const PixelView& p) { InvertPixels(p, AllChannels); });
         },
         true},
        {"negative_green", [] { return Negative(GreenChannel) == NegativeResult::Done; },
         [](const QImage& image) {
             return InPlace(image, [](const PixelView& p) { InvertPixels(p, GreenChannel); });
         },
         true},
        {"background_correction", BackgroundCorrection,
         [](const QImage& image) { return InPlace(image, CorrectBackground); }, true},
        {"despeckle", Despeckle,
         [](const QImage& image) { return InPlace(image, DespecklePixels); }, true},
        {"grayscale", ConvertToGrayscale,
         [](const QImage& image) { return InPlace(image, GrayscalePixels); }, true},
        {"stretch_by_percent", [] { return StretchByPercent(2, 3); },
         [](const QImage& image) {
             const Levels levels =
                 PercentStretchLevels(FirstByteHistogram(*ReadPixels(image)), 2, 3);
             return StretchLevels(image, levels.lower, levels.upper);
         },
         false},
        {"script_brightness", [] { return ApplySelectiveColorBrightness(300, 200, 256); },
         [](const QImage& image) { return SelectiveColorBrightness(image, 300, 200, 256); }, false},
    };
    return cases;
}

class DirectCommand : public ImageCommandTest, public testing::WithParamInterface<DirectCase> {};

TEST_P(DirectCommand, ChangesTheImageAsOneUndoStep) {
    // 13 pixels wide: 39 pixel bytes and one padding byte per row.
    const QImage original = RandomImage(13, 7, 81);
    Show(original);
    // Cleared so the counts below come only from the command.
    observer.clear();

    ASSERT_TRUE(GetParam().command());

    // The command must give exactly the bytes its algorithm gives on a copy of the original.
    EXPECT_TRUE(SamePixels(document().image, GetParam().expected(original)));
    EXPECT_TRUE(!GetParam().inPlace || PaddingIntact(document().image));
    EXPECT_TRUE(document().modified);
    // The display image must be rebuilt from the new pixels, not left showing the old ones.
    EXPECT_TRUE(SamePixels(document().displayImage, document().image));
    EXPECT_GE(observer.displayImageInvalidations, 1);
    EXPECT_FALSE(observer.statisticsRefreshes.empty()); // objects recomputed
    ASSERT_EQ(UndoDepth(), 1);
    EXPECT_EQ(UndoEntries().front().kind, UndoKind::ImageChange);

    // One undo step gives back the original pixels.
    EXPECT_EQ(Undo(), UndoResult::ImageStateChanged);
    EXPECT_TRUE(SamePixels(document().image, original));
}

TEST_P(DirectCommand, RunsOnASinglePixel) {
    const QImage original = RandomImage(1, 1, 82);
    Show(original);
    ASSERT_TRUE(GetParam().command());
    EXPECT_TRUE(SamePixels(document().image, GetParam().expected(original)));
}

TEST_P(DirectCommand, RecordsNoUndoWhileAScriptRuns) {
    Show(RandomImage(5, 4, 83));
    // While a script runs the command changes the image and marks the document, but records no
    // undo entry.
    TheSettings().scriptRunning = true;
    ASSERT_TRUE(GetParam().command());
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_TRUE(document().modified);
}

TEST_P(DirectCommand, DoesNothingWithoutAnImage) {
    // A window is flagged as existing but there is no image, and every command must refuse.
    document().view.imageWindowExists = true;
    EXPECT_FALSE(GetParam().command());
    EXPECT_FALSE(document().hasImage());
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_FALSE(document().modified);
}

// Each test instance is named after its case.
INSTANTIATE_TEST_SUITE_P(Commands, DirectCommand, testing::ValuesIn(DirectCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageCommandTest, ObjectsAreMeasuredOnTheChangedImage) {
    Show(UniformImage(20, 20, 40, 40, 40));
    // The circle's average intensity on a uniform 40 image is 40 / 255.
    MeasureObject* area = Draw(tool::Circle, {QPointF(14, 10), QPointF(10, 10)});
    ASSERT_NE(area, nullptr);
    const double before = area->measure(column::AvgIntensity);
    ASSERT_NEAR(before, 40.0 / 255.0, 1e-9);
    ClearUndo();

    ASSERT_TRUE(InvertChannels(AllChannels));
    // After inverting, the object is measured again on the new pixels: (255 - 40) / 255 = 215 /
    // 255.
    EXPECT_NEAR(TheDocument().objects.front().measure(column::AvgIntensity), 215.0 / 255.0, 1e-9);
}

TEST_F(ImageCommandTest, ContrastAutoFixStretchesTwoGreyLevelsAndResetsTheView) {
    // 20 x 20: 1200 channel bytes, so a thousandth is 1.
    QImage image = UniformImage(20, 20, 100, 100, 100);
    // The bottom ten rows become 150 while the top ten stay 100, so the stretch maps 100 to 0 and
    // 150 to 255.
    for (int y = 10; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            std::fill_n(image.scanLine(y) + 3 * x, 3, uint8_t(150));
    document().brightness = 30.0f;
    document().contrast = 1.25f;
    Show(image);
    observer.clear();

    ASSERT_TRUE(ContrastAutoFix());
    EXPECT_EQ(document().image.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(document().image.pixel(19, 19), qRgb(255, 255, 255));
    // The view adjustments go back to brightness 0 and contrast 1.
    EXPECT_EQ(document().brightness, 0.0f);
    EXPECT_EQ(document().contrast, 1.0f);
    EXPECT_GE(observer.documentChanges, 1);

    // Undo restores both the pixels and the view values 30 and 1.25.
    Undo();
    EXPECT_TRUE(SamePixels(document().image, image));
    EXPECT_EQ(document().brightness, 30.0f);
    EXPECT_EQ(document().contrast, 1.25f);
}

TEST_F(ImageCommandTest, ContrastAutoFixOfOneColourKeepsTheImageButResetsTheView) {
    const QImage image = UniformImage(40, 30, 90, 90, 90);
    document().brightness = -12.0f;
    Show(image);
    // One colour gives nothing to stretch, so the pixels stay, yet the view is reset and an undo
    // entry is still recorded.
    ASSERT_TRUE(ContrastAutoFix());
    EXPECT_TRUE(SamePixels(document().image, image));
    EXPECT_EQ(document().brightness, 0.0f);
    EXPECT_EQ(UndoDepth(), 1);
}

TEST_F(ImageCommandTest, InvertTwiceRestoresImageAndBrightness) {
    const QImage image = RandomImage(13, 3, 84);
    document().brightness = 12.0f;
    Show(image);
    ASSERT_TRUE(InvertChannels(AllChannels));
    // Inverting all channels negates the brightness as well: 12 becomes -12 and then 12 again.
    EXPECT_EQ(document().brightness, -12.0f);
    ASSERT_TRUE(InvertChannels(AllChannels));
    EXPECT_EQ(document().brightness, 12.0f);
    EXPECT_TRUE(SamePixels(document().image, image));
    EXPECT_TRUE(PaddingIntact(document().image));
    EXPECT_EQ(UndoDepth(), 2);
}

TEST_F(ImageCommandTest, NegativeOfRedAndBlueLeavesGreenAndTheBrightness) {
    const QImage image = RandomImage(13, 3, 85);
    document().brightness = 12.0f;
    Show(image);
    observer.clear();
    // Only bytes 0 and 2 of each pixel are inverted; byte 1 is kept.
    EXPECT_EQ(Negative(RedChannel | BlueChannel), NegativeResult::Done);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 13; ++x) {
            const uint8_t* before = image.constScanLine(y) + 3 * x;
            const uint8_t* after = document().image.constScanLine(y) + 3 * x;
            ASSERT_EQ(after[0], 255 - before[0]);
            ASSERT_EQ(after[1], before[1]);
            ASSERT_EQ(after[2], 255 - before[2]);
        }
    // Unlike a full inversion, this leaves the brightness alone and reports no document change.
    EXPECT_EQ(document().brightness, 12.0f);
    EXPECT_EQ(observer.documentChanges, 0);
    // The chosen mask is remembered in the settings.
    EXPECT_EQ(TheSettings().negativeChannelMask, RedChannel | BlueChannel);
}

TEST_F(ImageCommandTest, NegativeWithoutAChannelChangesNothing) {
    const QImage image = RandomImage(4, 4, 86);
    Show(image);
    // An empty mask is refused with a message, and the remembered mask stays AllChannels.
    EXPECT_EQ(Negative(0), NegativeResult::NoChannelSelected);
    EXPECT_STREQ(NoChannelSelectedText, "Select one or more colors.");
    EXPECT_TRUE(SamePixels(document().image, image));
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_EQ(TheSettings().negativeChannelMask, AllChannels);
    EXPECT_FALSE(InvertChannels(8)); // no channel bit
    EXPECT_EQ(UndoDepth(), 0);
}

// --- Displayed commit (style C) --------------------------------------------------

TEST_F(ImageCommandTest, CancelAfterPreviewsRestoresTheImageBitForBit) {
    const QImage image = RandomImage(13, 9, 87);
    Show(image);
    {
        CommitDisplayed commit;
        ASSERT_TRUE(commit.begin());
        // Previews write into the document image, so after them it differs from the original.
        for (int red : {0, 100, 512})
            ASSERT_TRUE(commit.preview(
                [&](const QImage& source) { return AdjustColors(source, red, 256, 256); }));
        EXPECT_FALSE(SamePixels(document().image, image));
        // Cancel must give back every byte, row padding included, with no undo entry and no
        // modified flag.
        commit.cancel();
    }
    EXPECT_TRUE(SamePixels(document().image, image));
    EXPECT_TRUE(PaddingIntact(document().image));
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_FALSE(document().modified);
}

// Leaving the scope without accept or cancel must restore the image, just as cancel does.
TEST_F(ImageCommandTest, ClosingADisplayedDialogWithoutOkCancels) {
    const QImage image = RandomImage(6, 5, 88);
    Show(image);
    {
        CommitDisplayed commit;
        ASSERT_TRUE(commit.begin());
        commit.preview([](const QImage& source) { return ConvertToColor(source, 3, 0); });
    }
    EXPECT_TRUE(SamePixels(document().image, image));
}

TEST_F(ImageCommandTest, OkTakesWhatTheViewShowsAndNeutralisesTheView) {
    // Brightness 50 and contrast 1.5 on screen: after OK the image holds the
    // previewed image as it was shown, and the view adjustments are neutral,
    // so the screen does not change.
    const QImage image = RandomImage(13, 9, 89);
    document().brightness = 50.0f;
    document().contrast = 1.5f;
    Show(image);
    observer.clear();

    CommitDisplayed commit;
    ASSERT_TRUE(commit.begin());
    ASSERT_TRUE(commit.preview(
        [](const QImage& source) { return SelectiveColorBrightness(source, 200, 256, 300); }));
    // Kept from before OK so it can be compared with what OK stores.
    const QImage shownBeforeOk = document().displayImage.copy();
    commit.accept();

    EXPECT_TRUE(SamePixels(document().image, shownBeforeOk));
    EXPECT_TRUE(SamePixels(document().displayImage, shownBeforeOk));
    // The view adjustments are baked into the stored pixels, so the image equals the preview with
    // brightness 50 and contrast 1.5 applied.
    EXPECT_TRUE(
        SamePixels(document().image,
                   DisplayImageOf(SelectiveColorBrightness(image, 200, 256, 300), 50.0f, 1.5f)));
    EXPECT_EQ(document().brightness, 0.0f);
    EXPECT_EQ(document().contrast, 1.0f);
    EXPECT_GE(observer.documentChanges, 1);
    EXPECT_TRUE(document().modified);
    ASSERT_EQ(UndoDepth(), 1);

    // Undo restores the pixels and the view values 50 and 1.5 as well.
    Undo();
    EXPECT_TRUE(SamePixels(document().image, image));
    EXPECT_EQ(document().brightness, 50.0f);
    EXPECT_EQ(document().contrast, 1.5f);
}

TEST_F(ImageCommandTest, ResetPutsBackTheOpeningImageAndPreviewsGoOn) {
    const QImage image = RandomImage(7, 7, 90);
    Show(image);
    CommitDisplayed commit;
    ASSERT_TRUE(commit.begin());
    commit.preview([](const QImage& source) { return AdjustColors(source, 0, 0, 0); });
    // Reset restores the opening image, and the next preview again starts from it.
    commit.reset();
    EXPECT_TRUE(SamePixels(document().image, image));
    commit.preview([](const QImage& source) { return AdjustColors(source, 300, 256, 256); });
    commit.accept();
    // Only the preview made after the reset is in the result, as one undo entry.
    EXPECT_TRUE(SamePixels(document().image, AdjustColors(image, 300, 256, 256)));
    ASSERT_EQ(UndoDepth(), 1);
    Undo();
    EXPECT_TRUE(SamePixels(document().image, image));
}

TEST_F(ImageCommandTest, StretchHistogramCountsTheDisplayedGreyValues) {
    QImage image = UniformImage(4, 1, 10, 0, 0);
    // Byte 3 is the first byte of the second pixel, so one pixel differs from the other three.
    image.scanLine(0)[3] = 200;
    document().brightness = 20.0f; // shown as 30 and 220
    Show(image);
    const Histogram histogram = DisplayedGreyHistogram();
    // With brightness 20 the three pixels show at 30 and the other at 220.
    EXPECT_EQ(histogram[30], 3u);
    EXPECT_EQ(histogram[220], 1u);
    // Here the initial levels are the lowest and highest occupied bins, 30 and 220.
    EXPECT_EQ(InitialStretchLevels(histogram), (Levels{30, 220}));
}

// --- Computed commit (style B) -----------------------------------------------------

TEST_F(ImageCommandTest, OkRightAfterPreviewRecordsOneEntryWithoutComputingAgain) {
    const QImage image = RandomImage(13, 5, 91);
    Show(image);
    // Counts how often the computation runs, so the test can tell whether OK computes again.
    int computations = 0;
    const CommitComputed::Compute invert = [&](const ConstPixelView& source,
                                               const PixelView& destination) {
        ++computations;
        for (int y = 0; y < source.height; ++y)
            for (int i = 0; i < 3 * source.width; ++i)
                destination.row(y)[i] = static_cast<uint8_t>(255 - source.row(y)[i]);
    };
    CommitComputed commit;
    ASSERT_TRUE(commit.begin());
    commit.preview(invert);
    commit.preview(invert); // from the working copy each time, not cumulative
    // Two previews, two runs; inverting twice would restore the image if previews built on each
    // other, so they must start from the working copy.
    EXPECT_EQ(computations, 2);
    EXPECT_FALSE(document().modified);
    EXPECT_EQ(UndoDepth(), 0);

    commit.accept(nullptr); // same parameters as the last preview
    EXPECT_EQ(computations, 2);
    EXPECT_FALSE(commit.active());
    EXPECT_TRUE(document().modified);
    // The expected result is one inversion of the original, every byte as 255 - v.
    const QImage inverted = EachByte(image, [](int v, int) { return 255 - v; });
    EXPECT_TRUE(SamePixels(document().image, inverted));
    EXPECT_TRUE(PaddingIntact(document().image));
    ASSERT_EQ(UndoDepth(), 1);

    Undo();
    EXPECT_TRUE(SamePixels(document().image, image));
}

TEST_F(ImageCommandTest, ComputedOkComputesWhenTheParametersChanged) {
    const QImage image = RandomImage(9, 4, 92);
    Show(image);
    CommitComputed commit;
    ASSERT_TRUE(commit.begin());
    commit.preview(ByteWise([](uint8_t) { return uint8_t{0}; }));
    // A different computation at OK runs on the opening pixels: the result is v / 2 of the
    // original, not of the all-zero preview.
    commit.accept(ByteWise([](uint8_t v) { return static_cast<uint8_t>(v / 2); }));
    EXPECT_TRUE(SamePixels(document().image, EachByte(image, [](int v, int) { return v / 2; })));
    Undo();
    EXPECT_TRUE(SamePixels(document().image, image));
}

TEST_F(ImageCommandTest, ComputedCancelAfterPreviewsRestoresTheImage) {
    const QImage image = RandomImage(13, 5, 93);
    Show(image);
    {
        CommitComputed commit;
        ASSERT_TRUE(commit.begin());
        commit.preview(ByteWise([](uint8_t) { return uint8_t{7}; }));
        commit.cancel();
        // After cancel the commit is no longer active, and the image and its padding are back
        // without an undo entry.
        EXPECT_FALSE(commit.active());
    }
    EXPECT_TRUE(SamePixels(document().image, image));
    EXPECT_TRUE(PaddingIntact(document().image));
    EXPECT_EQ(UndoDepth(), 0);
}

TEST_F(ImageCommandTest, PreviewingDialogsDoNotOpenWithoutAnImage) {
    CommitDisplayed displayed;
    CommitComputed computed;
    // Neither commit style opens without an image, and the immediate commit refuses too.
    EXPECT_FALSE(displayed.begin());
    EXPECT_FALSE(computed.begin());
    EXPECT_FALSE(CommitDisplayedAtOnce([](const QImage& source) { return source; }));
}

TEST_F(ImageCommandTest, AnOperationOutOfMemoryLeavesTheImageUsable) {
    const QImage image = RandomImage(13, 4, 94);
    Show(image);
    // An allocation failure inside the operation makes the commit return false and leaves image
    // and display image unchanged.
    EXPECT_FALSE(CommitInPlace([](const PixelView&) { throw std::bad_alloc(); }));
    EXPECT_FALSE(CommitReplacement([](const QImage&) -> QImage { throw std::bad_alloc(); },
                                   ViewAdjustment::Reset));
    EXPECT_TRUE(SamePixels(document().image, image));
    EXPECT_TRUE(SamePixels(document().displayImage, image));
    CommitDisplayed commit;
    ASSERT_TRUE(commit.begin());
    // A failing preview returns false, and the accept after it leaves the original pixels in
    // place.
    EXPECT_FALSE(commit.preview([](const QImage&) -> QImage { throw std::bad_alloc(); }));
    commit.accept();
    EXPECT_TRUE(SamePixels(document().image, image));
}

} // namespace
