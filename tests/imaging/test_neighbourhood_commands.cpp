// The filter dialog's logic and the script forms on the document: preview,
// OK with its undo entry and preview cache, Cancel, the size rule, the
// remembered Color emboss setting.
#include "document/undo_command.h"
#include "imaging/filter_commands.h"
#include "imaging/neighbourhood_buffers.h"

#include "core/document_fixture.h"
#include "imaging_test_support.h"

#include <gtest/gtest.h>

using namespace imaging_test;

namespace {

class FilterCommandTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        OpenImage(23, 17);
        original = document().image.copy();
    }

    // What the routine computes from the original image.
    QImage Expected(const FilterRequest& request) const {
        QImage result = original.copy();
        EXPECT_TRUE(
            RunFilter(request, *ReadPixels(original), *LockPixels(result, PixelAccess::Write)));
        return result;
    }

    QImage original;
};

TEST_F(FilterCommandTest, TheKindTableNamesEveryFilter) {
    struct Case {
        int id;
        const char* title;
        FilterSecondField second;
        int minimum, maximum, initial;
    };
    const Case cases[] = {
        {1247, "Arithmetic Mean Filter", FilterSecondField::None, 0, 0, 0},
        {1338, "Contraharmonic Mean Filter", FilterSecondField::Order, -3, 3, 1},
        {1257, "Yp Mean Filter", FilterSecondField::Power, -100, 100, 1},
        {1255, "Sharpen", FilterSecondField::Intensity, 1, 100, 50},
        {1254, "Emboss", FilterSecondField::ColourEmboss, 0, 1, 0},
        {1317, "Range Filter", FilterSecondField::None, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const FilterKindInfo* info = FindFilterKind(c.id);
        ASSERT_NE(info, nullptr) << c.id;
        EXPECT_STREQ(info->dialogTitle, c.title);
        EXPECT_EQ(info->second, c.second);
        EXPECT_EQ(info->secondMinimum, c.minimum) << c.title;
        EXPECT_EQ(info->secondMaximum, c.maximum) << c.title;
        EXPECT_EQ(info->secondInitial, c.initial) << c.title;
    }
    EXPECT_EQ(FindFilterKind(1318), nullptr); // Canny is not one of them
    EXPECT_STREQ(FindFilterKind(1338)->menuText, "C&ontrahamonic Mean Filter...");
}

// The second field becomes the parameter of the kind; the size is made odd
// and kept in 3..99.
TEST_F(FilterCommandTest, FieldsBecomeTheRequest) {
    struct Case {
        FilterKind kind;
        int size, second;
        bool colour;
        FilterRequest expected;
    };
    const Case cases[] = {
        {FilterKind::Median, 4, 77, true, {FilterKind::Median, 5, 0, 0.0, false}},
        {FilterKind::Median, 1, 0, false, {FilterKind::Median, 3, 0, 0.0, false}},
        {FilterKind::Median, 120, 0, false, {FilterKind::Median, 99, 0, 0.0, false}},
        {FilterKind::YpMean, 3, -7, false, {FilterKind::YpMean, 3, -7, 0.0, false}},
        {FilterKind::YpMean, 3, 500, false, {FilterKind::YpMean, 3, 100, 0.0, false}},
        {FilterKind::ContraharmonicMean,
         6,
         -2,
         false,
         {FilterKind::ContraharmonicMean, 7, 0, -2.0, false}},
        {FilterKind::Sharpen, 3, 29, false, {FilterKind::Sharpen, 3, 0, 29 / 100.0, false}},
        {FilterKind::Sharpen, 3, 0, false, {FilterKind::Sharpen, 3, 0, 1 / 100.0, false}},
        {FilterKind::Emboss, 8, 0, true, {FilterKind::Emboss, 9, 0, 0.0, true}},
    };
    for (const Case& c : cases) {
        FilterCommand command;
        ASSERT_TRUE(command.open(c.kind));
        EXPECT_EQ(command.requestFor(c.size, c.second, c.colour), c.expected)
            << static_cast<int>(c.kind) << " " << c.size << " " << c.second;
        command.cancel();
    }
}

// Entering 4 and pressing Preview runs the 5 x 5 filter and gives 5 back for
// the field; no undo entry, `modified` unchanged. Cancel after several
// previews restores the image bit for bit.
TEST_F(FilterCommandTest, PreviewsThenCancelRestoreTheImage) {
    FilterCommand command;
    ASSERT_TRUE(command.open(FilterKind::Median));
    EXPECT_EQ(command.preview(4), 5);
    EXPECT_TRUE(SamePixels(document().image, Expected({FilterKind::Median, 5})));
    EXPECT_EQ(command.preview(9), 9);
    EXPECT_TRUE(SamePixels(document().image, Expected({FilterKind::Median, 9})));
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_FALSE(document().modified);
    command.cancel();
    EXPECT_TRUE(SamePixels(document().image, original));
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_FALSE(document().modified);
}

// OK right after Preview with the same settings: one undo entry holding the
// image from before the dialog, and no second computation (a pixel changed
// behind the dialog's back survives).
TEST_F(FilterCommandTest, OkAfterPreviewWithTheSameSettingsDoesNotRecompute) {
    FilterCommand command;
    ASSERT_TRUE(command.open(FilterKind::Sharpen));
    command.preview(3, 40);
    document().image.scanLine(0)[0] ^= 0xFF; // a probe
    const QImage probed = document().image.copy();
    command.accept(3, 40);
    EXPECT_TRUE(SamePixels(document().image, probed));
    EXPECT_EQ(UndoDepth(), 1);
    EXPECT_TRUE(document().modified);
    Undo();
    EXPECT_TRUE(SamePixels(document().image, original));
}

// OK with other settings than the last preview computes them; so does OK
// without any preview (the cache starts at values no request has).
TEST_F(FilterCommandTest, OkWithNewSettingsComputes) {
    {
        FilterCommand command;
        ASSERT_TRUE(command.open(FilterKind::YpMean));
        command.preview(3, 2);
        command.accept(3, 3);
        EXPECT_TRUE(SamePixels(document().image, Expected({FilterKind::YpMean, 3, 3})));
    }
    document().image = original.copy();
    {
        FilterCommand command;
        ASSERT_TRUE(command.open(FilterKind::Range));
        command.accept(3);
        EXPECT_TRUE(SamePixels(document().image, Expected({FilterKind::Range, 3})));
    }
    EXPECT_EQ(UndoDepth(), 2);
}

// The Color emboss box is remembered on Preview and OK; at open the cache's
// flag is the opposite of the setting, so even an OK that repeats every
// other value computes.
TEST_F(FilterCommandTest, ColorEmbossIsRemembered) {
    TheSettings().colorEmboss = false;
    FilterCommand command;
    ASSERT_TRUE(command.open(FilterKind::Emboss));
    command.preview(3, 0, true);
    EXPECT_TRUE(TheSettings().colorEmboss);
    command.accept(3, 0, false);
    EXPECT_FALSE(TheSettings().colorEmboss);
    EXPECT_TRUE(SamePixels(document().image, Expected({FilterKind::Emboss, 3, 0, 0.0, false})));

    document().image = original.copy();
    FilterCommand again;
    ASSERT_TRUE(again.open(FilterKind::Emboss));
    again.accept(3, 0, false);
    EXPECT_TRUE(SamePixels(document().image, Expected({FilterKind::Emboss, 3, 0, 0.0, false})));
}

TEST_F(FilterCommandTest, ScriptFormsCommitWithUndoUnlessAScriptRuns) {
    struct Case {
        std::function<bool()> run;
        FilterRequest request;
    };
    const Case cases[] = {
        {[] { return ApplyNeighbourhoodFilter(FilterKind::Maximum, 5); }, {FilterKind::Maximum, 5}},
        {[] { return ApplyNeighbourhoodFilter(FilterKind::ContraharmonicMean, 3, 0, 2.5); },
         {FilterKind::ContraharmonicMean, 3, 0, 2.5}},
        {[] { return ApplySharpen(7, 0.75); }, {FilterKind::Sharpen, 7, 0, 0.75}},
        {[] { return ApplyEmboss(3, true); }, {FilterKind::Emboss, 3, 0, 0.0, true}},
    };
    for (const Case& c : cases) {
        for (bool script : {false, true}) {
            document().image = original.copy();
            document().modified = false;
            ClearUndo();
            TheSettings().scriptRunning = script;
            ASSERT_TRUE(c.run());
            EXPECT_TRUE(SamePixels(document().image, Expected(c.request)));
            EXPECT_EQ(UndoDepth(), script ? 0 : 1);
            EXPECT_TRUE(document().modified);
        }
    }
    TheSettings().scriptRunning = false;
}

TEST_F(FilterCommandTest, RequestsTheRoutinesRefuseChangeNothing) {
    const std::function<bool()> refused[] = {
        [] { return ApplyNeighbourhoodFilter(FilterKind::Median, 0); },
        [] { return ApplyNeighbourhoodFilter(FilterKind::Median, MaxWindowSize + 2); },
        [] { return ApplyNeighbourhoodFilter(FilterKind::ContraharmonicMean, 3, 0, NAN); },
        [] { return ApplySharpen(3, INFINITY); },
        [] { return ApplyEmboss(0, false); },
    };
    for (const auto& run : refused)
        EXPECT_FALSE(run());
    EXPECT_TRUE(SamePixels(document().image, original));
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_FALSE(document().modified);

    // Without an image nothing opens or runs.
    ResetProcessDocument();
    FilterCommand command;
    EXPECT_FALSE(command.open(FilterKind::Median));
    EXPECT_EQ(command.preview(3), 3);
    EXPECT_FALSE(ApplyNeighbourhoodFilter(FilterKind::Median, 3));
    EXPECT_FALSE(ApplySharpen(3, 0.5));
    EXPECT_EQ(UndoDepth(), 0);
}

} // namespace
