// The Set Average Intensity command: which object it takes, what it asks the
// dialog, and the levels it sets.
#include "measure/intensity_calibration.h"
#include "measure_test_support.h"

#include <string>

using namespace measure_test;

namespace {

// Three 100 x 100 grey fields of raw intensity 0.2, 0.8 and 0.5, with a
// rectangle inside each.
class SetAverageIntensityTest : public MeasureFixture {
protected:
    // Builds a 300 x 100 image of three grey fields; the row offset of field * 300 bytes assumes
    // three bytes per pixel, and every channel gets the same grey.
    void SetUp() override {
        MeasureFixture::SetUp();
        UseUniformImage(300, 100, QColor(0, 0, 0));
        Document& document = TheDocument();
        const int greys[] = {51, 204, 0};
        for (int field = 0; field < 3; ++field) {
            for (int y = 0; y < 100; ++y) {
                uchar* row = document.image.scanLine(y) + field * 100 * 3;
                for (int i = 0; i < 100 * 3; ++i)
                    row[i] = static_cast<uchar>(greys[field]);
            }
        }
        // The third field mixes 127 and 128 in equal parts: exactly 0.5.
        for (int y = 0; y < 100; ++y) {
            // Overwrites the third field, left at grey 0 by the loop above, with alternating
            // columns of 127 and 128.
            uchar* row = document.image.scanLine(y) + 200 * 3;
            for (int x = 0; x < 100; ++x)
                for (int c = 0; c < 3; ++c)
                    row[x * 3 + c] = static_cast<uchar>(x % 2 ? 128 : 127);
        }
        // The grey fields are copied to the displayed image, which is what sampling reads, before
        // any square is measured.
        document.displayImage = document.image;
        dark = &AddSquare(0);
        light = &AddSquare(100);
        middle = &AddSquare(200);
        // The hook records every dialog request and replies with the fixture's answer; an empty
        // answer acts as a cancelled dialog.
        SetIntensityDialogHook([this](const IntensityDialogRequest& request) {
            requests.push_back(request);
            return answer;
        });
    }
    void TearDown() override {
        // The hook captures this, so it is cleared before the fixture goes away.
        SetIntensityDialogHook(nullptr);
        MeasureFixture::TearDown();
    }

    // Inset 10 pixels on every side, the square lies within one field and samples a single grey;
    // its measures are computed at once, so they exist before any calibration.
    static MeasureObject& AddSquare(int left) {
        Document& document = TheDocument();
        document.objects.push_back(MakeObject(
            tool::Rectangle,
            {{left + 10.0, 10}, {left + 90.0, 10}, {left + 90.0, 90}, {left + 10.0, 90}}));
        ComputeMeasures(document.objects.back());
        return document.objects.back();
    }

    // Selects the given object and deselects every other one; passing nullptr clears the
    // selection.
    static void SelectOnly(MeasureObject* object) {
        for (MeasureObject& each : TheDocument().objects)
            each.selected = &each == object;
    }

    static const IntensityCalibration& levels() { return TheDocument().intensityCalibration; }

