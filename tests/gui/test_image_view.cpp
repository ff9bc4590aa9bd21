// The image view driven through real events: zoom commands, wheel, Pan keys,
// scroll bars and clamping, fit, the grid through the user origin, info-box
// close boxes, and the pixels it paints against an independent rendering.
#include "imaging/display_image.h"
#include "measure/info_anchor.h"
#include "measure/object_drawing.h"
#include "measure/ui/image_view.h"
#include "measure/view_geometry.h"
#include "model/document.h"
#include "model/settings.h"
#include "model/undo_stack.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <random>

namespace {

// The tool the Pan key cases make current. With any other tool, such as tool::Selection, the arrow
// keys leave the scroll position alone.
constexpr ToolType PanTool = 3206;

// Fixture over the process-wide document, settings and undo stack that the view reads and writes.
// Each test installs an image into the document, then builds the view with MakeView, which keeps
// it in view_.
class ImageViewTest : public testing::Test {
protected:
    // All of the zoom, scroll, objects and settings live in shared process state. Resetting them
    // before each test keeps one test from seeing what another left.
    void SetUp() override {
        ClearUndo();
        ResetProcessDocument();
        ResetProcessSettings();
    }
    void TearDown() override {
        // The view is destroyed first, while the document it shows is still intact, and only then
        // are the undo stack, document and settings reset.
        view_.reset();
        ClearUndo();
        ResetProcessDocument();
        ResetProcessSettings();
    }

    // A document whose pixels all differ: red and green count x and y, blue
    // mixes both, so every sampled pixel names its source.
    static QImage PatternImage(int width, int height) {
        // Worked example: pixel (300, 10) gets red 300 % 256 = 44, green 10 and blue (1 * 16 + 0 +
        // 310) % 256 = 70. Pixel (44, 10) gets blue 54, so the x / 256 term keeps pixels 256 apart
        // from matching. BGR888 keeps all 8 bits of each channel.
        QImage image(width, height, QImage::Format_BGR888);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y,
                               qRgb(x % 256, y % 256, (x / 256 * 16 + y / 256 * 64 + x + y) % 256));
        return image;
    }

    // Puts the same image into both the source and the display slots, so painted pixels can be
    // compared with source pixels directly. The document origin goes at the image's bottom-left
    // corner. zoomPercent is stored exactly as given; the fit test passes -1.
    static void InstallImage(const QImage& image, double zoomPercent) {
        Document& document = TheDocument();
        document.image = image;
        document.displayImage = image;
        document.width = image.width();
        document.height = image.height();
        document.origin = QPointF(0, image.height());
        document.zoomPercent = zoomPercent;
        document.view.imageWindowExists = true;
    }

    // A shown view whose viewport has this size while both scroll bars show.
    ImageView& MakeView(QSize viewport = QSize(300, 200)) {
        // Both scroll bars are forced on, so the frame and bar sizes measured below stay the same
        // whatever content size a zoom produces.
        view_ = std::make_unique<ImageView>();
        view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view_->resize(viewport);
        view_->show();
        QApplication::processEvents();
        // extra is the frame plus both scroll bars, which is known only once the view is shown and
        // laid out. Resizing to viewport + extra gives the viewport exactly the requested size,
        // for example 300 x 200.
        const QSize extra = view_->size() - view_->viewport()->size();
        view_->resize(viewport + extra);
        QApplication::processEvents();
        // The view is told of the installed document only after its viewport has reached its final
        // size.
        view_->documentChanged();
        EXPECT_EQ(view_->viewport()->size(), viewport);
        return *view_;
    }

