// The measuring tools driven by real mouse and key events on the image view
// of the main window: drawing an object of every tool, lock mode, Shift
// snapping, freehand paths, Escape, selection by click and by rectangle,
// point and selection drags with their undo steps, the unit line's live
// calibration, the status-bar readouts and the zoom and pan tools.
#include "test_drawing_tools_support.h"

#include "imaging/straighten_image.h"
#include "measure/compute_measures.h"
#include "model/measure_column.h"
#include "shell/ui/tool_strip_widget.h"

#include <QWheelEvent>

#include <cmath>

namespace {

TEST_F(DrawingToolsTest, EveryToolDrawsItsObjectByClicks) {
    // Zoom 100 and no scroll: client pixels are image pixels. The unit line
    // is declared 100 units long, so a unit stays a pixel.
    int unitDialogs = 0;
    SetUnitDialogHookForTests([&unitDialogs](const UnitDialogRequest& request) {
        ++unitDialogs;
        EXPECT_DOUBLE_EQ(request.pixelLength, 100);
        return std::optional<UnitDialogChoice>(UnitDialogChoice{100, QStringLiteral("units (u)")});
    });
    struct Case {
        ToolType tool;
        std::vector<QPoint> clicks;
        bool finishByDoubleClick; // the last click is a double-click
        std::vector<QPointF> points;
        MeasureColumn column;
        double value;
    };
    const Case cases[] = {
        {tool::Unit, {{20, 20}, {120, 20}}, false, {{20, 20}, {120, 20}}, column::Length, 100},
        {tool::Length, {{20, 40}, {80, 120}}, false, {{20, 40}, {80, 120}}, column::Length, 100},
        {tool::Middle, {{20, 60}, {80, 60}}, false, {{20, 60}, {80, 60}}, column::Length, 60},
        {tool::Angle,
         {{200, 100}, {100, 100}, {100, 30}},
         false,
         {{200, 100}, {100, 100}, {100, 30}},
         column::Angle,
         90},
        {tool::Perpendicular,
         {{20, 200}, {120, 200}, {60, 150}},
         false,
         {{20, 200}, {120, 200}, {60, 150}},
         column::Length,
         50},
        {tool::Path,
         {{20, 250}, {60, 250}, {60, 290}},
         true,
         {{20, 250}, {60, 250}, {60, 290}},
         column::Length,
         80},
        {tool::Area,
         {{200, 200}, {260, 200}, {260, 260}},
         true,
         {{200, 200}, {260, 200}, {260, 260}},
         column::Area,
         1800},
        {tool::Center,
         {{380, 150}, {350, 180}, {320, 150}},
         true,
         {{380, 150}, {350, 180}, {320, 150}},
         column::Radius,
         30},
        {tool::Circle,
         {{340, 300}, {300, 300}},
         false,
         {{340, 300}, {300, 300}},
         column::Radius,
         40},
        {tool::Rectangle,
         {{20, 320}, {100, 380}},
         false,
         {{20, 320}, {100, 320}, {100, 380}, {20, 380}},
         column::Width,
         80},
        {tool::Marker1, {{400, 400}}, false, {{400, 400}}, column::X, 400},
        {tool::Marker2, {{410, 400}}, false, {{410, 400}}, column::X, 410},
        {tool::Barcode,
         {{20, 400}, {60, 440}},
         false,
         {{20, 400}, {60, 400}, {60, 440}, {20, 440}},
         column::Height,
         40},
        {tool::Ellipse,
         {{200, 400}, {300, 400}, {250, 370}},
         false,
         {{200, 400}, {300, 400}, {250, 370}},
         column::Width,
         60}, // twice the distance of the third point from the axis
        {tool::Arc,
         {{350, 450}, {380, 420}, {410, 450}},
         false,
         {{350, 450}, {380, 420}, {410, 450}},
         column::Radius,
         30},
    };
    Document& document = TheDocument();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        const size_t before = document.objects.size();
        choose(c.tool);
        ASSERT_EQ(document.currentTool, c.tool);
        for (size_t i = 0; i < c.clicks.size(); ++i) {
            move(c.clicks[i]);
            if (c.finishByDoubleClick && i + 1 == c.clicks.size())
                doubleClick(c.clicks[i]);
            else
                click(c.clicks[i]);
        }
        ASSERT_EQ(document.objects.size(), before + 1);
        EXPECT_FALSE(document.objectUnderConstruction);
        const MeasureObject& object = document.objects.front();
        EXPECT_EQ(object.toolType, c.tool);
        EXPECT_EQ(object.points, c.points);
        EXPECT_NEAR(object.measure(c.column), c.value, 1e-6);
        // Lock mode is off: the Select tool is back.
        EXPECT_EQ(document.currentTool, tool::Selection);
    }
    // The third points of the Perpendicular line and the Ellipse set the
    // foot of the perpendicular on the base line.
    for (const MeasureObject& object : document.objects) {
        if (object.toolType == tool::Perpendicular) {
            EXPECT_EQ(QPointF(object.auxX, object.auxY), QPointF(60, 200));
        } else if (object.toolType == tool::Ellipse) {
            EXPECT_EQ(QPointF(object.auxX, object.auxY), QPointF(250, 400));
        }
    }
    EXPECT_EQ(unitDialogs, 1);
    // Every finished object is one undo step.
    EXPECT_EQ(UndoDepth(), int(std::size(cases)));
}

