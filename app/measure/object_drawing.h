// Drawing measurement objects and their info boxes onto any QPainter: the
// image view, rubber-band feedback, thumbnails, flattened image exports and
// printing all use these functions, so an object looks the same everywhere.
//
// Rectangles that stand for a Windows RECT (infoTextSize, infoBoxRect and the
// results below) keep its four fields: QRect(QPoint(left, top),
// QPoint(right, bottom)), so right() and bottom() are the exclusive edges of a
// box and a file stores exactly what it read.
#pragma once

#include "model/measure_object.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>

class QPainter;

// Image pixels to client pixels at a zoom (percent) and scroll position:
// sx = Int(x zoom / 100 - scrollX), likewise y.
struct ViewMapping {
    double zoomPercent = 100.0;
    int scrollX = 0;
    int scrollY = 0;

    QPoint toClient(QPointF imagePoint) const;
    // A client distance for an image distance, not rounded.
    double toClientDistance(double imageDistance) const {
        return imageDistance * zoomPercent / 100;
    }
};

enum class DrawMode {
    // The image view and thumbnails: closed outlines, handles, info boxes with
    // their close box.
    Screen,
    // Rubber-band feedback: every covered pixel is inverted (source XOR white),
    // so drawing the same object twice restores the picture. Fills stay
    // hollow and no info box is drawn. Needs a 32-bit target (RGB32, ARGB32).
    Erase,
    // Printing and flattened image exports: sizes scaled by printScale, lines
    // thickened, Areas drawn as segments with their centroid, info boxes
    // measured again with the given font and drawn without a close box.
    Print,
};

// Whether the object is the one the user is drawing: its points then show
// small crosses and an Area is not closed yet.
enum class ObjectRole { Listed, UnderConstruction };

// Fonts, sizes and options of one drawing.
struct DrawResources {
    QFont infoFont;
    int closeBoxSize = 8;    // pixels
    double printScale = 1.0; // Print: the device's dots per inch / 96
    int lineWidthFactor = 1; // Print: lines this many times thicker (enlarged exports)
    bool showCircleQuadrants = false;
    bool showAreaCentroid = true;
};

// The info box font on screen: a sans-serif font 11 pixels high.
QFont InfoFont();
// A font for a Windows font height: negative heights are the character
// height in pixels, positive ones the cell height (character plus internal
// leading), 0 the screen font. At most 2000 pixels.
QFont InfoFontForHeight(int logicalHeight);
// Info-box background: a fixed tooltip yellow (255, 255, 225), the classic
// desktop default, so boxes look the same on every theme and in every export.
// The text is black.
QColor InfoBoxBackground();

// Screen drawing with the user's settings (circle quadrants, area centroid).
DrawResources ScreenDrawResources();
// Flattened image exports: the info font enlarged to enlargeTextPercent x 12 /
// 100 pixels of cell height and the line width factor (p - 100) / 200 + 1.
// Percentages below 1 count as 100.
DrawResources ExportDrawResources(int enlargeTextPercent);

// COLORREF 0x00BBGGRR as a colour.
QColor ColorFromColorRef(ColorRef color);

// Draws the object and, when its info box is visible and the mode is not
// Erase, its info box. Points are mapped through the mapping, then shifted by
// offset. Nothing for an object without points or one that is deleted.
// Returns the info box rectangle drawn in Screen mode (the view keeps it as
// the object's infoBoxRect), else an empty rectangle.
QRect DrawObject(QPainter& painter, const MeasureObject& object, DrawMode mode, QPointF offset,
                 const ViewMapping& mapping, const DrawResources& resources,
                 ObjectRole role = ObjectRole::Listed);
QRect DrawObject(QPainter& painter, const MeasureObject& object, DrawMode mode, QPointF offset,
                 const ViewMapping& mapping);

// Draws the info box at the object's info anchor (whether it is visible or
// not) in the object's colour. Nothing without an infoBoxText. Returns the
// box drawn in Screen mode, else an empty rectangle.
QRect DrawInfoBox(QPainter& painter, const MeasureObject& object, DrawMode mode, QPointF offset,
                  const ViewMapping& mapping, const DrawResources& resources);

// The client rectangle the object's shape covers (not its info box), with
// right() and bottom() the largest client coordinates. Empty for an object
// without points.
QRect ObjectScreenBox(const MeasureObject& object, const ViewMapping& mapping);

// Measures infoBoxText with the screen info font into infoTextSize: (0, 0,
// text width + close-box size + 14, text height + 6). Without a
// QGuiApplication (no fonts) the size is left as it is.
void InfoBoxSize(MeasureObject& object);
// The same for a text and a font.
QRect InfoBoxSize(const QString& text, const QFont& font, int closeBoxSize);

// Images with the objects drawn into them.
enum class RenderVariant {
    // Document thumbnails: the objects as the view shows them at zoom 100.
    Thumbnail,
    // Flattened image exports: Print drawing with the enlarged-text font and
    // line width of ExportDrawResources.
    Export,
};

// Draws every object (list order, newest first, so older objects end up on
// top) onto the image at zoom 100 without scrolling. Any image format; the
// format is kept.
void RenderObjectsOnto(QImage& image, const ObjectList& objects, RenderVariant variant,
                       int enlargeTextPercent = 100);
// The same for the document's objects.
void RenderObjectsOnto(QImage& image, RenderVariant variant, int enlargeTextPercent = 100);