    // Grabbing renders the viewport through its own painting. Converting to RGB32 lets pixel() be
    // compared directly with qRgb values and with the source image's pixels.
    static QImage Grab(ImageView& view) {
        return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Sends one wheel event to the viewport. delta is the vertical angle delta: 120 is one notch
    // in Qt's convention, and a negative value turns backward. at is a viewport position, also
    // mapped to global coordinates; no pixel delta is given.
    static void Wheel(ImageView& view, int delta, Qt::KeyboardModifiers modifiers = {},
                      QPoint at = QPoint(10, 10)) {
        QWheelEvent event(QPointF(at), QPointF(view.viewport()->mapToGlobal(at)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &event);
    }

    // Reads the scroll position kept in the document's view state. The zoom test compares it with
    // the scroll bar values too.
    static QPoint Scroll() {
        return QPoint(TheDocument().view.scrollX, TheDocument().view.scrollY);
    }

    std::unique_ptr<ImageView> view_;
};

// Walks one view through a chain of zoom commands. Each command starts from the zoom and scroll
// the previous one left. The new zoom, the zoomChanged signal and the scroll position are compared
// with the pure geometry helpers, clamped to the content.
TEST_F(ImageViewTest, ZoomCommandsKeepTheCentreAndClamp) {
    InstallImage(PatternImage(1000, 800), 100);
    ImageView& view = MakeView();
    QSignalSpy zooms(&view, &ImageView::zoomChanged);
    // For a 1000 x 800 image at 100 % in a 300 x 200 viewport, the scroll range is 700 x 600. So
    // (200, 100) is inside it and the ASSERT sees it unclamped.
    view.scrollTo(QPoint(200, 100));
    ASSERT_EQ(Scroll(), QPoint(200, 100));

    const QSize client = view.viewport()->size();
    // Which point a command keeps in place: the centre for the menu and the
    // zoom box, the clicked point for the zoom tools.
    const auto centre = [&](QPoint scroll, double oldZoom, double newZoom) {
        return ScrollKeepingCentre(scroll, client, oldZoom, newZoom);
    };
    const auto stepCentre = [&](QPoint scroll, double oldZoom, double newZoom) {
        return ScrollKeepingCentreForStep(scroll, client, oldZoom, newZoom);
    };
    const QPoint clicked(70, 150);
    const auto atClick = [&](QPoint scroll, double oldZoom, double newZoom) {
        return ScrollKeepingPoint(scroll, clicked, oldZoom, newZoom);
    };
    struct Step {
        const char* name;
        std::function<void()> command;
        double expectedZoom;
        std::function<QPoint(QPoint, double, double)> kept;
    };
    // From 100 %: +5 gives 105 and -5 gives 100 again. 5000 clamps to 2000, 0 clamps to 1, and
    // zoom out at 1 stays at 1. The rectangle at 245 % in a 300-wide viewport is 75 wide, so the
    // expected zoom is 245 * 300 / 75 = 980.
    const Step steps[] = {
        {"zoom in adds 5 points", [&] { view.zoomIn(); }, 105, centre},
        {"zoom out takes 5 off", [&] { view.zoomOut(); }, 100, centre},
        {"a menu percent", [&] { view.setZoomPercent(400); }, 400, centre},
        {"the zoom box asks too much", [&] { view.setZoomPercent(5000); }, 2000, centre},
        {"too little", [&] { view.setZoomPercent(0); }, 1, centre},
        {"zoom out at the bottom stays at 1", [&] { view.zoomOut(); }, 1, centre},
        {"back to 250", [&] { view.setZoomPercent(250); }, 250, centre},
        {"a zoom step", [&] { view.zoomStep(-1); }, 245, stepCentre},
        {"the zoom-in tool's click", [&] { view.zoomAt(clicked, 5); }, 250, atClick},
        {"the zoom-out tool's click", [&] { view.zoomAt(clicked, -5); }, 245, atClick},
        {"a rectangle a quarter of the view wide",
         [&] { view.zoomToRectangle(QRect(QPoint(10, 10), QPoint(10 + client.width() / 4, 40))); },
         245.0 * client.width() / (client.width() / 4), stepCentre},
    };
    for (const Step& step : steps) {
        // effectiveZoomPercent is the zoom in force before the command. The kept-point helper
        // carries the old scroll from it to the new zoom, and ClampScroll limits the result to the
        // content at the new zoom.
        const double oldZoom = TheDocument().effectiveZoomPercent();
        const QPoint oldScroll = Scroll();
        step.command();
        EXPECT_DOUBLE_EQ(TheDocument().zoomPercent, step.expectedZoom) << step.name;
        ASSERT_FALSE(zooms.isEmpty()) << step.name;
        EXPECT_DOUBLE_EQ(zooms.takeLast().at(0).toDouble(), step.expectedZoom) << step.name;
        const QPoint expected = ClampScroll(step.kept(oldScroll, oldZoom, step.expectedZoom),
                                            view.contentSize(), client);
        EXPECT_EQ(Scroll(), expected) << step.name;
        EXPECT_EQ(view.horizontalScrollBar()->value(), expected.x()) << step.name;
        EXPECT_EQ(view.verticalScrollBar()->value(), expected.y()) << step.name;
        // Only the horizontal range is checked. Its maximum is content width minus viewport width,
        // never below zero; at 245 % that is 2450 - 300 = 2150.
        EXPECT_EQ(view.horizontalScrollBar()->maximum(),
                  std::max(0, view.contentSize().width() - client.width()))
            << step.name;
    }
    view.setZoomPercent(250);
    // At 250 % the 1000 x 800 image makes 2500 x 2000 screen pixels of content.
    EXPECT_EQ(view.contentSize(), QSize(2500, 2000));
}

TEST_F(ImageViewTest, FitShowsTheWholeImageWithoutScrollBars) {
    // The view here is built by hand, without MakeView's forced scroll bars, so the bars can
    // disappear once the image fits. After the first paint the document holds the fitted zoom in
    // place of the installed -1.
    InstallImage(PatternImage(1000, 800), -1);
    auto view = std::make_unique<ImageView>();
    view->resize(420, 330);
    view->show();
    QApplication::processEvents();
    view->viewport()->grab(); // the first paint fits the image
    const double fitted = TheDocument().zoomPercent;
    // The scroll bars go once the event loop lays the view out again.
    QApplication::processEvents();
    // The fit is computed for maximumViewportSize, the viewport with no scroll bars. The result is
    // stored both as the zoom and as fitZoomPercent.
    EXPECT_DOUBLE_EQ(fitted, *FitZoomPercent(QSize(1000, 800), view->maximumViewportSize()));
    EXPECT_DOUBLE_EQ(TheDocument().view.fitZoomPercent, fitted);
    EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(view->verticalScrollBar()->isVisible());
    EXPECT_EQ(Scroll(), QPoint(0, 0));

    // Zoomed in and scrolled, Zoom to Fit comes back to the same zoom.
    view->setZoomPercent(300);
    // Zooming to 300 % and scrolling to (400, 300) moves far from the fit. Getting back the same
    // zoom and a scroll of (0, 0) shows that zoomToFit does not depend on the state before it.
    view->scrollTo(QPoint(400, 300));
    view->zoomToFit();
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(TheDocument().zoomPercent, fitted);
    EXPECT_FALSE(view->verticalScrollBar()->isVisible());
    EXPECT_EQ(Scroll(), QPoint(0, 0));
}

TEST_F(ImageViewTest, SmallImageSitsAtTheTopLeftOnTheWorkspace) {
    // A 100 x 80 image is smaller than the 300 x 200 viewport both ways. Any scroll clamps to (0,
    // 0), and the image is drawn 1:1 from the top-left corner with the palette's Dark colour
    // around it.
    InstallImage(PatternImage(100, 80), 100);
    ImageView& view = MakeView();
    view.scrollTo(QPoint(50, 40));
    EXPECT_EQ(Scroll(), QPoint(0, 0));
    const QImage shown = Grab(view);
    const QRgb workspace = view.palette().color(QPalette::Dark).rgb();
    EXPECT_EQ(shown.pixel(10, 20), TheDocument().image.pixel(10, 20));
    // (99, 79) is the last image pixel. (100, 10) and (10, 80) are the first workspace pixels to
    // its right and below it.
    EXPECT_EQ(shown.pixel(99, 79), TheDocument().image.pixel(99, 79));
    EXPECT_EQ(shown.pixel(100, 10), workspace);
    EXPECT_EQ(shown.pixel(10, 80), workspace);
    EXPECT_EQ(shown.pixel(250, 150), workspace);
}

TEST_F(ImageViewTest, WheelScrollsZoomsAndClamps) {
    InstallImage(PatternImage(1000, 800), 100);
    ImageView& view = MakeView();
    // WheelScrollStep gets the content height 800, the viewport height 200 and the zoom. The first
    // expected positions below are whole multiples of its result.
    const int step = WheelScrollStep(800, view.viewport()->height(), 100);
    ASSERT_GT(step, 0);

    Wheel(view, -120); // backward: down
    EXPECT_EQ(Scroll(), QPoint(0, step));
    Wheel(view, -60); // half a notch waits for the other half
    EXPECT_EQ(Scroll(), QPoint(0, step));
    Wheel(view, -60);
    EXPECT_EQ(Scroll(), QPoint(0, 2 * step));
    Wheel(view, -240, Qt::ShiftModifier); // two notches, sideways
    EXPECT_EQ(Scroll(), QPoint(2 * step, 2 * step));
    Wheel(view, 120 * 10); // forward past the top stops at 0
    EXPECT_EQ(Scroll(), QPoint(2 * step, 0));
    Wheel(view, -120 * 1000); // and past the bottom at content - client
    // At 100 % the lowest scroll is 800 - 200 = 600.
    EXPECT_EQ(Scroll().y(), 800 - view.viewport()->height());

    // Ctrl: 5 points per notch around the centre.
    const QPoint before = Scroll();
    // One forward notch with Ctrl adds 5 points and keeps the centre through
    // ScrollKeepingCentreForStep, the same helper the zoomStep command is checked against.
    Wheel(view, 120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(TheDocument().zoomPercent, 105);
    const QPoint expected =
        ClampScroll(ScrollKeepingCentreForStep(before, view.viewport()->size(), 100, 105),
                    view.contentSize(), view.viewport()->size());
    EXPECT_EQ(Scroll(), expected);
    // Two backward notches take 10 off: 105 - 10 = 95.
    Wheel(view, -240, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(TheDocument().zoomPercent, 95);

    // A wheel turned during a drag does nothing.
    const QPoint dragging = Scroll();
    // Qt::LeftButton in the buttons argument stands for a drag in progress while the wheel turns.
    QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::LeftButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &event);
    EXPECT_EQ(Scroll(), dragging);
}

TEST_F(ImageViewTest, PanToolKeysAndScrollBarSteps) {
    InstallImage(PatternImage(1000, 800), 100);
    ImageView& view = MakeView();
    // Each key case starts from where the previous one left the scroll. Left adds to x, Right
    // takes from x, Down adds to y and Up takes from y, one pixel per press or five with Ctrl.
    view.scrollTo(QPoint(100, 100));
    const struct {
        const char* name;
        ToolType tool;
        int key;
        Qt::KeyboardModifiers modifiers;
        QPoint expected;
    } keys[] = {
        {"Left adds 1", PanTool, Qt::Key_Left, {}, {101, 100}},
        {"Ctrl+Left adds 5", PanTool, Qt::Key_Left, Qt::ControlModifier, {106, 100}},
        {"Right takes 1", PanTool, Qt::Key_Right, {}, {105, 100}},
        {"Down adds 1", PanTool, Qt::Key_Down, {}, {105, 101}},
        {"Ctrl+Up takes 5", PanTool, Qt::Key_Up, Qt::ControlModifier, {105, 96}},
        {"other tools leave the arrows alone", tool::Selection, Qt::Key_Left, {}, {105, 96}},
        {"Home goes to the corner", PanTool, Qt::Key_Home, {}, {0, 0}},
        {"Up at the top is clamped", PanTool, Qt::Key_Up, {}, {0, 0}},
    };
    for (const auto& k : keys) {
        TheDocument().currentTool = k.tool;
        // The key goes to the view itself, not to its viewport. The current tool set just above
        // decides whether the arrows scroll.
        QTest::keyClick(&view, static_cast<Qt::Key>(k.key), k.modifiers);
        EXPECT_EQ(Scroll(), k.expected) << k.name;
    }

    QScrollBar* bar = view.horizontalScrollBar();
    // Home and the clamped Up leave the scroll at (0, 0), so a single step lands exactly on
    // ScrollLineStep.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(Scroll().x(), ScrollLineStep);
    // A page step is four fifths of the viewport width, 300 * 4 / 5 = 240, added on top of the
    // line step.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(Scroll().x(), ScrollLineStep + view.viewport()->width() * 4 / 5);
    // The largest horizontal scroll is 1000 - 300 = 700.
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(Scroll().x(), 1000 - view.viewport()->width());
    // Setting a scroll bar directly must also reach the document's scroll position.
    view.verticalScrollBar()->setValue(57);
    EXPECT_EQ(Scroll().y(), 57);
}

// At 400 % every image pixel is a 4 x 4 block; scrolled, the block edges move
// with the scroll position.
TEST_F(ImageViewTest, PaintsTheImagePixelUnderEveryScreenPixel) {
    const QImage image = PatternImage(500, 400);
    InstallImage(image, 400);
    ImageView& view = MakeView();
    const struct {
        double zoom;
        QPoint scroll;
    } cases[] = {{400, {0, 0}}, {400, {1001, 803}}, {100, {37, 20}}, {2000, {5003, 7007}}};
    for (const auto& c : cases) {
        view.setZoomPercent(c.zoom);
        view.scrollTo(c.scroll);
        // Every chosen scroll lies inside the range. A clamped one would shift every expected
        // pixel, so the loop stops here instead.
        ASSERT_EQ(Scroll(), c.scroll);
        const QImage shown = Grab(view);
        // Each zoom here is a whole multiple of 100, so integer division finds the image pixel. At
        // 400 % with scroll (1001, 803), screen (3, 0) shows image pixel (1004 / 4, 803 / 4) =
        // (251, 200).
        const int scale = static_cast<int>(c.zoom / 100);
        // Stepping by three, which shares no factor with four, still hits every position inside a
        // 4-pixel block.
        for (int y = 0; y < shown.height(); y += 3)
            for (int x = 0; x < shown.width(); x += 3)
                ASSERT_EQ(shown.pixel(x, y),
                          image.pixel((x + c.scroll.x()) / scale, (y + c.scroll.y()) / scale))
                    << "zoom " << c.zoom << " at " << x << "," << y;
    }
}

// Below 100 % the view paints from a scaled copy; on a plain surface it must
// show exactly what drawing the image directly at that zoom shows.
TEST_F(ImageViewTest, ScaledCopyShowsWhatDirectDrawingShows) {
    const QImage image = PatternImage(1500, 1100);
    InstallImage(image, 100);
    ImageView& view = MakeView();
    // At 13.3 % the image (199.5 x 146.3 screen pixels) ends inside the
    // view, with a part-covered last column and row.
    for (const double zoom : {37.5, 50.0, 99.0, 21.7, 13.3}) {
        view.setZoomPercent(zoom);
        view.scrollTo(QPoint(41, 17));
        // The scroll is read back rather than assumed. At 13.3 % the image is smaller than the 300
        // x 200 viewport both ways, so the scroll clamps to (0, 0).
        const QPoint scroll = Scroll();
        QImage expected(view.viewport()->size(), QImage::Format_RGB32);
        expected.fill(view.palette().color(QPalette::Dark));
        {
            QPainter painter(&expected);
            // A floating-point target rectangle keeps the part-covered last column and row. The
            // grab has to match them pixel for pixel.
            painter.drawImage(QRectF(-scroll.x(), -scroll.y(), image.width() * zoom / 100,
                                     image.height() * zoom / 100),
                              image, QRectF(image.rect()));
        }
        EXPECT_EQ(Grab(view), expected) << "zoom " << zoom;
    }
}

// On a high-density surface (two device pixels per screen pixel) the image
// is sampled at device pixels, not blown up from screen pixels: every device
// pixel shows the image pixel under its centre (give or take one, the
// painter's fixed-point stepping).
TEST_F(ImageViewTest, HighDensitySurfaceSamplesDevicePixels) {
    const QImage image = PatternImage(1500, 1100);
    InstallImage(image, 100);
    ImageView& view = MakeView();
    constexpr qreal ratio = 2;
    for (const double zoom : {21.7, 37.5, 80.0, 300.0}) {
        view.setZoomPercent(zoom);
        view.scrollTo(QPoint(41, 17));
        const QPoint scroll = Scroll();
        // The paint event's drawing, onto a surface of that density.
        QImage shown(view.viewport()->size() * ratio, QImage::Format_RGB32);
        shown.setDevicePixelRatio(ratio);
        {
            QPainter painter(&shown);
            // Drawing straight onto the 2x surface gives 600 x 400 device pixels for the 300 x 200
            // viewport.
            view.paintView(painter, view.viewport()->rect());
        }
        // At 21.7 % one device pixel spans 100 / 43.4, about 2.30 image pixels. At 300 % it spans
        // 100 / 600, about 0.17, so several device pixels share one image pixel.
        const double step = 100 / (zoom * ratio); // image pixels per device pixel
        int sharp = 0;
        for (int y = 0; y < shown.height(); y += 7) {
            for (int x = 0; x < shown.width(); x += 5) {
                // The centre of device pixel x, at x + 0.5, is scaled to image pixels and offset
                // by the scroll converted from screen pixels to image pixels. Truncation then
                // picks the image pixel under it.
                const int ix = static_cast<int>((x + 0.5) * step + scroll.x() * 100 / zoom);
                const int iy = static_cast<int>((y + 0.5) * step + scroll.y() * 100 / zoom);
                bool near = false;
                // Accepting the 3 x 3 neighbourhood absorbs a one-pixel rounding difference.
                // image.valid skips neighbours outside the image edge.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        near = near || (image.valid(ix + dx, iy + dy) &&
                                        shown.pixel(x, y) == image.pixel(ix + dx, iy + dy));
                ASSERT_TRUE(near) << "zoom " << zoom << " device pixel " << x << "," << y;
            }
        }
        // Neighbouring device pixels come from different image pixels while
        // an image pixel is smaller than a device pixel.
        for (int x = 0; x + 1 < shown.width(); x += 2)
            sharp += shown.pixel(x, 10) != shown.pixel(x + 1, 10);
        // Only 21.7 % and 37.5 %, with steps of 2.30 and 1.33, are checked. At 80 % and 300 % an
        // image pixel covers more than one device pixel, so neighbours may match.
        if (step > 1) {
            EXPECT_GT(sharp, shown.width() / 4) << "zoom " << zoom;
        }
    }
}

// The view shows the composite: the binary layer in red over the image, or
// alone, and again after a display change dropped the composite.
TEST_F(ImageViewTest, ShowsTheBinaryLayerOverTheImage) {
    QImage grey(60, 40, QImage::Format_BGR888);
    grey.fill(QColor(100, 100, 100));
    InstallImage(grey, 100);
    Document& document = TheDocument();
    // The binary layer holds one byte per image pixel, row-major, with a stride of the image width
    // 60. 255 marks the 15 x 10 block at x 30..44, y 10..19, and the expected colours follow that
    // block's edges exactly.
    document.binaryLayer.pixels.assign(60 * 40, 0);
    for (int y = 10; y < 20; ++y)
        for (int x = 30; x < 45; ++x)
            document.binaryLayer.pixels[y * 60 + x] = 255;
    // The composite starts empty here, so the red shown below is built when the view paints rather
    // than prepared by the fixture.
    document.compositeImage = QImage();
    ImageView& view = MakeView();
    const QRgb red = qRgb(255, 0, 0), white = qRgb(255, 255, 255);

    QImage shown = Grab(view);
    EXPECT_EQ(shown.pixel(30, 10), red);
    EXPECT_EQ(shown.pixel(44, 19), red);
    EXPECT_EQ(shown.pixel(29, 10), qRgb(100, 100, 100));
    EXPECT_EQ(shown.pixel(45, 19), qRgb(100, 100, 100));

    // A brightness of 20 is expected to lift the grey 100 to 120 after RefreshDisplayImage. The
    // binary pixels must stay pure red on top.
    document.brightness = 20;
    RefreshDisplayImage();
    shown = Grab(view);
    EXPECT_EQ(shown.pixel(35, 15), red);
    EXPECT_EQ(shown.pixel(5, 5), qRgb(120, 120, 120));

    // With the overlay off and the composite dropped again, the layer is shown alone: red where
    // the mask is set, white elsewhere in place of the image.
    TheSettings().overlayBinaryImage = false;
    document.compositeImage = QImage();
    shown = Grab(view);
    EXPECT_EQ(shown.pixel(35, 15), red);
    EXPECT_EQ(shown.pixel(5, 5), white);
}

TEST_F(ImageViewTest, GridDashesThroughTheUserOrigin) {
    QImage grey(400, 300, QImage::Format_BGR888);
    grey.fill(QColor(128, 128, 128));
    InstallImage(grey, 100);
    // With the user origin at (100, 50), the expected grid lines are 80 pixels apart. They fall at
    // columns 20, 100, 180, 260 and 340 and at rows 50, 130, 210 and 290 of the 400 x 300 image.
    TheDocument().origin = QPointF(100, 50);
    // The viewport has the image's size, so at 100 % no scroll is possible and screen pixels are
    // image pixels.
    ImageView& view = MakeView(QSize(400, 300));
    const QRgb light = qRgb(212, 212, 212), dark = qRgb(32, 32, 32), image = qRgb(128, 128, 128);

    EXPECT_EQ(Grab(view).pixel(20, 10), image) << "the grid starts hidden";
    view.toggleGrid();
    EXPECT_TRUE(TheSettings().gridShown);
    const QImage shown = Grab(view);
    // Along a line the dashes go light, gap, dark, gap from the image edge.
    const QRgb pattern[] = {light, image, dark, image};
    // Each vertical line is checked down to y = 119, past its first crossing. The dash phase y % 4
    // counts from the image's top edge, so y = 6 gives dark.
    for (const int column : {20, 100, 180, 260, 340}) {
        for (int y = 0; y < 120; ++y) {
            if (y == 50)
                continue; // the crossing row
            ASSERT_EQ(shown.pixel(column, y), pattern[y % 4]) << column << "," << y;
        }
    }
    for (const int row : {50, 130, 210, 290}) {
        // Horizontal lines are checked only left of the first vertical line at x = 20, so no
        // crossing interferes.
        for (int x = 0; x < 19; ++x)
            ASSERT_EQ(shown.pixel(x, row), pattern[x % 4]) << x << "," << row;
    }
    // The pixels on either side of a vertical line keep the image colour, so the lines are one
    // pixel wide.
    for (const int column : {19, 21, 99, 101})
        EXPECT_EQ(shown.pixel(column, 7), image) << column;

    // At 200 % scrolled, the lines sit at twice the image coordinate minus
    // the scroll position.
    view.setZoomPercent(200);
    view.scrollTo(QPoint(30, 0));
    const QImage zoomed = Grab(view);
    // At 200 % with scroll (30, 0), columns 20, 100 and 180 land at screen x 10, 170 and 330. Row
    // 0 starts each dash pattern with light.
    for (const int x : {2 * 20 - 30, 2 * 100 - 30, 2 * 180 - 30})
        EXPECT_EQ(zoomed.pixel(x, 0), light) << x;
    // Screen x 11, just right of the first line, has the image colour: the line stays one screen
    // pixel wide at 200 %.
    EXPECT_EQ(zoomed.pixel(2 * 20 - 30 + 1, 0), image);
    view.toggleGrid();
    EXPECT_FALSE(TheSettings().gridShown);
}

// Builds a two-point Length object with a new id and a visible info box. The anchor is updated
// before the box is sized, the same order the random-object test uses.
MeasureObject LengthWithBox(QPointF from, QPointF to, ColorRef color, const QString& text) {
    MeasureObject object;
    object.toolType = tool::Length;
    object.guid = QUuid::createUuid();
    object.color = color;
    object.points = {from, to};
    object.infoBoxText = text;
    object.infoBoxVisible = true;
    UpdateInfoAnchor(object);
    InfoBoxSize(object);
    return object;
}

TEST_F(ImageViewTest, CloseBoxClickHidesTheBoxOnTop) {
    InstallImage(PatternImage(600, 400), 100);
    Document& document = TheDocument();
    // Newest first: the older box (back of the list) is drawn over the newer.
    document.objects.push_back(LengthWithBox({40, 60}, {120, 60}, MakeColorRef(255, 0, 0),
                                             QStringLiteral("Length = 80 px")));
    document.objects.push_back(LengthWithBox({50, 64}, {130, 64}, MakeColorRef(0, 0, 255),
                                             QStringLiteral("Length = 80 px")));
    ImageView& view = MakeView(QSize(400, 300));
    view.setZoomPercent(150);
    view.scrollTo(QPoint(20, 30));
    // A paint is needed first. After it, the older object's stored infoBoxRect equals the box
    // computed from the mapping, as the ASSERT below checks.
    Grab(view);
    QSignalSpy closed(&view, &ImageView::infoBoxClosed);

    MeasureObject& newer = document.objects.front();
    MeasureObject& older = document.objects.back();
    // The mapping repeats the view's zoom of 150 and scroll of (20, 30), so InfoBoxClientRect
    // gives each box in viewport coordinates.
    const ViewMapping mapping{150, 20, 30};
    const QRect olderBox = *InfoBoxClientRect(older, mapping);
    const QRect newerBox = *InfoBoxClientRect(newer, mapping);
    ASSERT_EQ(older.infoBoxRect, olderBox);
    // The boxes must overlap, so that the clicks show only the box on top, the older one,
    // reacting.
    ASSERT_TRUE(olderBox.intersects(newerBox));

    // On the box but outside its close box: nothing.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, olderBox.topLeft() + QPoint(3, 3));
    EXPECT_TRUE(older.infoBoxVisible);
    EXPECT_TRUE(closed.isEmpty());

    // Four pixels in from the older box's top-right corner hits its close box.
    const QPoint closeBox(olderBox.right() - 4, olderBox.top() + 4);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, closeBox);
    EXPECT_FALSE(older.infoBoxVisible);
    EXPECT_TRUE(newer.infoBoxVisible);
    EXPECT_EQ(closed.size(), 1);
    // Closing a box this way leaves the document unmodified and pushes no undo step.
    EXPECT_FALSE(document.modified);
    EXPECT_EQ(UndoDepth(), 0);

    // The next click at the newer box's close box closes that one.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                      QPoint(newerBox.right() - 4, newerBox.top() + 4));
    EXPECT_FALSE(newer.infoBoxVisible);

    // Both boxes are made visible again for the scroll case.
    view.showAllInfoBoxes(true);
    EXPECT_TRUE(older.infoBoxVisible && newer.infoBoxVisible);
    // After scrolling the close box is found where the box is now, even
    // before a repaint.
    view.scrollTo(QPoint(0, 0));
    // Scrolling from (20, 30) to (0, 0) puts this rectangle 20 pixels right of and 30 pixels below
    // where the box was last painted.
    const QRect moved = *InfoBoxClientRect(older, ViewMapping{150, 0, 0});
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                      QPoint(moved.right() - 4, moved.top() + 4));
    EXPECT_FALSE(older.infoBoxVisible);
}

