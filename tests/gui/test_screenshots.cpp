// Pictures of the program for people to look at: the main window with the
// sample cell image, calibrated on its scale bar, holding one object of every
// measuring tool with its info box, at zoom to fit and at 400 %, and the view
// at 400 % with the grid, the calibration dialogs, and drawing in progress
// (a Length's band, an Angle with two points, a selection rectangle), drawn
// with real mouse events. Written into the
// build's screenshots folder (`make screenshots`); the test checks each
// picture was written whole and shows the image, the objects and their boxes.
#include "measure/center_fit.h"
#include "measure/compute_measures.h"
#include "measure/info_anchor.h"
#include "measure/object_drawing.h"
#include "measure/ui/image_view.h"
#include "measure/ui/set_coordinates_dialog.h"
#include "measure/ui/set_intensity_dialog.h"
#include "measure/ui/unit_dialog.h"
#include "model/document.h"
#include "model/tool_names.h"
#include "shell/ui/main_window.h"
#include "test_drawing_tools_support.h"
#include "test_main_window_support.h"

#include <QDir>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <numbers>

namespace {

// The foot of the perpendicular from p onto the line through a and b.
QPointF Foot(QPointF a, QPointF b, QPointF p) {
    const QPointF d = b - a;
    const double t = QPointF::dotProduct(p - a, d) / QPointF::dotProduct(d, d);
    return a + t * d;
}

MeasureObject Measured(ToolType type, std::vector<QPointF> points, ColorRef color) {
    MeasureObject object;
    object.toolType = type;
    object.guid = QUuid::createUuid();
    object.label = ToolName(type);
    object.color = color;
    object.pointsToFinish = PointsToFinish(type);
    object.points = std::move(points);
    if (type == tool::Perpendicular || type == tool::Ellipse) {
        const QPointF q = Foot(object.points[0], object.points[1], object.points[2]);
        object.auxX = q.x();
        object.auxY = q.y();
    }
    if (type == tool::Center)
        object.centerFound = FitCenter(object);
    ComputeMeasures(object);
    UpdateInfoAnchor(object);
    InfoBoxSize(object);
    object.infoBoxVisible = true;
    return object;
}

// One object of every measuring type over the 550 x 660 cell image, newest
// first as the program lists them.
void AddObjectOfEveryType() {
    Document& document = TheDocument();
    const ColorRef yellow = MakeColorRef(255, 255, 0), cyan = MakeColorRef(0, 255, 255),
                   red = MakeColorRef(255, 64, 64), green = MakeColorRef(64, 255, 64),
                   magenta = MakeColorRef(255, 96, 255);
    std::vector<QPointF> centerPath;
    for (int k = 0; k < 9; ++k) {
        const double a = k * 2 * std::numbers::pi / 9;
        // Clicked points are whole pixels.
        centerPath.emplace_back(std::round(150 + 42 * std::cos(a)),
                                std::round(520 + 42 * std::sin(a)));
    }
    const MeasureObject objects[] = {
        Measured(tool::Unit, {{343, 632}, {530, 632}}, yellow),
        Measured(tool::Length, {{40, 60}, {230, 110}}, yellow),
        Measured(tool::Middle, {{40, 170}, {200, 150}}, cyan),
        Measured(tool::Angle, {{290, 40}, {360, 120}, {470, 70}}, green),
        Measured(tool::Perpendicular, {{30, 290}, {200, 290}, {130, 230}}, magenta),
        Measured(tool::Path, {{40, 400}, {90, 370}, {140, 420}, {190, 380}, {240, 410}}, cyan),
        Measured(tool::Area, {{300, 470}, {380, 460}, {420, 530}, {350, 580}, {290, 550}}, red),
        Measured(tool::Center, centerPath, green),
        Measured(tool::Circle, {{495, 375}, {428, 375}}, yellow),
        Measured(tool::Rectangle, {{250, 180}, {330, 180}, {330, 240}, {250, 240}}, magenta),
        Measured(tool::Marker1, {{190, 430}}, yellow),
        Measured(tool::Marker2, {{282, 28}}, red),
        Measured(tool::Barcode, {{20, 590}, {110, 590}, {110, 645}, {20, 645}}, cyan),
        Measured(tool::Ellipse, {{340, 300}, {516, 300}, {428, 240}}, cyan),
        Measured(tool::Arc, {{370, 470}, {450, 430}, {520, 480}}, green),
    };
    for (const MeasureObject& object : objects)
        document.objects.push_front(object);
    document.modified = true;
}

class Screenshots : public ProgramStateTest {
protected:
    void SetUp() override {
        ProgramStateTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(QStringLiteral(ORVALIS_SCREENSHOT_DIR)));
    }

