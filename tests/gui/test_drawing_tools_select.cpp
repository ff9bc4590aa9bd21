// The Select tool and the view tools through real events: selecting by
// click, Shift, Ctrl and rectangle; dragging a point, a rectangle's corner,
// the unit line and the whole selection, each undone in one step; the arrow
// keys; the status-bar readouts; zoom and pan.
#include "test_drawing_tools_support.h"

#include "document/undo_command.h"
#include "model/measure_column.h"
#include "model/undo_stack.h"
#include "shell/ui/status_bar_widget.h"
#include "shell/ui/tool_strip_widget.h"

#include <QComboBox>
#include <QScrollBar>
#include <QSpinBox>

#include <cmath>

namespace {

std::vector<bool> Selection() {
    std::vector<bool> selected;
    for (const MeasureObject& object : TheDocument().objects)
        selected.push_back(object.selected);
    return selected; // newest first
}

TEST_F(DrawingToolsTest, ClicksSelectShiftAndCtrlToggleTheLastOneStays) {
    MeasureObject& a = addLength({20, 20}, {120, 20});
    MeasureObject& b = addLength({20, 80}, {120, 80});
    (void)b;
    // Newest first: b, a.
    const struct {
        QPoint at;
        Qt::KeyboardModifiers modifiers;
        std::vector<bool> selection;
    } steps[] = {
        {{70, 20}, {}, {false, true}},                    // a alone
        {{70, 80}, Qt::ShiftModifier, {true, true}},      // b added
        {{70, 20}, {}, {true, true}},                     // a in a multiple selection: kept
        {{70, 20}, Qt::ControlModifier, {true, false}},   // Ctrl takes a out
        {{70, 80}, Qt::ControlModifier, {true, false}},   // but not the last one
        {{300, 300}, Qt::ControlModifier, {true, false}}, // a miss in toggle mode keeps it
        {{300, 300}, {}, {false, false}},                 // a plain miss clears
        {{121, 81}, {}, {true, false}},                   // near a point counts
    };
    for (const auto& step : steps) {
        click(step.at, step.modifiers);
        EXPECT_EQ(Selection(), step.selection) << step.at.x() << ", " << step.at.y();
    }
    EXPECT_EQ(window_->statusBarWidget()->partText(1), QStringLiteral("1 object selected"));

    // A clicked object's colour shows in the colour box; the drawing colour
    // stays.
    const ColorRef red = MakeColorRef(255, 0, 0);
    const ColorRef drawing = TheDocument().drawingColor;
    a.color = red;
    click({70, 20});
    QComboBox* colors = window_->toolStrip()->colorBox();
    EXPECT_EQ(colors->currentData().value<ColorRef>(), red);
    EXPECT_EQ(TheDocument().drawingColor, drawing);
}

TEST_F(DrawingToolsTest, RectangleSelectsOnlyObjectsWhollyInsideAsOneUndoStep) {
    addLength({40, 40}, {100, 40});         // inside
    addObject(tool::Marker1, {{150, 120}}); // inside
    addLength({60, 100}, {300, 100});       // reaches out on the right
    ASSERT_EQ(UndoDepth(), 0);
    drag({20, 20}, {200, 160});
    EXPECT_EQ(Selection(), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(window_->statusBarWidget()->partText(1), QStringLiteral("2 objects selected"));
    ASSERT_EQ(UndoDepth(), 1);
    EXPECT_EQ(UndoEntries().front().kind, UndoKind::ObjectsReplaced);
    EXPECT_FALSE(view().interaction().rubberBand());

    // With Ctrl the rectangle inverts the selection of what it holds.
    drag({20, 20}, {320, 110}, Qt::ControlModifier);
    EXPECT_EQ(Selection(), (std::vector<bool>{true, true, false}));
    Undo();
    EXPECT_EQ(Selection(), (std::vector<bool>{false, true, true}));
    Undo();
    EXPECT_EQ(Selection(), (std::vector<bool>{false, false, false}));
}

TEST_F(DrawingToolsTest, DraggedPointsAndSelectionsAreUndoneInOneStep) {
    Document& document = TheDocument();
    addLength({50, 50}, {150, 50});
    // A point: press on it, move in steps, release.
    drag({150, 50}, {200, 90}, {}, 5);
    MeasureObject& line = document.objects.front();
    EXPECT_EQ(line.points, (std::vector<QPointF>{{50, 50}, {200, 90}}));
    EXPECT_NEAR(line.measure(column::Length), std::hypot(150.0, 40.0), 1e-9);
    ASSERT_EQ(UndoDepth(), 1);
    EXPECT_EQ(UndoEntries().front().kind, UndoKind::ObjectEdited);
    // A second drag of the same object adds no step.
    drag({50, 50}, {60, 60});
    EXPECT_EQ(UndoDepth(), 1);
    Undo();
    EXPECT_EQ(document.objects.front().points, (std::vector<QPointF>{{50, 50}, {150, 50}}));

    // The whole selection: press on a segment, not a point.
    addLength({50, 200}, {150, 200});
    click({100, 200}, Qt::ShiftModifier); // both selected now
    ASSERT_EQ(CountSelected(), 2);
    const int depth = UndoDepth();
    drag({100, 200}, {130, 240}, {}, 6);
    EXPECT_EQ(document.objects.front().points, (std::vector<QPointF>{{80, 240}, {180, 240}}));
    EXPECT_EQ(document.objects.back().points, (std::vector<QPointF>{{80, 90}, {180, 90}}));
    // Measured at the end of the drag where they lie.
    EXPECT_EQ(document.objects.front().measure(column::Top), 512 - 240);
    ASSERT_EQ(UndoDepth(), depth + 1);
    EXPECT_EQ(UndoEntries().front().kind, UndoKind::ObjectsMoved);
    Undo();
    EXPECT_EQ(document.objects.front().points, (std::vector<QPointF>{{50, 200}, {150, 200}}));
    EXPECT_EQ(document.objects.back().points, (std::vector<QPointF>{{50, 50}, {150, 50}}));

    // The arrow keys move the selection: 1 pixel, 5 with Ctrl.
    QTest::keyClick(&view(), Qt::Key_Right);
    QTest::keyClick(&view(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(document.objects.front().points, (std::vector<QPointF>{{51, 205}, {151, 205}}));
}

TEST_F(DrawingToolsTest, DraggingARectangleCornerKeepsItAxisParallel) {
    Document& document = TheDocument();
    addObject(tool::Rectangle, {{50, 50}, {150, 120}});
    ASSERT_EQ(document.objects.front().pointCount(), 4);
    const struct {
        QPoint from;
        QPoint to;
        std::vector<QPointF> corners;
    } drags[] = {
        {{150, 120}, {180, 160}, {{50, 50}, {180, 50}, {180, 160}, {50, 160}}},
        {{50, 50}, {30, 70}, {{30, 70}, {180, 70}, {180, 160}, {30, 160}}},
        {{180, 70}, {200, 20}, {{30, 20}, {200, 20}, {200, 160}, {30, 160}}},
    };
    for (const auto& d : drags) {
        drag(d.from, d.to);
        const MeasureObject& rectangle = document.objects.front();
        EXPECT_EQ(rectangle.points, d.corners);
        const QPointF size = d.corners[2] - d.corners[0];
        EXPECT_EQ(rectangle.measure(column::Width), std::abs(size.x()));
        EXPECT_EQ(rectangle.measure(column::Height), std::abs(size.y()));
    }
}

TEST_F(DrawingToolsTest, DraggingTheUnitLineRecalibratesWhileItMoves) {
    Document& document = TheDocument();
    SetUnitDialogHookForTests([](const UnitDialogRequest&) {
        return std::optional<UnitDialogChoice>(
            UnitDialogChoice{10, QStringLiteral("millimeter (mm)")});
    });
    choose(tool::Unit);
    click({50, 300});
    click({150, 300});
    ASSERT_DOUBLE_EQ(document.calibration.pixelsPerUnit, 10);
    const MeasureObject& length = addLength({50, 350}, {250, 350});
    EXPECT_DOUBLE_EQ(length.measure(column::Length), 20);

    // Still dragging: the calibration and every measure follow.
    QTest::mousePress(viewport(), Qt::LeftButton, {}, QPoint(150, 300));
    move({200, 300}, Qt::LeftButton);
    move({250, 300}, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(document.calibration.pixelsPerUnit, 20);
    EXPECT_DOUBLE_EQ(length.measure(column::Length), 10);
    EXPECT_EQ(document.calibration.unitAbbreviation, QStringLiteral(" mm"));
    // Shift keeps the dragged end level with the other.
    move({240, 330}, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(document.objects.back().points.back(), QPointF(240, 300));
    EXPECT_DOUBLE_EQ(document.calibration.pixelsPerUnit, 19);
    QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(240, 330));

    // A second unit line makes the first a Length.
    choose(tool::Unit);
    click({50, 450});
    click({250, 450});
    EXPECT_EQ(document.objects.back().toolType, tool::Length);
    EXPECT_EQ(document.objects.back().label, QStringLiteral("Length"));
    EXPECT_DOUBLE_EQ(document.calibration.pixelsPerUnit, 20);
}

TEST_F(DrawingToolsTest, StatusBarShowsTheBandWhileDrawingAndTheSelectedObject) {
    StatusBarWidget* bar = window_->statusBarWidget();
    const auto parts = [bar] {
        return std::vector<QString>{bar->partText(3), bar->partText(4), bar->partText(5),
                                    bar->partText(6)};
    };
    choose(tool::Length);
    click({100, 100});
    move({160, 180});
    // 100 pixels long, pointing up-left from its lower end at atan2(80, -60).
    EXPECT_EQ(parts(), (std::vector<QString>{QStringLiteral("Length: 100.000 px"), QString(),
                                             QStringLiteral("Angle: 126.87°"),
                                             QStringLiteral("Angle': 36.87°")}));
    click({160, 180});
    EXPECT_EQ(parts(), (std::vector<QString>(4)));

    choose(tool::Rectangle);
    click({200, 200});
    move({230, 240});
    EXPECT_EQ(bar->partText(3), QStringLiteral("Width: 30.000 px"));
    EXPECT_EQ(bar->partText(4), QStringLiteral("Height: 40.000 px"));
    QTest::keyClick(&view(), Qt::Key_Escape);

    choose(tool::Selection);
    click({130, 140});
    EXPECT_EQ(bar->partText(1), QStringLiteral("1 object selected"));
    EXPECT_EQ(bar->partText(3), QStringLiteral("Length: 100.000 px"));
    // The cursor's position in the user's units: origin at the bottom left.
    move({10, 500});
    EXPECT_EQ(bar->partText(0), QStringLiteral("X: 10.000  Y: 12.000"));
}

TEST_F(DrawingToolsTest, ZoomAndPanTools) {
    Document& document = TheDocument();
    choose(3204);
    click({100, 100});
    EXPECT_DOUBLE_EQ(document.zoomPercent, 105);
    // A rectangle 100 pixels wide fills the view's width.
    const int width = viewport()->width();
    drag({100, 100}, {200, 180});
    EXPECT_NEAR(document.zoomPercent, width * 105.0 / 100, 1e-9);
    choose(3205);
    const double zoomed = document.zoomPercent;
    click({50, 50});
    EXPECT_DOUBLE_EQ(document.zoomPercent, zoomed - 5);

    choose(3206);
    const QPoint scroll(document.view.scrollX, document.view.scrollY);
    drag({300, 300}, {260, 250});
    EXPECT_EQ(QPoint(document.view.scrollX, document.view.scrollY), scroll + QPoint(40, 50));
    EXPECT_EQ(view().horizontalScrollBar()->value(), scroll.x() + 40);

    // Shift-drag on empty space with the Select tool pans and comes back.
    choose(tool::Selection);
    drag({300, 300}, {320, 310}, Qt::ShiftModifier);
    EXPECT_EQ(QPoint(document.view.scrollX, document.view.scrollY), scroll + QPoint(20, 40));
    EXPECT_EQ(document.currentTool, tool::Selection);
}

} // namespace

namespace {

TEST_F(DrawingToolsTest, DoubleClickShowsTheInfoBoxWhereClickedThenFlashesIt) {
    MeasureObject& line = addLength({50, 50}, {250, 50});
    ASSERT_FALSE(line.infoBoxVisible);
    doubleClick({200, 50});
    EXPECT_TRUE(line.infoBoxVisible);
    EXPECT_EQ(QPointF(line.infoAnchorX, line.infoAnchorY), QPointF(200, 50));
    EXPECT_FALSE(TheDocument().objectUnderConstruction);

    const auto grab = [this] {
        return viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage shown = grab();
    const QRect box = line.infoBoxRect;
    ASSERT_FALSE(box.isEmpty());
    const QPoint inside = box.topLeft() + QPoint(3, 3);
    // A second double-click makes the box flash: inverted at once, and back
    // as it was once the flashes are over.
    doubleClick({200, 50});
    const QRgb flashed = grab().pixel(inside);
    EXPECT_EQ(flashed & 0xFFFFFF, ~shown.pixel(inside) & 0xFFFFFF);
    QTRY_COMPARE_WITH_TIMEOUT(grab().pixel(inside), shown.pixel(inside), 5000);
    EXPECT_TRUE(line.infoBoxVisible);
}

TEST_F(DrawingToolsTest, APerpendicularFootCannotBeDraggedOffItsBase) {
    Document& document = TheDocument();
    choose(tool::Perpendicular);
    click({100, 100});
    click({200, 100});
    click({150, 50});
    ASSERT_EQ(document.objects.size(), 1u);
    const MeasureObject& line = document.objects.front();
    // Dragged right along y = 50: the foot follows up to the base's end,
    // where the free end stops.
    drag({150, 50}, {250, 50});
    EXPECT_EQ(line.points[2], QPointF(200, 50));
    EXPECT_EQ(QPointF(line.auxX, line.auxY), QPointF(200, 100));
    // A longer base lets it go further.
    drag({200, 100}, {240, 100});
    EXPECT_EQ(line.points[1], QPointF(240, 100));
    drag({200, 50}, {250, 50}, {}, 5);
    EXPECT_EQ(line.points[2], QPointF(240, 50));
    EXPECT_EQ(QPointF(line.auxX, line.auxY), QPointF(240, 100));
    EXPECT_DOUBLE_EQ(line.measure(column::Length), 50);
    // Tilting the base so that the foot would pass its end is refused.
    drag({100, 100}, {100, 160});
    EXPECT_EQ(line.points[0], QPointF(100, 100));
    // Drags of one object in a row are one undo step.
    EXPECT_EQ(UndoDepth(), 2);
    Undo();
    EXPECT_EQ(document.objects.front().points,
              (std::vector<QPointF>{{100, 100}, {200, 100}, {150, 50}}));
}

TEST_F(DrawingToolsTest, EachToolShowsItsCursorAndTheToleranceOnlyWithMagicContour) {
    const struct {
        ToolType tool;
        Qt::CursorShape shape;
        bool tolerance;
    } cases[] = {
        {tool::Selection, Qt::ArrowCursor, false},
        {tool::Length, Qt::CrossCursor, false},
        {tool::Marker2, Qt::BitmapCursor, false},
        {3204, Qt::BitmapCursor, false},
        {3205, Qt::BitmapCursor, false},
        {3206, Qt::OpenHandCursor, false},
        {3211, Qt::BitmapCursor, true},
    };
    QList<QImage> pictures;
    for (const auto& c : cases) {
        choose(c.tool);
        const QCursor cursor = viewport()->cursor();
        EXPECT_EQ(cursor.shape(), c.shape) << c.tool;
        EXPECT_EQ(window_->toolStrip()->toleranceField()->isEnabled(), c.tolerance) << c.tool;
        if (c.shape == Qt::BitmapCursor) {
            // Each tool has a picture of its own, with its hot spot on it.
            const QImage picture = cursor.pixmap().toImage();
            ASSERT_FALSE(picture.isNull()) << c.tool;
            EXPECT_FALSE(pictures.contains(picture)) << c.tool;
            EXPECT_TRUE(picture.rect().contains(cursor.hotSpot())) << c.tool;
            pictures << picture;
        }
    }
    // Panning grabs the image.
    choose(3206);
    QTest::mousePress(viewport(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(viewport()->cursor().shape(), Qt::ClosedHandCursor);
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(viewport()->cursor().shape(), Qt::OpenHandCursor);
}

} // namespace
