// The image view's object context menu, used through its actions: which
// entries a right-click enables, the point and path commands, Fit Line, Set
// Unit, Set Point Coordinates, Set Average Intensity and the edit and view
// commands it repeats.
#include "test_drawing_tools_support.h"

#include "document/undo_command.h"
#include "measure/intensity_calibration.h"
#include "model/measure_column.h"
#include "model/settings.h"
#include "model/undo_stack.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

std::vector<int> EnabledEntries(QMenu* menu) {
    std::vector<int> ids;
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->isEnabled())
            ids.push_back(action->data().toInt());
    return ids;
}

bool Contains(const std::vector<int>& ids, int id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TEST_F(DrawingToolsTest, RightClickEnablesWhatTheHitAndTheSelectionAllow) {
    Document& document = TheDocument();
    addLength({50, 50}, {150, 50});
    addObject(tool::Path, {{200, 100}, {260, 100}, {260, 160}});
    choose(tool::Angle);

    // Empty space: no object command, but the selection-free ones.
    QMenu* menu = rightClick({400, 400});
    ASSERT_TRUE(menu);
    std::vector<int> enabled = EnabledEntries(menu);
    for (const int id : {1230, 1231, 1232, 1233, 1238, 1266, 1322, 1347, 1209, 1210})
        EXPECT_FALSE(Contains(enabled, id)) << id;
    for (const int id : {1315, 1225, 1344, 1346, 1277})
        EXPECT_TRUE(Contains(enabled, id)) << id;
    EXPECT_EQ(document.currentTool, tool::Angle);
    menu->close();

    // A Length's segment: the Select tool takes over, the Length is selected.
    menu = rightClick({100, 50});
    enabled = EnabledEntries(menu);
    EXPECT_EQ(document.currentTool, tool::Selection);
    EXPECT_TRUE(document.objects.back().selected);
    for (const int id : {1230, 1232, 1209, 1210})
        EXPECT_TRUE(Contains(enabled, id)) << id;
    for (const int id : {1231, 1233, 1238, 1266, 1322, 1347})
        EXPECT_FALSE(Contains(enabled, id)) << id;
    menu->close();

    // A Path's middle point: it can lose that point and be closed.
    menu = rightClick({260, 100});
    enabled = EnabledEntries(menu);
    for (const int id : {1231, 1232, 1233})
        EXPECT_TRUE(Contains(enabled, id)) << id;
    menu->close();
    // Both selected (Shift keeps the first): Combine Paths.
    menu = rightClick({100, 50}, Qt::ShiftModifier);
    EXPECT_TRUE(Contains(EnabledEntries(menu), 1238));
    menu->close();
}

TEST_F(DrawingToolsTest, PointAndPathCommandsFromTheMenu) {
    Document& document = TheDocument();
    MeasureObject& line = addLength({50, 50}, {150, 50});
    rightClick({100, 50});
    chooseFromMenu(1230);
    EXPECT_EQ(line.toolType, tool::Path);
    EXPECT_EQ(line.points, (std::vector<QPointF>{{50, 50}, {100, 50}, {150, 50}}));
    rightClick({100, 50});
    chooseFromMenu(1231);
    EXPECT_EQ(line.toolType, tool::Length);
    EXPECT_EQ(line.points, (std::vector<QPointF>{{50, 50}, {150, 50}}));

    MeasureObject& path = addObject(tool::Path, {{200, 100}, {260, 100}, {260, 160}});
    rightClick({230, 100});
    chooseFromMenu(1233);
    EXPECT_EQ(path.toolType, tool::Area);
    EXPECT_DOUBLE_EQ(path.measure(column::Area), 1800);

    // A circle broken at its top: 91 points, 4 degrees apart, from the top
    // round to the top again.
    addObject(tool::Circle, {{400, 200}, {350, 200}});
    rightClick({350, 150});
    chooseFromMenu(1232);
    const MeasureObject& broken = document.objects.front();
    EXPECT_EQ(broken.toolType, tool::Path);
    ASSERT_EQ(broken.pointCount(), 91);
    EXPECT_NEAR(broken.points.front().x(), 350, 1e-9);
    EXPECT_NEAR(broken.points.front().y(), 150, 1e-9);
    EXPECT_NEAR(broken.points.back().x(), 350, 1e-9);
    EXPECT_NEAR(broken.points.back().y(), 150, 1e-9);
    for (const QPointF& point : broken.points)
        EXPECT_NEAR(std::hypot(point.x() - 350, point.y() - 200), 50, 1e-9);
    EXPECT_NEAR(broken.measure(column::Length), 90 * 2 * 50 * std::sin(std::numbers::pi / 90),
                1e-6);
}

TEST_F(DrawingToolsTest, CombinePathsJoinsThreeLengthsEndToEndInOneStep) {
    Document& document = TheDocument();
    addLength({20, 400}, {60, 400});
    addLength({60, 400}, {100, 420});
    addLength({100, 420}, {140, 400});
    ASSERT_TRUE(window_->runCommand(command::SelectAll));
    const int depth = UndoDepth();
    rightClick({80, 410});
    chooseFromMenu(1238);
    ASSERT_EQ(document.objects.size(), 1u);
    // The newest Length takes the others: its first end meets the middle
    // one's last (both reversed), then the oldest one follows as it is.
    const MeasureObject& joined = document.objects.front();
    EXPECT_EQ(joined.toolType, tool::Path);
    EXPECT_EQ(joined.points,
              (std::vector<QPointF>{
                  {140, 400}, {100, 420}, {100, 420}, {60, 400}, {60, 400}, {20, 400}}));
    EXPECT_EQ(UndoDepth(), depth + 1);
    Undo();
    EXPECT_EQ(document.objects.size(), 3u);
}

TEST_F(DrawingToolsTest, FitLineSetUnitCoordinatesAndIntensityFromTheMenu) {
    Document& document = TheDocument();
    // Fit Line through two selected Middles.
    addObject(tool::Middle, {{40, 40}, {60, 40}});
    addObject(tool::Middle, {{140, 90}, {160, 90}});
    click({50, 40});
    click({150, 90}, Qt::ShiftModifier);
    rightClick({150, 90});
    chooseFromMenu(1266);
    ASSERT_EQ(document.objects.size(), 3u);
    EXPECT_EQ(document.objects.front().label, QStringLiteral("Fitted line"));

    // Set Unit on the unit line starts from the current calibration.
    std::vector<UnitDialogRequest> requests;
    double answer = 10;
    SetUnitDialogHookForTests([&](const UnitDialogRequest& request) {
        requests.push_back(request);
        return std::optional<UnitDialogChoice>(
            UnitDialogChoice{answer, QStringLiteral("millimeter (mm)")});
    });
    choose(tool::Unit);
    click({50, 300});
    click({150, 300});
    ASSERT_DOUBLE_EQ(document.calibration.pixelsPerUnit, 10);
    answer = 4;
    rightClick({100, 300});
    chooseFromMenu(1347);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_DOUBLE_EQ(requests.back().startValue, 10);
    EXPECT_DOUBLE_EQ(document.calibration.pixelsPerUnit, 25);
    EXPECT_EQ(document.objects.front().toolType, tool::Unit);

    // Set Point Coordinates at an empty place makes it the origin.
    SetPointCoordinatesDialogHook(
        [](const PointCoordinatesRequest&) { return std::optional<QPointF>(QPointF(0, 0)); });
    rightClick({220, 410});
    chooseFromMenu(command::SetPointCoordinates);
    EXPECT_EQ(document.origin, QPointF(220, 410));
    SetPointCoordinatesDialogHook(nullptr);
    choose(tool::Marker1);
    click({220, 410});
    EXPECT_DOUBLE_EQ(document.objects.front().measure(column::X), 0);
    EXPECT_DOUBLE_EQ(document.objects.front().measure(column::Y), 0);

    // Set Average Intensity: the one selected Rectangle's raw intensity
    // becomes the white level.
    MeasureObject& rectangle = addObject(tool::Rectangle, {{300, 300}, {340, 340}});
    std::vector<IntensityDialogRequest> asked;
    SetIntensityDialogHook([&asked](const IntensityDialogRequest& request) {
        asked.push_back(request);
        return std::optional<IntensityReference>(IntensityReference::White);
    });
    click({300, 320});
    rightClick({300, 320});
    chooseFromMenu(1322);
    SetIntensityDialogHook(nullptr);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_DOUBLE_EQ(document.intensityCalibration.whiteLevel, asked.front().rawIntensity);
    EXPECT_DOUBLE_EQ(rectangle.measure(column::AvgIntensity), 1);
}

TEST_F(DrawingToolsTest, EditAndViewCommandsOfTheMenu) {
    Document& document = TheDocument();
    addLength({50, 50}, {150, 50});
    addLength({50, 100}, {150, 100});
    rightClick({100, 50});
    chooseFromMenu(command::Duplicate);
    ASSERT_EQ(document.objects.size(), 3u);
    rightClick({400, 400});
    chooseFromMenu(command::SelectAll);
    EXPECT_EQ(CountSelected(), 3);
    rightClick({400, 400});
    chooseFromMenu(1344);
    for (const MeasureObject& object : document.objects)
        EXPECT_TRUE(object.infoBoxVisible);
    rightClick({400, 400});
    chooseFromMenu(1346);
    for (const MeasureObject& object : document.objects)
        EXPECT_FALSE(object.infoBoxVisible);
    rightClick({400, 400});
    EXPECT_FALSE(menuAction(command::Grid)->isChecked());
    chooseFromMenu(command::Grid);
    EXPECT_TRUE(TheSettings().gridShown);
    rightClick({400, 400});
    EXPECT_TRUE(menuAction(command::Grid)->isChecked());
    view().contextMenu()->close();
    rightClick({100, 100});
    chooseFromMenu(command::Delete);
    EXPECT_TRUE(document.objects.empty());
    // Delete in the view's keyboard does the same.
    addLength({50, 50}, {150, 50});
    click({100, 50});
    QTest::keyClick(&view(), Qt::Key_Delete);
    EXPECT_TRUE(document.objects.empty());
}

} // namespace
