// The client rectangle each type's shape covers, and that every drawn pixel
// lies inside it (inflated by the 8 pixels the view invalidates around it).
#include "drawing_test_support.h"

#include "measure/object_drawing.h"

#include <QPainter>

#include <optional>
#include <vector>

using namespace drawing_test;

namespace {

// One table row holds the object's type, its points, an optional aux point, the fit flag, and the
// box expected under the test's mapping.
struct ScreenBoxCase {
    const char* name;
    ToolType type;
    std::vector<QPointF> points;
    std::optional<QPointF> aux;
    bool centerFound;
    QRect expected; // left, top, right, bottom at zoom 200 scrolled by (10, 20)
};

// Built from corner points, right and bottom are inclusive: Box(40, 50, 40, 50) is the single
// pixel a marker covers.
QRect Box(int left, int top, int right, int bottom) {
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

TEST_F(DrawingFixture, ObjectScreenBoxPerType) {
    // The circle's box, 10 to 90 by 0 to 80, fits a radius-20 circle around its second point (30,
    // 30). The arc through (10, 30), (30, 10), (50, 30) expects that same full-circle box, but
    // collinear arc points give only the segment. The fitted centre (30, 60) pushes the Center box
    // down to row 100 only when centerFound is set. An ellipse box reaches as far below its axis
    // as P2 lies above it, and without the aux point only the points count.
    const std::vector<ScreenBoxCase> cases{
        {"length", tool::Length, {{10, 10}, {50, 30}}, {}, false, Box(10, 0, 90, 40)},
        {"path", tool::Path, {{40, 40}, {10, 15}, {30, 10}}, {}, false, Box(10, 0, 70, 60)},
        {"rectangle",
         tool::Rectangle,
         {{10, 10}, {50, 10}, {50, 40}, {10, 40}},
         {},
         false,
         Box(10, 0, 90, 60)},
        {"marker", tool::Marker2, {{25, 35}}, {}, false, Box(40, 50, 40, 50)},
        {"center with its fitted center",
         tool::Center,
         {{10, 30}, {30, 10}, {50, 30}},
         QPointF(30, 60),
         true,
         Box(10, 0, 90, 100)},
        {"center without a fit",
         tool::Center,
         {{10, 30}, {30, 10}, {50, 30}},
         QPointF(30, 60),
         false,
         Box(10, 0, 90, 40)},
        {"circle", tool::Circle, {{50, 30}, {30, 30}}, {}, false, Box(10, 0, 90, 80)},
        {"arc", tool::Arc, {{10, 30}, {30, 10}, {50, 30}}, {}, false, Box(10, 0, 90, 80)},
        {"straight arc", tool::Arc, {{10, 30}, {30, 30}, {50, 30}}, {}, false, Box(10, 40, 90, 40)},
        {"ellipse",
         tool::Ellipse,
         {{10, 30}, {50, 30}, {30, 20}},
         QPointF(30, 30),
         false,
         Box(10, 20, 90, 60)},
        {"upright ellipse",
         tool::Ellipse,
         {{30, 10}, {30, 50}, {40, 30}},
         QPointF(30, 30),
         false,
         Box(30, 0, 70, 80)},
        {"ellipse without its foot",
         tool::Ellipse,
         {{10, 30}, {50, 30}, {30, 20}},
         {},
         false,
         Box(10, 20, 90, 40)},
    };
    // At zoom 200 scrolled by (10, 20), a document point maps to twice its value minus the scroll.
    // So the length from (10, 10) to (50, 30) becomes (10, 0) to (90, 40), its expected box.
    const ViewMapping mapping{200.0, 10, 20};
    for (const ScreenBoxCase& c : cases) {
        MeasureObject object = MakeObject(c.type, c.points, c.aux);
        // The fit flag is applied after construction, as each case states it.
        object.centerFound = c.centerFound;
        EXPECT_EQ(ObjectScreenBox(object, mapping), c.expected) << c.name;
    }
    // An object without points must give a null box rather than a box at the origin.
    EXPECT_TRUE(ObjectScreenBox(MakeObject(tool::Length, {}), mapping).isNull());
}

// One object of every type, each in its own colour: everything it draws lies
// inside its screen box inflated by 8 pixels, so invalidating that box erases
// it. The picture is also the screenshot of all types.
TEST_F(DrawingFixture, EveryTypeDrawsInsideItsScreenBox) {
    // With quadrant display on, circle drawing under that option is held to the same box.
    TheSettings().showCircleQuadrants = true;
    struct Placed {
        ToolType type;
        std::vector<QPointF> points;
        std::optional<QPointF> aux;
    };
    const std::vector<Placed> placed{
        {tool::Unit, {{20, 20}, {100, 20}}, {}},
        {tool::Length, {{140, 40}, {220, 20}}, {}},
        {tool::Middle, {{260, 20}, {340, 40}}, {}},
        {tool::Angle, {{20, 120}, {60, 70}, {100, 120}}, {}},
        {tool::Perpendicular, {{140, 80}, {220, 80}, {190, 120}}, QPointF(190, 80)},
        {tool::Path, {{260, 80}, {300, 120}, {340, 80}, {350, 110}}, {}},
        {tool::Area, {{20, 160}, {100, 150}, {80, 210}, {30, 200}}, QPointF(58, 180)},
        {tool::Center, {{150, 180}, {180, 150}, {210, 180}}, QPointF(180, 180)},
        {tool::Circle, {{330, 180}, {300, 180}}, {}},
        {tool::Rectangle, {{20, 240}, {100, 240}, {100, 280}, {20, 280}}, {}},
        {tool::Marker1, {{140, 260}}, {}},
        {tool::Marker2, {{170, 260}}, {}},
        {tool::Barcode, {{200, 240}, {240, 240}, {240, 280}, {200, 280}}, {}},
        {tool::Ellipse, {{270, 280}, {350, 240}, {320, 280}}, QPointF(0, 0)},
        {tool::Arc, {{380, 60}, {420, 20}, {460, 60}}, {}},
        {tool::CropRectangle, {{380, 120}, {460, 120}, {460, 200}, {380, 200}}, {}},
    };
    // Zoom 100 with no scroll makes document coordinates equal image pixels, so the screen box can
    // be compared directly with pixel positions.
    const ViewMapping mapping{100.0, 0, 0};
    QImage all = Canvas(480, 300);
    QPainter allPainter(&all);
    for (size_t i = 0; i < placed.size(); ++i) {
        MeasureObject object = MakeObject(placed[i].type, placed[i].points, placed[i].aux);
        // Only the Center object is marked fitted, so its centre is drawn and must also fall
        // inside its box.
        object.centerFound = object.toolType == tool::Center;
        // Red rises by 12 and blue falls by 1 per object, so each of the sixteen objects has its
        // own colour in the combined picture.
        object.color = MakeColorRef(40 + 12 * static_cast<int>(i), 250, 255 - static_cast<int>(i));
        if (object.toolType == tool::Ellipse) {
            // The foot of P2 on the axis.
            const QPointF p0 = object.points[0], d = object.points[1] - p0;
            // The aux point becomes the projection of P2 onto the line P0 to P1. Here d = (80,
            // -40) and P2 - P0 = (50, 0), so t = 4000 / 8000 = 0.5, which gives (310, 260).
            const double t =
                QPointF::dotProduct(object.points[2] - p0, d) / QPointF::dotProduct(d, d);
            object.auxX = p0.x() + t * d.x();
            object.auxY = p0.y() + t * d.y();
        }
        // Each object is also drawn alone on a fresh canvas, so every pixel of its colour there
        // comes from it.
        QImage image = Canvas(480, 300);
        {
            QPainter painter(&image);
            DrawObject(painter, object, DrawMode::Screen, QPointF(), mapping);
        }
        DrawObject(allPainter, object, DrawMode::Screen, QPointF(), mapping);
        // The 8-pixel margin is what the view invalidates around the box, so anything drawn beyond
        // it would survive an erase.
        const QRect allowed = ObjectScreenBox(object, mapping).adjusted(-8, -8, 8, 8);
        const QColor colour = ColorFromColorRef(object.color);
        int inside = 0, outside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // Only exact colour matches count, so blended edge pixels are neither inside nor
                // outside.
                if (PixelAt(image, QPoint(x, y)) != colour)
                    continue;
                (allowed.contains(x, y) ? inside : outside) += 1;
            }
        // More than four pixels inside proves the object actually drew something.
        EXPECT_GT(inside, 4) << "type " << object.toolType;
        EXPECT_EQ(outside, 0) << "type " << object.toolType;
    }
    allPainter.end();
    SaveScreenshot(all, QStringLiteral("all-object-types.png"));
}

} // namespace
