/*
 * Checks which context-menu entries ContextMenuRules enables for a given object list and hit. Each
 * RulesCase describes objects compactly as Listed rows. The test expands them into MeasureObjects,
 * points the HitResult at one of them, and compares all eight flags of the result with the case's
 * expectation. Cases are named by their name field, both in test names and in failure output.
 */
#include "measure/context_menu_rules.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Compact description of one object: its tool, how many points to generate, the pointsToFinish
// value to store, and its selected and deleted flags. Deleted defaults to false, so only the case
// about deleted objects spells it out.
struct Listed {
    ToolType type;
    int points;
    int pointsToFinish;
    bool selected;
    bool deleted = false;
};

struct RulesCase {
    const char* name;
    // Objects are built and stored in this order, and hitObject indexes into this same order.
    std::vector<Listed> objects; // list order
    int hitObject;               // index, -1: nothing hit
    // Point and segment are copied unchanged into the HitResult; the cases pass -1 where no point
    // or segment is meant.
    int point;
    int segment;
    // Cases name only the flags they expect set; every other flag keeps ContextMenuEntries'
    // default, so {} expects the defaults throughout.
    ContextMenuEntries expected;
};

// Gives gtest the case name to print for a failing parameter.
void PrintTo(const RulesCase& c, std::ostream* out) {
    *out << c.name;
}

class ContextMenuRulesTest : public testing::TestWithParam<RulesCase> {};

TEST_P(ContextMenuRulesTest, EnablesWhatTheCommandsCanActOn) {
    const RulesCase& c = GetParam();
    ObjectList objects;
    std::vector<MeasureObject*> listed;
    for (const Listed& entry : c.objects) {
        MeasureObject object;
        object.toolType = entry.type;
        // pointsToFinish is stored unchecked, so cases can put it below, at or above the point
        // count, or make it negative as the Area, Path and Center cases do. The loop then adds
        // distinct points; three points give (0,0), (10,5) and (20,10).
        object.pointsToFinish = entry.pointsToFinish;
        for (int i = 0; i < entry.points; ++i)
            object.points.emplace_back(10 * i, 5 * i);
        object.selected = entry.selected;
        object.deleted = entry.deleted;
        objects.push_back(std::move(object));
        // Keeps a pointer to each stored object, in list order, so hitObject can pick the one the
        // hit refers to.
        listed.push_back(&objects.back());
    }
    // With hitObject at -1, hit.object keeps whatever HitResult's default is, which stands for a
    // right-click on empty space.
    HitResult hit;
    if (c.hitObject >= 0)
        hit.object = listed[static_cast<size_t>(c.hitObject)];
    hit.point = c.point;
    hit.segment = c.segment;

    const ContextMenuEntries entries = ContextMenuRules(objects, hit);
    // Each flag is compared on its own, so a failure names the exact menu entry that differs.
    EXPECT_EQ(entries.addPoint, c.expected.addPoint);
    EXPECT_EQ(entries.deletePoint, c.expected.deletePoint);
    EXPECT_EQ(entries.breakPath, c.expected.breakPath);
    EXPECT_EQ(entries.closePath, c.expected.closePath);
    EXPECT_EQ(entries.combinePaths, c.expected.combinePaths);
    EXPECT_EQ(entries.fitLine, c.expected.fitLine);
    EXPECT_EQ(entries.setAverageIntensity, c.expected.setAverageIntensity);
    EXPECT_EQ(entries.setUnit, c.expected.setUnit);
}

