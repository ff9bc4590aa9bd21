// The drawing state one object is drawn with: where its points land, how
// sizes scale, which pen and raster operation are in use. Shared by the shape
// and info-box drawing; not part of the public interface.
#pragma once

#include "measure/object_drawing.h"

#include <QPainter>
#include <QPoint>

#include <cstdint>
#include <span>
#include <vector>

// Client coordinates are kept within +-2^26 pixels, far beyond any surface
// but small enough that adding sizes and offsets never overflows an int. Only
// objects of absurd size (damaged files, scripts) are bent by the limit.
inline constexpr int64_t MaxClientCoordinate = int64_t{1} << 26;
int ClampClient(int64_t coordinate);

// Handle styles: 0 and 3 an X cross; 1 a hollow circle; 2 a white-filled
// circle (always radius 2); 4 a red-filled circle.
enum class HandleStyle { Cross = 0, Hollow = 1, White = 2, Cross3 = 3, Red = 4 };

class ObjectPainter {
public:
    // Saves the painter's state; the destructor restores it, so the pen,
    // brush and raster operation never leak into the caller's drawing.
    ObjectPainter(QPainter& painter, DrawMode mode, QPointF offset, const ViewMapping& mapping,
                  const DrawResources& resources, ColorRef color);
    ~ObjectPainter();
    ObjectPainter(const ObjectPainter&) = delete;
    ObjectPainter& operator=(const ObjectPainter&) = delete;

    QPainter& painter() { return painter_; }
    DrawMode mode() const { return mode_; }
    bool erasing() const { return mode_ == DrawMode::Erase; }
    bool printing() const { return mode_ == DrawMode::Print; }
    const ViewMapping& mapping() const { return mapping_; }
    const DrawResources& resources() const { return resources_; }
    QColor color() const { return color_; }

    // Image point to client point, offset included, clamped to
    // MaxClientCoordinate.
    QPoint client(QPointF imagePoint) const;
    // A size in screen pixels, scaled for printing.
    int size(int screenPixels) const;

    void line(QPoint from, QPoint to);
    void polyline(std::span<const QPoint> points);
    // Circle outline covering the pixels (cx - r .. cx + r), filled when a
    // fill colour is given and the mode is not Erase.
    void circle(QPoint center, int radius, const QColor* fill = nullptr);
    // Square of the pixels (x - s .. x + s, y - s .. y + s), filled.
    void filledSquare(QPoint center, int halfSize, const QColor& fill);
    // Rectangle outline over the pixels (left .. right - 1, top .. bottom - 1)
    // of a Windows RECT, filled when a fill colour is given.
    void box(const QRect& windowsRect, const QColor* fill = nullptr);
    // A handle; size 0 means the style's default (3 for circles).
    void handle(QPoint at, HandleStyle style, int size = 0);

private:
    void usePenColor(const QColor& color);

    QPainter& painter_;
    DrawMode mode_;
    QPoint offset_;
    ViewMapping mapping_;
    const DrawResources& resources_;
    QColor color_;
    int strokeWidth_ = 1;
};
