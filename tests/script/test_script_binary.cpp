// The analysis commands of scripts, checked against the operation called
// directly, and the analysis options a run starts from and gives back.
#include "binary/analyze_objects.h"
#include "script/script_errors.h"
#include "script_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ScriptBinaryTest : public ScriptTest {
protected:
    // Squares of 4 x 4, 6 x 6 and 10 x 10 pixels, and one touching the
    // bottom border.
    void OpenLayer() {
        // OpenImage is given the same 60 × 40 size as the layer, and the layer is indexed row by
        // row, 60 pixels to a row, so pixel (x, y) sits at y * 60 + x.
        OpenImage(60, 40);
        std::vector<uint8_t>& pixels = document().binaryLayer.pixels;
        // The layer is zeroed first so that only the four squares below are set to 255.
        pixels.assign(60 * 40, 0);
        const auto square = [&pixels](int left, int top, int size) {
            for (int y = top; y < top + size; ++y)
                for (int x = left; x < left + size; ++x)
                    pixels[static_cast<size_t>(y * 60 + x)] = 255;
        };
        square(5, 5, 4);
        square(20, 5, 6);
        square(35, 20, 10);
        // This square covers rows 35 to 39, and row 39 is the last of the 40 rows, so it touches
        // the bottom border; its columns 50 to 54 stay inside the 60.
        square(50, 35, 5);
    }

    // Copies the points of every object in list order, so comparing two results checks both the
    // shapes and their order.
    static std::vector<std::vector<QPointF>> ObjectPoints() {
        std::vector<std::vector<QPointF>> points;
        for (const MeasureObject& object : TheDocument().objects)
            points.push_back(object.points);
        return points;
    }

    // Each field set here differs from the script's starting options used in the first test. A
    // minimum area of 1000 is far above any square's area, so a run that used these settings would
    // find nothing to match.
    AnalysisSettings userSettings() const {
        AnalysisSettings settings;
        settings.minimumAreaOn = true;
        settings.minimumArea = 1000;
        settings.excludeBorderObjects = false;
        settings.objectsContainObjects = true;
        settings.objectType = tool::Circle;
        return settings;
    }
};

// The expected result comes from calling the operation directly with the options a script starts
// from: border objects excluded and no nesting. That leaves the three inner squares.
TEST_F(ScriptBinaryTest, AnalyzeObjectsMatchesTheOperationWithTheScriptDefaults) {
    OpenLayer();
    // The layer is saved so that the script run can start from the same pixels, whatever the
    // direct call did to them.
    const std::vector<uint8_t> layer = document().binaryLayer.pixels;
    AnalysisSettings defaults;
    defaults.excludeBorderObjects = true;
    defaults.objectsContainObjects = false;
    ASSERT_EQ(AnalyzeObjects(tool::Area, defaults), 3);
    const auto expected = ObjectPoints();

    document().objects.clear();
    document().binaryLayer.pixels = layer;
    TheSettings().analysis = userSettings(); // the run must not use these
    const ScriptRunResult result = Run(QStringLiteral("{ ANALYZEOBJECTS() }"));
    ASSERT_EQ(result.errorCode, 0);
    // The points are compared as lists, so the script must find the same objects in the same
    // order.
    EXPECT_EQ(ObjectPoints(), expected);
    for (const MeasureObject& object : document().objects)
        EXPECT_EQ(object.toolType, tool::Area);
}

TEST_F(ScriptBinaryTest, OptionsLastForTheRunOnly) {
    OpenLayer();
    TheSettings().analysis = userSettings();
    // Polygon areas through the boundary pixels' centres: 9, 25, 81 and, on
    // the border, 16. Newest object first.
    Run(QStringLiteral("{ SETMINIMUMAREA(10); SETMAXIMUMAREA(50); SETEXCLUDEBORDEROBJECTS(0); "
                       "ANALYSEOBJECTS() FOREACH OBJECT { ECHO(OBJ.AREA:0, ' ') } }"));
    // Of the areas 9, 25, 81 and 16, the 9 falls under the minimum of 10 and the 81 is over the
    // maximum of 50. Because this run turned border exclusion off, 25 and the border square's 16
    // remain.
    EXPECT_EQ(output, QStringLiteral("16 25 "));
    // The objects from the first run are cleared so that FOREACH only sees what the second run
    // finds.
    document().objects.clear();
    Run(QStringLiteral("{ SETMINIMUMAREA(10); SETMAXIMUMAREA(50); ANALYSEOBJECTS() "
                       "FOREACH OBJECT { ECHO(OBJ.AREA:0, ' ') } }"));
    EXPECT_EQ(output, QStringLiteral("25 ")); // border objects are excluded by default
    // Both runs set area limits, but afterwards the user's settings are exactly as they were
    // before the runs; the maximum area is still off even though it was set twice.
    const AnalysisSettings& after = TheSettings().analysis;
    EXPECT_TRUE(after.minimumAreaOn);
    EXPECT_EQ(after.minimumArea, 1000);
    EXPECT_FALSE(after.maximumAreaOn);
    EXPECT_FALSE(after.excludeBorderObjects);
    EXPECT_TRUE(after.objectsContainObjects);

    // Also after an error.
    EXPECT_EQ(
        Run(QStringLiteral("{ SETMINIMUMAREA(50) SETMAXIMUMAREA(20) ANALYZEOBJECTS() }")).errorCode,
        script_error::AreaLimitsReversed);
    // A run that stops at AreaLimitsReversed gives back the user's options in the same way.
    EXPECT_EQ(TheSettings().analysis.minimumArea, 1000);
    EXPECT_FALSE(TheSettings().analysis.maximumAreaOn);
}

TEST_F(ScriptBinaryTest, Errors) {
    OpenLayer();
    // The limits are checked when ANALYZEOBJECTS runs, not at each setter. Equal limits (9 and 9)
    // already count as reversed, while in the last case SETMINIMUMAREA(0) replaces the 50 before
    // analysis, which leaves 0 to 20 and no error.
    const struct {
        const char* script;
        int error;
    } cases[] = {
        {"{ SETMINIMUMLENGTH(9) SETMAXIMUMLENGTH(9) ANALYZEOBJECTS() }",
         script_error::LengthLimitsReversed},
        {"{ SETMINIMUMAREA(9 }", script_error::ExpectedCloseParenthesis},
        {"{ SETMINIMUMAREA() }", script_error::ExpectedNumber},
        {"{ SETMINIMUMAREA(50) SETMAXIMUMAREA(20) SETMINIMUMAREA(0) ANALYZEOBJECTS() }", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(Run(QString::fromUtf8(c.script)).errorCode, c.error);
    }
    // An empty pixel vector means there is no binary layer, so the command fails instead of
    // analysing nothing.
    document().binaryLayer.pixels.clear();
    EXPECT_EQ(Run(QStringLiteral("{ ANALYZEOBJECTS() }")).errorCode, script_error::NoBinaryLayer);
}

} // namespace