// The name generator turns each case's name into the test suffix, so names must stay unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Menus, ContextMenuRulesTest,
    testing::Values(
        RulesCase{"UnitLineOffersSetUnit",
                  {{tool::Unit, 2, 2, true}},
                  0,
                  -1,
                  0,
                  {.breakPath = false, .setUnit = true}},
        RulesCase{"OnlySelectedCircleBreaksAndSamples",
                  {{tool::Circle, 2, 2, true}},
                  0,
                  -1,
                  -1,
                  {.breakPath = true, .setAverageIntensity = true}},
        RulesCase{"TwoSelectedCirclesFitALine",
                  {{tool::Circle, 2, 2, true}, {tool::Circle, 2, 2, true}},
                  1,
                  1,
                  -1,
                  {.breakPath = true, .fitLine = true}},
        RulesCase{"FitLineNeedsEverySelectedObjectToHaveAPoint",
                  {{tool::Middle, 2, 2, true},
                   {tool::Perpendicular, 3, 3, true},
                   {tool::Length, 2, 2, true}},
                  -1,
                  -1,
                  -1,
                  {}},
        RulesCase{"MiddleAndPerpendicularFitALine",
                  {{tool::Middle, 2, 2, true}, {tool::Perpendicular, 3, 3, true}},
                  -1,
                  -1,
                  -1,
                  {.fitLine = true}},
        RulesCase{"AreaSegmentAddsAndBreaks",
                  {{tool::Area, 4, -3, true}},
                  0,
                  -1,
                  3,
                  {.addPoint = true, .breakPath = true, .setAverageIntensity = true}},
        RulesCase{"AreaPointOfThreeCanGo",
                  {{tool::Area, 3, -3, true}},
                  0,
                  1,
                  -1,
                  {.deletePoint = true, .breakPath = true, .setAverageIntensity = true}},
        RulesCase{
            "LengthKeepsItsTwoPoints", {{tool::Length, 2, 2, true}}, 0, 0, -1, {.breakPath = true}},
        RulesCase{"PathSegmentAddsBreaksAndCloses",
                  {{tool::Path, 2, -2, true}},
                  0,
                  -1,
                  0,
                  {.addPoint = true, .breakPath = true, .closePath = true}},
        RulesCase{"PathAtItsPointsToFinishKeepsItsPoints",
                  {{tool::Path, 3, 3, true}},
                  0,
                  1,
                  -1,
                  {.breakPath = true, .closePath = true}},
        RulesCase{"PathAbovePointsToFinishLosesAPoint",
                  {{tool::Path, 4, 3, true}},
                  0,
                  1,
                  -1,
                  {.deletePoint = true, .breakPath = true, .closePath = true}},
        RulesCase{
            "CenterMarkIsNeitherPointNorSegment", {{tool::Center, 5, -3, true}}, 0, -1, -1, {}},
        RulesCase{"MarkerCanBeDeletedAndCombined",
                  {{tool::Marker1, 1, 1, true}, {tool::Marker2, 1, 1, true}},
                  0,
                  -1,
                  -1,
                  {.deletePoint = true, .combinePaths = true, .fitLine = true}},
        RulesCase{
            "CombineWithoutAHit",
            {{tool::Length, 2, 2, true}, {tool::Angle, 3, 3, true}, {tool::Path, 3, -2, true}},
            -1,
            -1,
            -1,
            {.combinePaths = true}},
        RulesCase{"UnselectedObjectsDoNotCombine",
                  {{tool::Length, 2, 2, true}, {tool::Path, 3, -2, false}},
                  0,
                  -1,
                  0,
                  {.addPoint = true, .breakPath = true}},
        RulesCase{"DeletedObjectsDoNotCount",
                  {{tool::Marker1, 1, 1, true}, {tool::Marker1, 1, 1, true, true}},
                  -1,
                  -1,
                  -1,
                  {}},
        RulesCase{"RectangleSamplesWhenAlone",
                  {{tool::Rectangle, 4, 2, true}},
                  0,
                  -1,
                  -1,
                  {.setAverageIntensity = true}},
        RulesCase{"RectangleAmongOthersDoesNotSample",
                  {{tool::Rectangle, 4, 2, true}, {tool::Angle, 3, 3, true}},
                  0,
                  -1,
                  -1,
                  {}},
        RulesCase{"AngleOffersNothing", {{tool::Angle, 3, 3, true}}, 0, 1, -1, {}}),
    [](const testing::TestParamInfo<RulesCase>& info) { return std::string(info.param.name); });

} // namespace