    MeasureObject* dark = nullptr;
    MeasureObject* light = nullptr;
    MeasureObject* middle = nullptr;
    // Returned by the dialog hook; each test sets it before running the command.
    std::optional<IntensityReference> answer;
    std::vector<IntensityDialogRequest> requests;
};

TEST_F(SetAverageIntensityTest, MinimumAndMaximumReferencesMakeTheMiddleReadOneHalf) {
    SelectOnly(dark);
    answer = IntensityReference::Black;
    // The test later reads from it whether statistics were refreshed and the total area changed
    // during both commands.
    MeasureEvents events;
    ASSERT_TRUE(SetAverageIntensityCommand());
    SelectOnly(light);
    answer = IntensityReference::White;
    ASSERT_TRUE(SetAverageIntensityCommand());

    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NEAR(requests[0].rawIntensity, 0.2, 1e-12);
    EXPECT_EQ(requests[0].suggested, IntensityReference::Black);
    // The light square reads 0.75 after the first step; the dialog still
    // shows its raw 0.8.
    EXPECT_NEAR(requests[1].rawIntensity, 0.8, 1e-12);
    EXPECT_EQ(requests[1].suggested, IntensityReference::White);

    EXPECT_NEAR(levels().blackLevel, 0.2, 1e-12);
    EXPECT_NEAR(levels().whiteLevel, 0.8, 1e-12);
    // With black 0.2 and white 0.8, the middle square reads (0.5 - 0.2) / (0.8 - 0.2) = 0.5.
    EXPECT_NEAR(dark->measure(column::AvgIntensity), 0, 1e-12);
    EXPECT_NEAR(light->measure(column::AvgIntensity), 1, 1e-12);
    EXPECT_NEAR(middle->measure(column::AvgIntensity), 0.5, 1e-12);
    EXPECT_NEAR(middle->measure(column::Red), 0.5, 1e-12);
    EXPECT_TRUE(events.statisticsRefreshed);
    EXPECT_GT(events.totalAreaChanges, 0);
    EXPECT_TRUE(TheDocument().modified);
}

// Black and white are both set on the dark square, so both levels become its raw 0.2.
TEST_F(SetAverageIntensityTest, EqualBlackAndWhiteMakeEveryObjectReadThatLevel) {
    SelectOnly(dark);
    answer = IntensityReference::Black;
    ASSERT_TRUE(SetAverageIntensityCommand());
    answer = IntensityReference::White;
    ASSERT_TRUE(SetAverageIntensityCommand());
    EXPECT_NEAR(requests[1].rawIntensity, 0.2, 1e-12); // raw, though it now reads 0
    EXPECT_NEAR(levels().whiteLevel, levels().blackLevel, 1e-15);
    for (const MeasureObject* object : {dark, light, middle}) {
        // Exact equality: every channel is expected to be the level itself, with no rounding.
        EXPECT_EQ(object->measure(column::AvgIntensity), levels().whiteLevel);
        EXPECT_EQ(object->measure(column::Red), levels().whiteLevel);
        EXPECT_EQ(object->measure(column::Green), levels().whiteLevel);
        EXPECT_EQ(object->measure(column::Blue), levels().whiteLevel);
    }

    // With both levels equal every object reads that level, so its raw value
    // as the dialog shows it is that level too.
    SelectOnly(light);
    ASSERT_TRUE(SetAverageIntensityCommand());
    EXPECT_NEAR(requests[2].rawIntensity, levels().blackLevel, 1e-12);
}

struct RefusedCase {
    const char* name;
    int selectedMask; // bit 0 dark, 1 light, 2 middle, 3 a length
    std::optional<IntensityReference> answer;
    // False removes the dialog hook before the command runs.
    bool withHook;
    // Whether the dialog is expected to be called exactly once.
    bool asks;
};

class SetAverageIntensityRefused : public SetAverageIntensityTest,
                                   public testing::WithParamInterface<RefusedCase> {};

TEST_P(SetAverageIntensityRefused, LeavesTheLevelsAsTheyWere) {
    const RefusedCase& c = GetParam();
    // Adds a length, so a selection can hold an object that has no intensity measure.
    MeasureObject& length =
        TheDocument().objects.emplace_back(MakeObject(tool::Length, {{0, 0}, {50, 50}}));
    ComputeMeasures(length);
    MeasureObject* objects[] = {dark, light, middle, &length};
    for (int i = 0; i < 4; ++i)
        objects[i]->selected = (c.selectedMask >> i) & 1;
    answer = c.answer;
    if (!c.withHook)
        SetIntensityDialogHook(nullptr);
    // Cleared here, so the final check sees only what the command itself changed.
    TheDocument().modified = false;

    EXPECT_FALSE(SetAverageIntensityCommand());
    EXPECT_EQ(requests.size(), c.asks ? 1u : 0u);
    // 0 and 1 are the levels before any calibration.
    EXPECT_EQ(levels().blackLevel, 0.0);
    EXPECT_EQ(levels().whiteLevel, 1.0);
    EXPECT_FALSE(TheDocument().modified);
}

// Only the cancel case reaches the dialog; no selection, two selected objects, a length alone and
// a missing hook are all refused before asking. The last lambda names each instance after its
// case.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetAverageIntensityRefused,
    testing::Values(RefusedCase{"nothing_selected", 0, IntensityReference::Black, true, false},
                    RefusedCase{"two_selected", 0b011, IntensityReference::Black, true, false},
                    RefusedCase{"no_intensity", 0b1000, IntensityReference::White, true, false},
                    RefusedCase{"cancel", 0b001, std::nullopt, true, true},
                    RefusedCase{"no_dialog", 0b001, IntensityReference::Black, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