TEST_F(ImageViewTest, CursorPositionInImagePixels) {
    // At 250 % the 200 x 100 image makes 500 x 250 of content. Scroll (40, 10) is within the 200 x
    // 50 range of a 300 x 200 viewport.
    InstallImage(PatternImage(200, 100), 250);
    ImageView& view = MakeView();
    view.scrollTo(QPoint(40, 10));
    QSignalSpy moves(&view, &ImageView::cursorMoved);
    const struct {
        QPoint at;
        QPointF image;
        // Image coordinates are (viewport point + scroll) / 2.5. (10, 20) gives (20, 12). (299,
        // 199), the viewport's last pixel, gives (135.6, 83.6), still inside the image.
        bool inside;
    } cases[] = {
        {{10, 20}, {(10 + 40) / 2.5, (20 + 10) / 2.5}, true},
        {{299, 199}, {(299 + 40) / 2.5, (199 + 10) / 2.5}, true},
    };
    for (const auto& c : cases) {
        // A move with no button held, sent straight to the viewport, must emit cursorMoved with
        // the image point and whether it lies inside the image.
        QMouseEvent move(QEvent::MouseMove, QPointF(c.at),
                         view.viewport()->mapToGlobal(QPointF(c.at)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
        ASSERT_FALSE(moves.isEmpty());
        const QList<QVariant> arguments = moves.takeLast();
        EXPECT_NEAR(arguments.at(0).toPointF().x(), c.image.x(), 1e-9);
        EXPECT_NEAR(arguments.at(0).toPointF().y(), c.image.y(), 1e-9);
        EXPECT_EQ(arguments.at(1).toBool(), c.inside);
    }
    // Zoomed out, a point right of the image is outside.
    view.setZoomPercent(50);
    QMouseEvent beyond(QEvent::MouseMove, QPointF(150, 20), QPointF(150, 20), Qt::NoButton,
                       Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &beyond);
    ASSERT_FALSE(moves.isEmpty());
    EXPECT_FALSE(moves.takeLast().at(1).toBool());
}

// Culling, skipping what later info boxes hide and copying boxes from
// pictures must change no pixel: the view shows exactly what drawing the
// image and then every object in list order shows.
TEST_F(ImageViewTest, ObjectsLookAsDrawingEveryObjectInOrder) {
    InstallImage(PatternImage(900, 700), 100);
    Document& document = TheDocument();
    // The fixed seed makes the 400 objects the same on every run, so a failing case can be
    // reproduced.
    std::mt19937 random(23);
    std::uniform_real_distribution<double> x(0, 900), y(0, 700), size(3, 90);
    const QString texts[] = {QStringLiteral("Length = 12.5 px"),
                             QStringLiteral("Area = 1,204 px²\r\nPerimeter = 130.2 px"),
                             QStringLiteral("A")};
    for (int i = 0; i < 400; ++i) {
        MeasureObject object;
        // Tool types cycle through the MeasuringCount measuring tools, starting at
        // tool::FirstMeasuring.
        object.toolType = tool::FirstMeasuring + i % tool::MeasuringCount;
        object.color = MakeColorRef(i * 37 % 256, i * 91 % 256, i * 53 % 256);
        const QPointF c(x(random), y(random));
        const double r = size(random);
        // Most tools get three points. Rectangles and barcodes get the four corners of an r x r
        // square instead, and perpendiculars and ellipses also get an auxiliary point.
        object.points = {c, c + QPointF(r, r / 3), c + QPointF(r / 2, r)};
        if (object.toolType == tool::Rectangle || object.toolType == tool::Barcode)
            object.points = {c, c + QPointF(r, 0), c + QPointF(r, r), c + QPointF(0, r)};
        if (object.toolType == tool::Perpendicular || object.toolType == tool::Ellipse) {
            object.auxX = c.x() + r / 2;
            object.auxY = c.y() + r / 6;
        }
        // Every seventh object is selected and every fifth has its box hidden. The texts rotate
        // among one line, two CRLF-separated lines and a single letter, so the box sizes vary.
        object.selected = i % 7 == 0;
        object.infoBoxText = texts[i % 3];
        object.infoBoxVisible = i % 5 != 0;
        UpdateInfoAnchor(object);
        InfoBoxSize(object);
        document.objects.push_back(object);
    }
    ImageView& view = MakeView(QSize(500, 350));
    const struct {
        double zoom;
        QPoint scroll;
    } cases[] = {
        {100, {0, 0}}, {100, {250, 180}}, {55.6, {0, 0}}, {340, {900, 1100}}, {20, {0, 0}}};
    for (const auto& c : cases) {
        view.setZoomPercent(c.zoom);
        view.scrollTo(c.scroll);
        const QPoint scroll = Scroll();
        const QImage shown = Grab(view);

        QImage expected(shown.size(), QImage::Format_RGB32);
        expected.fill(view.palette().color(QPalette::Dark));
        {
            QPainter painter(&expected);
            const QImage& image = document.image;
            painter.drawImage(QRectF(-scroll.x(), -scroll.y(), image.width() * c.zoom / 100,
                                     image.height() * c.zoom / 100),
                              image, QRectF(image.rect()));
            // The reference draws every object in list order with the same mapping and skips none.
            // Any object the view leaves out must therefore change no pixel.
            const ViewMapping mapping{c.zoom, scroll.x(), scroll.y()};
            for (const MeasureObject& object : document.objects)
                DrawObject(painter, object, DrawMode::Screen, QPointF(), mapping);
        }
        // Counting every differing pixel, rather than stopping at the first, shows how far a case
        // is off.
        int differing = 0;
        for (int py = 0; py < shown.height(); ++py)
            for (int px = 0; px < shown.width(); ++px)
                differing += shown.pixel(px, py) != expected.pixel(px, py);
        EXPECT_EQ(differing, 0) << "zoom " << c.zoom << " scroll " << scroll.x() << ","
                                << scroll.y();
    }
}

} // namespace
