/*
 * Gives one object a scoped drawing state. The constructor saves the QPainter, sets an aliased,
 * square-capped, cosmetic pen in the object's colour and, in Erase mode, a XOR raster operation;
 * the destructor restores the painter. Image points pass through ViewMapping, then get the integer
 * offset added, then are clamped to MaxClientCoordinate. In Print mode, sizes are scaled by
 * printScale and strokes by printScale and lineWidthFactor, each limited to 1..100. In Erase mode,
 * fills are dropped and every pixel drawn is inverted.
 */
#include "measure/object_painter.h"

#include "utilkit/utilkit.h"

#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Sizes and strokes beyond this are no drawing anyone can see; the limit keeps
// a damaged scale from asking the paint engine for absurd pens.
constexpr double MaxScale = 100.0;

} // namespace

// The clamp happens on the 64-bit value before narrowing, so the cast cannot overflow: 2^40
// becomes 2^26.
int ClampClient(int64_t coordinate) {
    return static_cast<int>(
        std::clamp<int64_t>(coordinate, -MaxClientCoordinate, MaxClientCoordinate));
}

// Example: x = 7.3 at zoom 200 with scrollX 10 gives Int(14.6 - 10) = Int(4.6).
QPoint ViewMapping::toClient(QPointF imagePoint) const {
    return QPoint(Int(imagePoint.x() * zoomPercent / 100 - scrollX),
                  Int(imagePoint.y() * zoomPercent / 100 - scrollY));
}

ObjectPainter::ObjectPainter(QPainter& painter, DrawMode mode, QPointF offset,
                             const ViewMapping& mapping, const DrawResources& resources,
                             ColorRef color)
    : painter_(painter), mode_(mode), offset_(Int(offset.x()), Int(offset.y())), mapping_(mapping),
      resources_(resources), color_(ColorFromColorRef(color)) {
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing, false);
    if (printing()) {
        // Example: printScale 3.125 with lineWidthFactor 2 gives stroke 3 x 2 = 6, because
        // static_cast truncates 3.125 to 3.
        const double scale = std::clamp(resources_.printScale, 1.0, MaxScale);
        strokeWidth_ = std::max(1, static_cast<int>(scale)) *
                       std::clamp(resources_.lineWidthFactor, 1, static_cast<int>(MaxScale));
    }
    if (erasing()) {
        // XOR with white inverts every bit: drawing the same shape twice
        // gives the original pixels back.
        painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        // Every later pen and color() call now gives white. The pen is set only after this choice,
        // so erasing draws in white.
        color_ = Qt::white;
    }
    usePenColor(color_);
    painter_.setBrush(Qt::NoBrush);
}

ObjectPainter::~ObjectPainter() {
    painter_.restore();
}

void ObjectPainter::usePenColor(const QColor& color) {
    QPen pen(color, strokeWidth_, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    // A cosmetic pen keeps its width in device pixels, whatever transform the painter has.
    pen.setCosmetic(true);
    painter_.setPen(pen);
}

QPoint ObjectPainter::client(QPointF imagePoint) const {
    const QPoint point = mapping_.toClient(imagePoint);
    // Both sums are widened to 64 bits first, so adding the offset cannot overflow before the
    // clamp.
    return QPoint(ClampClient(int64_t{point.x()} + offset_.x()),
                  ClampClient(int64_t{point.y()} + offset_.y()));
}

int ObjectPainter::size(int screenPixels) const {
    if (!printing())
        return screenPixels;
    // Example: 3 screen pixels at printScale 3.125 becomes Int(9.375).
    return Int(screenPixels * std::clamp(resources_.printScale, 1.0, MaxScale));
}

void ObjectPainter::line(QPoint from, QPoint to) {
    painter_.drawLine(from, to);
}

void ObjectPainter::polyline(std::span<const QPoint> points) {
    if (points.size() < 2)
        return;
    painter_.drawPolyline(points.data(), static_cast<int>(points.size()));
}

void ObjectPainter::circle(QPoint center, int radius, const QColor* fill) {
    if (fill && !erasing())
        painter_.setBrush(*fill);
    // An aliased outline of a w x h rectangle covers w + 1 x h + 1 pixels.
    painter_.drawEllipse(QRect(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius));
    // The brush is reset so the outlines drawn after this one stay hollow.
    painter_.setBrush(Qt::NoBrush);
}

void ObjectPainter::filledSquare(QPoint center, int halfSize, const QColor& fill) {
    // Width 2s + 1 centres the square on the pixel: s = 3 gives 7 x 7.
    const QRect square(center.x() - halfSize, center.y() - halfSize, 2 * halfSize + 1,
                       2 * halfSize + 1);
    if (erasing()) {
        // Filling with white under XOR inverts the square, and the fill colour is ignored.
        painter_.fillRect(square, Qt::white);
        return;
    }
    painter_.fillRect(square, fill);
}

void ObjectPainter::box(const QRect& windowsRect, const QColor* fill) {
    if (fill && !erasing())
        painter_.setBrush(*fill);
    const int width = windowsRect.right() - windowsRect.left();
    const int height = windowsRect.bottom() - windowsRect.top();
    // Right and bottom are exclusive edges, and an aliased outline covers one pixel more than its
    // size. Example: left 10, right 20 draws a rectangle 9 wide, which covers pixels 10 to 19.
    painter_.drawRect(QRect(windowsRect.left(), windowsRect.top(), width - 1, height - 1));
    painter_.setBrush(Qt::NoBrush);
}

void ObjectPainter::handle(QPoint at, HandleStyle style, int handleSize) {
    static const QColor white(255, 255, 255);
    static const QColor red(255, 0, 0);
    switch (style) {
    case HandleStyle::Cross:
    case HandleStyle::Cross3: {
        // The arm is 2 scaled pixels, so on screen the cross is 5 x 5 pixels. Cross3 draws the
        // same as Cross.
        const int s = size(2);
        line(at + QPoint(-s, -s), at + QPoint(s, s));
        line(at + QPoint(s, -s), at + QPoint(-s, s));
        return;
    }
    case HandleStyle::Hollow:
        circle(at, size(handleSize > 0 ? handleSize : 3));
        return;
    case HandleStyle::White:
        circle(at, size(2), &white);
        return;
    case HandleStyle::Red:
        circle(at, size(handleSize > 0 ? handleSize : 3), &red);
        return;
    }
}
