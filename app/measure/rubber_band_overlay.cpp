/*
 * Paints the rubber band that previews a shape while it is drawn or dragged, and reports the
 * client area that band covers. DrawRubberBand saves the painter state and picks one of two ways
 * to draw. Where the paint engine supports raster operations, one white XOR pass inverts the
 * pixels under the band. Otherwise a solid white pass is drawn and then a dashed black pass over
 * it. Both ways call DrawShapes, which draws a line, a closed rectangle outline, or a circle
 * centred on `to` that passes through `from`. RubberBandBounds applies the same radius limit to
 * give the area to repaint.
 */
#include "measure/rubber_band_overlay.h"

#include <QPaintEngine>
#include <QPainter>

#include <cmath>

namespace {

// The circle's radius: the client distance between its two points, truncated
// as the finished Circle is drawn.
int CircleRadius(const RubberBand& band) {
    // Example: from (3,4) and to (0,0) give dx 3, dy 4 and a radius of 5; a distance of 5.9 also
    // gives 5.
    const double dx = band.from.x() - band.to.x();
    const double dy = band.from.y() - band.to.y();
    return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

// Beyond this radius a circle is not drawn (as for finished circles).
constexpr int MaxRadius = 1 << 22;

// Both drawing passes call this, so the XOR pass and the two-pen passes draw exactly the same
// geometry.
void DrawShapes(QPainter& painter, const RubberBand& band) {
    switch (band.shape) {
    case RubberBand::Shape::Line:
        painter.drawLine(band.from, band.to);
        return;
    case RubberBand::Shape::Rectangle: {
        // Normalized so that a drag up or to the left still gives a box with positive size. The
        // polyline repeats the top-left corner at the end to close the outline.
        const QRect r = QRect(band.from, band.to).normalized();
        const QPoint corners[] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft(),
                                  r.topLeft()};
        painter.drawPolyline(corners, 5);
        return;
    }
    case RubberBand::Shape::Circle: {
        // A circle also shows its radius, as a line from `from` to the centre `to`.
        painter.drawLine(band.from, band.to);
        const int radius = CircleRadius(band);
        // A zero radius, when both points are equal, leaves only that line.
        if (radius <= 0 || radius > MaxRadius)
            return;
        const QPoint c = band.to;
        // The bounding square has a side of 2*radius. For example, c = (100,50) and radius 10 give
        // QRect(90,40,20,20).
        painter.drawEllipse(QRect(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius));
        if (band.quadrants) {
            painter.drawLine(QPoint(c.x() - radius, c.y()), QPoint(c.x() + radius, c.y()));
            painter.drawLine(QPoint(c.x(), c.y() - radius), QPoint(c.x(), c.y() + radius));
        }
        return;
    }
    }
}

} // namespace

void DrawRubberBand(QPainter& painter, const RubberBand& band) {
    // The save here and the restore at the end keep the composition mode, pen, brush and hint from
    // reaching later painting on the same painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    const QPaintEngine* engine = painter.paintEngine();
    // paintEngine() can be null, and then the two-pass branch is used.
    if (engine && engine->hasFeature(QPaintEngine::RasterOpModes)) {
        // XOR with white inverts every bit of the pixels under the band.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        QPen pen(Qt::white, 1);
        pen.setCosmetic(true);
        painter.setPen(pen);
        DrawShapes(painter, band);
    } else {
        QPen light(Qt::white, 1);
        light.setCosmetic(true);
        painter.setPen(light);
        DrawShapes(painter, band);
        // The dashes laid over the solid white line alternate black and white, so some part of the
        // band contrasts with any background.
        QPen dark(Qt::black, 1, Qt::DashLine);
        dark.setCosmetic(true);
        painter.setPen(dark);
        DrawShapes(painter, band);
    }
    painter.restore();
}

QRect RubberBandBounds(const RubberBand& band) {
    QRect bounds = QRect(band.from, band.to).normalized();
    if (band.shape == RubberBand::Shape::Circle) {
        // The radius is clamped to MaxRadius, so the circle's box stays well inside int range.
        // Example: from (0,0) and to (10,0) give the line box (0,0)-(10,0), joined with
        // (0,-10)-(20,10).
        const int radius = std::min(CircleRadius(band), MaxRadius);
        bounds |= QRect(band.to - QPoint(radius, radius), band.to + QPoint(radius, radius));
    }
    return bounds;
}
