// The image view's arithmetic: zoom limits and steps, the zoomed image size,
// scroll clamping, the scroll position that keeps a point fixed while the zoom
// changes, wheel and key scrolling, grid lines and info-box close boxes.
//
// Screen ("client") pixels and image pixels convert through the zoom z in
// percent and the scroll position (screen pixels of the zoomed image hidden
// left of and above the view): client = Int(image x z / 100 - scroll), image =
// (client + scroll) x 100 / z. The functions hold no state; the view keeps the
// zoom in the document and the scroll position in its ViewState.
#pragma once

#include "measure/object_drawing.h"
#include "model/measure_object.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

inline constexpr double MinZoomPercent = 1.0;
inline constexpr double MaxZoomPercent = 2000.0;
// Zoom In, Zoom Out, the zoom tools and Ctrl + wheel change the zoom by this
// many percentage points (100 % becomes 105 %, not 200 %).
inline constexpr double ZoomStepPercent = 5.0;
// Scroll-bar arrows move this many screen pixels.
inline constexpr int ScrollLineStep = 3;
// The grid's spacing in image pixels.
inline constexpr int GridSpacing = 80;
// A wheel notch: the angle delta Qt reports for one detent.
inline constexpr int WheelNotch = 120;

// 1 to 2000; a value that is not a number counts as 100.
double ClampZoom(double percent);

// The zoomed size of an image side: trunc(size x zoom) / 100 with integer
// division, so the last partly covered screen pixel does not count.
int ZoomedSize(int imageSize, double zoomPercent);

// A scroll position the view may take on one axis: 0 when the content fits
// into the client area, otherwise 0 to content - client.
int ClampScroll(int scroll, int contentSize, int clientSize);
QPoint ClampScroll(QPoint scroll, QSize content, QSize client);

// Client pixels to image pixels, not rounded.
QPointF ClientToImage(QPointF client, double zoomPercent, QPoint scroll);

// The zoom that fits the whole image into a client area with a pixel to
// spare on each axis: (client - 1) x 100 / image size along the axis whose
// ratio decides, clamped to 1..2000. Null for an empty image or client.
std::optional<double> FitZoomPercent(QSize image, QSize client);

// Zoom In and Zoom Out: the zoom 5 points up (direction 1) or down (-1),
// clamped.
double SteppedZoom(double oldZoom, int direction);
// Zoom to a rubber-band rectangle: the zoom at which the rectangle's width
// (from x0 to x1, client pixels) fills the client width, clamped. Null for a
// rectangle without width.
std::optional<double> RectangleZoom(double oldZoom, int clientWidth, int x0, int x1);

// The scroll position after a zoom change that keeps the image point at the
// client centre where it is (the zoom commands and the zoom box):
// c = (client / 2 + scroll) x 100 / old, scroll = trunc(new x c / 100 + 0.5)
// - client / 2, per axis. Not clamped.
QPoint ScrollKeepingCentre(QPoint scroll, QSize client, double oldZoom, double newZoom);
// The same for a zoom step (Ctrl + wheel, the zoom rectangle): scroll =
// trunc((scroll + client / 2) x 100 / old x new / 100 + 0.5) - client / 2.
QPoint ScrollKeepingCentreForStep(QPoint scroll, QSize client, double oldZoom, double newZoom);
// The scroll position after a zoom change that keeps the image point under
// the client point `at` fixed (the zoom tools' clicks): scroll =
// trunc((at + scroll) x 100 / old x new / 100 + 0.5) - at. Not clamped.
QPoint ScrollKeepingPoint(QPoint scroll, QPoint at, double oldZoom, double newZoom);

// Screen pixels one wheel notch scrolls: trunc(image height x 6 / client
// height x zoom / 100); 0 for an empty client area.
int WheelScrollStep(int imageHeight, int clientHeight, double zoomPercent);

// Keyboard scrolling with the Pan tool: Home goes to (0, 0); Left adds s to
// the horizontal position, Right subtracts it, Up subtracts s from the
// vertical position, Down adds it, s = 5 with Ctrl held, else 1. Not
// clamped.
enum class PanKey { Home, Left, Right, Up, Down };
QPoint PanKeyScroll(QPoint scroll, PanKey key, bool ctrlHeld);

// The scroll bars: arrows move ScrollLineStep, a page is 4/5 of the client
// size.
int ScrollPageStep(int clientSize);

// Grid lines along one axis: the client positions of the image coordinates
// origin + k x GridSpacing (all integers k) whose client position lies inside
// the zoomed image (0 <= position + scroll < zoomed size) and inside the
// client range [first, last]. In increasing order; none for an origin that is
// not finite.
std::vector<int> GridLinePositions(double origin, int imageSize, double zoomPercent, int scroll,
                                   int first, int last);

// The info box of an object on screen, as DrawInfoBox places it: its anchor
// mapped to the client (shifted 2 right for the line-like types and 2 up for
// the angle-like ones) plus its infoTextSize. Null when the object has no
// info box text.
std::optional<QRect> InfoBoxClientRect(const MeasureObject& object, const ViewMapping& mapping);

// Whether a client point lies strictly inside the close box: the s x s square
// at the top-right corner of the info box (right() is the box's exclusive
// right edge, as a Windows RECT).
bool InsideCloseBox(const QRect& infoBoxRect, QPoint point, int closeBoxSize);

// Which parts of an area are already covered by opaque rectangles, on a grid
// of square cells: painting objects from the top of the stack down, anything
// whose rectangle lies wholly under boxes painted later (info boxes are
// opaque) need not be painted at all. Conservative: a cell counts as covered
// only when one rectangle covers all of it, so nothing visible is skipped.
class CoverageGrid {
public:
    CoverageGrid(const QRect& area, int cellSize);
    // Marks the cells the rectangle covers completely.
    void cover(const QRect& rectangle);
    // Whether every pixel of the rectangle inside the area is covered (true
    // for a rectangle wholly outside the area: nothing of it shows).
    bool covered(const QRect& rectangle) const;
    // The smallest rectangle of whole cells (cut to the rectangle and the
    // area) holding every part of the rectangle that is not covered; empty
    // when all of it is covered.
    QRect uncoveredBounds(const QRect& rectangle) const;

private:
    QRect area_;
    int cellSize_;
    int columns_;
    int rows_;
    std::vector<unsigned char> cells_;
};