TEST_F(DrawingToolsTest, LockModeKeepsTheToolForTheNextObject) {
    Document& document = TheDocument();
    ASSERT_TRUE(window_->runCommand(3210));
    ASSERT_TRUE(document.lockMode);
    choose(tool::Length);
    click({20, 20});
    click({120, 20});
    EXPECT_EQ(document.currentTool, tool::Length);
    EXPECT_TRUE(window_->toolStrip()->toolAction(tool::Length)->isChecked());
    click({20, 60});
    click({20, 160});
    ASSERT_EQ(document.objects.size(), 2u);
    EXPECT_EQ(document.objects.front().points, (std::vector<QPointF>{{20, 60}, {20, 160}}));

    ASSERT_TRUE(window_->runCommand(3210));
    click({200, 60});
    click({260, 60});
    EXPECT_EQ(document.objects.size(), 3u);
    EXPECT_EQ(document.currentTool, tool::Selection);
    // The toolbar shows the Select tool pressed again.
    EXPECT_TRUE(window_->toolStrip()->toolAction(tool::Selection)->isChecked());
    EXPECT_FALSE(window_->toolStrip()->toolAction(tool::Length)->isChecked());
}

TEST_F(DrawingToolsTest, OpenObjectsFinishOnlyByDoubleClickWithEnoughPoints) {
    Document& document = TheDocument();
    const struct {
        ToolType tool;
        int needed;
    } cases[] = {{tool::Path, 2}, {tool::Area, 3}, {tool::Center, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        choose(c.tool);
        const size_t before = document.objects.size();
        const int y = 40 + 60 * int(before);
        for (int i = 0; i < c.needed - 1; ++i)
            click({40 + 50 * i, y + 20 * (i % 2)});
        // One point short: the double-click's own click adds the point
        // before the finish is asked for, so double-click on the last one.
        doubleClick({40 + 50 * (c.needed - 2), y + 20 * ((c.needed - 2) % 2)});
        EXPECT_EQ(document.objects.size(), before);
        ASSERT_TRUE(document.objectUnderConstruction);
        EXPECT_EQ(document.objectUnderConstruction->pointCount(), c.needed - 1);
        doubleClick({40 + 50 * (c.needed - 1), y + 30});
        EXPECT_EQ(document.objects.size(), before + 1);
        EXPECT_FALSE(document.objectUnderConstruction);
        EXPECT_EQ(document.objects.front().pointCount(), c.needed);
    }
}

TEST_F(DrawingToolsTest, ShiftSnapsTheNextPointToTheAxesAndTheDiagonal) {
    Document& document = TheDocument();
    const struct {
        QPoint start;
        QPoint pointer;
        QPointF end;
    } cases[] = {
        {{100, 100}, {160, 150}, {155, 155}}, // slope 0.83: the diagonal
        {{100, 200}, {170, 220}, {170, 200}}, // slope 0.29: horizontal
        {{300, 100}, {310, 180}, {300, 180}}, // slope 8: vertical
        {{300, 300}, {240, 350}, {245, 355}}, // slope -0.83: the other diagonal
    };
    for (const auto& c : cases) {
        choose(tool::Length);
        click(c.start);
        move(c.pointer, Qt::NoButton, Qt::ShiftModifier);
        // The band shows where the point will go.
        const auto band = view().interaction().rubberBand();
        ASSERT_TRUE(band);
        EXPECT_EQ(QPointF(band->to), c.end);
        click(c.pointer, Qt::ShiftModifier);
        EXPECT_EQ(document.objects.front().points, (std::vector<QPointF>{c.start, c.end}));
    }
    // Diagonal lengths are whole-pixel multiples of the square root of 2.
    EXPECT_NEAR(document.objects.back().measure(column::Length), 55 * std::sqrt(2.0), 1e-9);
}

TEST_F(DrawingToolsTest, FreehandAddsAPointEverySixteenClientPixels) {
    Document& document = TheDocument();
    choose(tool::Path);
    QTest::mousePress(viewport(), Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(viewport(), QPoint(65, 50)); // 15 pixels: nothing
    ASSERT_TRUE(document.objectUnderConstruction);
    EXPECT_EQ(document.objectUnderConstruction->pointCount(), 1);
    QTest::mouseMove(viewport(), QPoint(66, 50)); // 16 pixels: a point
    EXPECT_EQ(document.objectUnderConstruction->pointCount(), 2);
    QTest::mouseMove(viewport(), QPoint(77, 61)); // 15.6 from (66, 50)
    EXPECT_EQ(document.objectUnderConstruction->pointCount(), 2);
    QTest::mouseMove(viewport(), QPoint(78, 61)); // 16.3
    EXPECT_EQ(document.objectUnderConstruction->pointCount(), 3);
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, QPoint(78, 61));
    // Without the button, Ctrl draws on; plain moves only stretch the band.
    move({120, 61});
    EXPECT_EQ(document.objectUnderConstruction->pointCount(), 3);
    move({120, 61 + 40}, Qt::NoButton, Qt::ControlModifier);
    EXPECT_EQ(document.objectUnderConstruction->points.back(), QPointF(120, 101));
    doubleClick({120, 101});
    ASSERT_EQ(document.objects.size(), 1u);
    EXPECT_EQ(document.objects.front().points,
              (std::vector<QPointF>{{50, 50}, {66, 50}, {78, 61}, {120, 101}}));
}

TEST_F(DrawingToolsTest, EscapeTakesBackTheLastPointAndTheBandGoesOnFromTheOneBefore) {
    Document& document = TheDocument();
    choose(tool::Angle);
    click({100, 100});
    click({200, 100});
    move({200, 180});
    ASSERT_EQ(document.objectUnderConstruction->pointCount(), 2);
    QTest::keyClick(&view(), Qt::Key_Escape);
    ASSERT_TRUE(document.objectUnderConstruction);
    EXPECT_EQ(document.objectUnderConstruction->points, (std::vector<QPointF>{{100, 100}}));
    auto band = view().interaction().rubberBand();
    ASSERT_TRUE(band);
    EXPECT_EQ(band->from, QPoint(100, 100));
    EXPECT_EQ(band->to, QPoint(200, 180));
    // Drawing goes on from the first point.
    click({150, 50});
    click({250, 50});
    ASSERT_EQ(document.objects.size(), 1u);
    EXPECT_EQ(document.objects.front().points,
              (std::vector<QPointF>{{100, 100}, {150, 50}, {250, 50}}));

    // Down to no point: the object goes and nothing is drawn any more.
    choose(tool::Path);
    click({40, 300});
    click({90, 300});
    QTest::keyClick(&view(), Qt::Key_Escape);
    QTest::keyClick(&view(), Qt::Key_Escape);
    EXPECT_FALSE(document.objectUnderConstruction);
    EXPECT_FALSE(view().interaction().state().capturing);
    EXPECT_FALSE(view().interaction().rubberBand());
    EXPECT_EQ(document.objects.size(), 1u);
}

TEST_F(DrawingToolsTest, IgnoredClicksOutsideTheImageRepeatedPointsAndFeetOffTheBase) {
    Document& document = TheDocument();
    choose(tool::Perpendicular);
    click({600, 100}); // right of the 512-pixel image
    EXPECT_FALSE(document.objectUnderConstruction);
    click({100, 100});
    click({100, 100}); // the same point again
    EXPECT_EQ(document.objectUnderConstruction->pointCount(), 1);
    click({200, 100});
    click({230, 60}); // its foot lies beyond the base's end
    EXPECT_EQ(document.objectUnderConstruction->pointCount(), 2);
    move({230, 60});
    EXPECT_FALSE(view().interaction().rubberBand()); // no foot, no band
    move({180, 60});
    const auto band = view().interaction().rubberBand();
    ASSERT_TRUE(band);
    EXPECT_EQ(band->from, QPoint(180, 100));
    click({180, 60});
    ASSERT_EQ(document.objects.size(), 1u);
    EXPECT_EQ(document.objects.front().points,
              (std::vector<QPointF>{{100, 100}, {200, 100}, {180, 60}}));
}

TEST_F(DrawingToolsTest, ChoosingADrawingToolDeselectsAndDropsAHalfDrawnObject) {
    Document& document = TheDocument();
    MeasureObject& a = addLength({20, 20}, {120, 20});
    a.selected = true;
    choose(tool::Path);
    EXPECT_FALSE(a.selected);
    click({40, 200});
    ASSERT_TRUE(document.objectUnderConstruction);
    choose(tool::Length);
    EXPECT_FALSE(document.objectUnderConstruction);
    click({40, 250});
    click({90, 250});
    EXPECT_EQ(document.objects.front().toolType, tool::Length);
    EXPECT_EQ(document.objects.front().pointCount(), 2);
}

} // namespace