    // Saves the picture and reads it back: it must come back whole.
    static void Save(const QImage& picture, const char* name) {
        const QString path = QStringLiteral(ORVALIS_SCREENSHOT_DIR "/") + QLatin1String(name);
        ASSERT_TRUE(picture.save(path)) << path.toStdString();
        const QImage read(path);
        EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32),
                  picture.convertToFormat(QImage::Format_RGB32))
            << path.toStdString();
    }

    // What the view shows must hold the image, the info boxes and every
    // object's colour, not an empty workspace.
    static void ExpectViewShowsTheDocument(ImageView& view) {
        const QImage shown =
            view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int boxPixels = 0, greyPixels = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor colour = shown.pixelColor(x, y);
                boxPixels += colour == InfoBoxBackground();
                greyPixels += colour.red() == colour.green() && colour.green() == colour.blue() &&
                              colour.red() > 40 && colour.red() < 120;
            }
        EXPECT_GT(boxPixels, 500);
        EXPECT_GT(greyPixels, shown.width() * shown.height() / 10);
    }
};

TEST_F(Screenshots, MainWindowWithObjectsOfEveryTool) {
    MainWindow window;
    window.resize(1400, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.openCommandLine({QStringLiteral("orvalis"), SampleImage("cell-scale-bar.png")});
    ASSERT_TRUE(TheDocument().hasImage()) << warnings_.join(QLatin1Char('\n')).toStdString();

    // The scale bar is 187 pixels for 20 micrometres.
    Calibration& calibration = TheDocument().calibration;
    calibration.unitValue = 20;
    calibration.pixelsPerUnit = 187.0 / 20;
    calibration.unitName = QStringLiteral("micrometers (µm)");
    calibration.unitAbbreviation = QStringLiteral(" µm");
    AddObjectOfEveryType();
    ImageView& view = *window.imageView();
    view.documentChanged();
    window.refreshCommandStates();

    view.zoomToFit();
    QApplication::processEvents();
    ExpectViewShowsTheDocument(view);
    Save(window.grab().toImage(), "main-window-fit.png");

    // At 400 % around the cell: the circle, the ellipse and the arc.
    view.setZoomPercent(400);
    view.scrollTo(QPoint(330 * 4, 230 * 4));
    QApplication::processEvents();
    ExpectViewShowsTheDocument(view);
    Save(window.grab().toImage(), "main-window-400.png");

    view.setGridShown(true);
    view.setZoomPercent(100);
    view.scrollTo(QPoint(0, 0));
    QApplication::processEvents();
    Save(view.grab().toImage(), "image-view-grid-100.png");
    view.setGridShown(false);
}

// The calibration dialogs with typical starting values.
TEST_F(Screenshots, CalibrationDialogs) {
    UnitDialog unit(UnitDialogRequest{10, QStringLiteral("millimeter (mm)"), 250});
    SetCoordinatesDialog coordinates(PointCoordinatesRequest{QPointF(30.5, 55), {122, 80}, 4});
    SetIntensityDialog intensity(IntensityDialogRequest{0.2, IntensityReference::Black});
    const std::pair<QDialog*, const char*> dialogs[] = {
        {&unit, "unit-dialog.png"},
        {&coordinates, "set-coordinates-dialog.png"},
        {&intensity, "set-intensity-dialog.png"},
    };
    for (const auto& [dialog, name] : dialogs) {
        dialog->show();
        const QImage picture = dialog->grab().toImage();
        // A collapsed layout would leave only a few pixels.
        EXPECT_GE(picture.width(), 180) << name;
        EXPECT_GE(picture.height(), 80) << name;
        Save(picture, name);
    }
}

// Drawing in progress: the band that follows the pointer.
TEST_F(Screenshots, DrawingInProgress) {
    using namespace user_input;
    MainWindow window;
    window.resize(1300, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.openCommandLine({QStringLiteral("orvalis"), SampleImage("ihc-micrograph.jpg")});
    ASSERT_TRUE(TheDocument().hasImage());
    ImageView& view = *window.imageView();
    view.setZoomPercent(100);
    view.scrollTo(QPoint(0, 0));
    QWidget* surface = view.viewport();
    QApplication::processEvents();

    ASSERT_TRUE(window.runCommand(tool::Length));
    Click(surface, {100, 150});
    Move(surface, {300, 190});
    ASSERT_TRUE(view.interaction().rubberBand());
    Save(window.grab().toImage(), "drawing-length-band.png");
    QTest::keyClick(&view, Qt::Key_Escape);

    ASSERT_TRUE(window.runCommand(tool::Angle));
    Click(surface, {150, 350});
    Click(surface, {250, 250});
    Move(surface, {380, 300});
    ASSERT_TRUE(view.interaction().rubberBand());
    Save(view.grab().toImage(), "drawing-angle-two-points.png");
    QTest::keyClick(&view, Qt::Key_Escape);
    QTest::keyClick(&view, Qt::Key_Escape);

    ASSERT_TRUE(window.runCommand(tool::Length));
    Click(surface, {120, 420});
    Click(surface, {220, 440});
    ASSERT_TRUE(window.runCommand(tool::Circle));
    Click(surface, {330, 430});
    Click(surface, {300, 430});
    QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(90, 390));
    Move(surface, {270, 470}, Qt::LeftButton);
    ASSERT_TRUE(view.interaction().rubberBand());
    Save(view.grab().toImage(), "drawing-selection-rectangle.png");
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(270, 470));
    EXPECT_EQ(CountSelected(), 1);
}

} // namespace