namespace {

TEST_F(DrawingToolsTest, AStraightenLineStraightensTheImageAndIsNotKept) {
    InstallStraightenTool();
    Document& document = TheDocument();
    const QSize before = document.image.size();
    // Snapped horizontal by Shift, the line finds the image straight.
    choose(tool::StraightenLine);
    click({100, 100});
    click({300, 120}, Qt::ShiftModifier);
    EXPECT_EQ(warnings_.size(), 1);
    EXPECT_EQ(document.image.size(), before);
    EXPECT_EQ(UndoDepth(), 0);

    choose(tool::StraightenLine);
    click({100, 100});
    click({300, 120});
    TheObjectHooks() = ObjectHooks();
    EXPECT_TRUE(document.objects.empty());
    EXPECT_FALSE(document.objectUnderConstruction);
    EXPECT_EQ(document.currentTool, tool::Selection);
    // Turned by 5.7 degrees, the image needs a larger canvas.
    EXPECT_GT(document.image.width(), before.width());
    EXPECT_GT(document.image.height(), before.height());
    ASSERT_EQ(UndoDepth(), 1);
    EXPECT_EQ(UndoEntries().front().kind, UndoKind::EverythingChange);
}

} // namespace

namespace {

TEST_F(DrawingToolsTest, ABandInProgressStaysOnItsPointWhenTheZoomChanges) {
    Document& document = TheDocument();
    choose(tool::Length);
    click({100, 80});
    move({200, 80});
    // Ctrl + wheel: 5 points in, the view's centre kept.
    QWheelEvent wheel(QPointF(200, 80), viewport()->mapToGlobal(QPointF(200, 80)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport(), &wheel);
    ASSERT_DOUBLE_EQ(document.zoomPercent, 105);
    const ViewMapping mapping{105, document.view.scrollX, document.view.scrollY};
    const auto band = view().interaction().rubberBand();
    ASSERT_TRUE(band);
    EXPECT_EQ(band->from, mapping.toClient(QPointF(100, 80)));
    // The next click lands where the pointer is on the zoomed image.
    click({300, 200});
    ASSERT_EQ(document.objects.size(), 1u);
    const QPointF end = document.objects.front().points.back();
    EXPECT_DOUBLE_EQ(end.x(), (300 + mapping.scrollX) * 100 / 105.0);
    EXPECT_DOUBLE_EQ(end.y(), (200 + mapping.scrollY) * 100 / 105.0);
}

} // namespace
