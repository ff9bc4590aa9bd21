// The measuring tools' handling of mouse and keyboard input in the image
// view: drawing objects point by point with rubber-band feedback, finishing
// them, selecting by click and by rectangle, dragging points and whole
// selections, panning, the zoom tools' clicks and rectangles, the keys, and
// what the context menu may offer.
//
// Events carry client points (pixels of the view) and modifier flags; the
// zoom and scroll position come from the document. What the interaction
// needs from the view (its size, repaints, scrolling, zooming, the wait
// cursor, the status-bar readouts) goes through a ToolViewPort, so the logic
// runs without widgets and the view stays a thin adaptor.
#pragma once

#include "measure/object_drawing.h"
#include "model/measure_object.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>
#include <vector>

struct HitResult;

// Toolbar tools that draw no object.
namespace view_tool {
inline constexpr ToolType ZoomIn = 3204;
inline constexpr ToolType ZoomOut = 3205;
inline constexpr ToolType Pan = 3206;
inline constexpr ToolType MagicContour = 3211;
} // namespace view_tool

// Tools whose clicks add points to an object: the measuring tools, the
// straighten line and the crop rectangle.
bool IsDrawingTool(ToolType tool);
// Choosing one of these first deselects every object: the measuring tools,
// the straighten line and the Magic Contour tool.
bool DeselectsOnChoice(ToolType tool);
// Whether Shift snaps points of this type to the axes, while drawing and
// while a point is dragged: Unit to Circle, Ellipse and the straighten line.
bool SnapsWithShift(ToolType type);

// Shift held while drawing: the point moves onto the horizontal, the vertical
// or the 45-degree diagonal through the anchor, by the slope s = dy / dx:
// 0.414 < |s| < 2.414 gives the diagonal with the sign of s (the foot of the
// perpendicular from the point, whole pixels), |s| >= 2.414 the vertical and
// anything flatter the horizontal. A point straight above or below the anchor
// stays where it is.
QPoint SnapToAxis(QPoint anchor, QPoint point);

// Freehand drawing adds a point once the pointer is more than 15 whole client
// pixels (the distance truncated) from the last point.
inline constexpr int FreehandSpacing = 15;
bool FreehandPointDue(QPointF lastPoint, QPointF pointer);

// The foot of the perpendicular from p onto the line through a and b, when it
// lies on the segment from a to b (ends included). Empty when it lies beyond
// an end or a and b coincide.
std::optional<QPointF> FootOnSegment(QPointF a, QPointF b, QPointF p);

// A Rectangle's corner moved to `to`, with its two neighbours following so
// the rectangle stays axis-parallel: corner 0 moves corner 3's x and corner
// 1's y, corner 1 moves corner 2's x and corner 0's y, corner 2 moves corner
// 1's x and corner 3's y, corner 3 moves corner 0's x and corner 2's y.
// Nothing for a corner index outside 0..3 or fewer than 4 corners.
void DragRectangleCorner(std::vector<QPointF>& corners, int corner, QPointF to);

// The points beside a dragged point: the previous and next point of the
// object; an Area wraps around, other types have no previous point before the
// first and no next point after the last.
struct PointNeighbours {
    std::optional<int> previous;
    std::optional<int> next;
};
PointNeighbours NeighboursOf(const MeasureObject& object, int point);

// What a drag in progress is doing.
enum class DragKind { None, MoveSelection, DragPoint, Pan };
// A rubber-band rectangle in progress and what its release does.
enum class RectangleKind { None, Selection, ZoomIn, MagicContour };

// The rubber band the view draws over the picture while drawing.
struct RubberBand {
    enum class Shape {
        Line,      // from `from` to `to`
        Circle,    // line from `from` to `to` and the circle around `to` through `from`
        Rectangle, // corners `from` and `to`
    };
    Shape shape = Shape::Line;
    QPoint from;
    QPoint to;
    bool quadrants = false; // Circle: its horizontal and vertical diameters
};

// The status-bar parts 3 to 6 (captions with values); empty texts clear them.
using ReadoutTexts = std::array<QString, 4>;

// Mouse pointers of the tools.
enum class ToolCursor {
    Arrow,
    Cross,
    Marker1,
    Marker2,
    ZoomIn,
    ZoomOut,
    OpenHand,
    ClosedHand,
    Wand
};

// What the interaction asks of the view it runs in.
class ToolViewPort {
public:
    virtual ~ToolViewPort() = default;
    virtual QSize clientSize() const = 0;
    // Repaint this client area; an empty rectangle means the whole view.
    virtual void repaint(const QRect& clientArea) = 0;
    // New scroll position (screen pixels of the zoomed image); the view
    // clamps it and updates its scroll bars.
    virtual void scrollTo(QPoint scroll) = 0;
    // The zoom tools: a click zooms by delta points at the client point; a
    // rectangle fills the view.
    virtual void zoomAt(QPoint client, double delta) = 0;
    virtual void zoomToRectangle(const QRect& clientRectangle) = 0;
    // The wait cursor around a long operation.
    virtual void setBusy(bool busy) = 0;
    virtual void showReadouts(const ReadoutTexts& texts) = 0;
    // A double-click on an object whose info box is shown makes the box
    // flash so the user finds it.
    virtual void flashInfoBox(const MeasureObject& object) = 0;
    // The keyboard goes to the view while an object is drawn.
    virtual void takeFocus() = 0;
    // What the view shows: the display image with the binary layer's
    // overlay (the document's composite image), built when a command has
    // dropped it. Magic Contour outlines regions in it.
    virtual const QImage& shownImage() = 0;
};

// One mouse event: where, and the keys and button held.
struct PointerInput {
    QPoint client;
    bool shift = false;
    bool ctrl = false;
    bool leftButton = false; // moves: the left button is held
};

// The object and place of the last hit (click or context menu): kept by
// identifier, so a deleted object is simply not found again.
struct StoredHit {
    QUuid object;
    int point = -1;        // index of the point hit, -1 for none
    int segment = -1;      // i for the segment from point i to point i + 1, -1 for none
    QPointF location;      // client position of the hit
    QPointF imageLocation; // the same in image pixels
};

// Interaction state; reset with the document.
struct InteractionState {
    bool capturing = false; // a drawing, a drag, a rubber-band rectangle or a pan is in progress
    QPoint anchorA;         // fixed end: the last point entered, the start of a drag
    QPoint anchorB;         // moving end
    std::optional<QPoint> anchorC; // the second neighbour of a dragged point
    DragKind dragKind = DragKind::None;
    bool firstMove = false;    // no move yet since the drag started
    bool temporaryPan = false; // a Shift-drag from the Select tool pans
    RectangleKind rectangle = RectangleKind::None;
    QUuid dragObject; // the object whose point is dragged
    int dragPoint = -1;
    std::optional<QPoint> foot; // Perpendicular line, Ellipse: the band's foot (client)
    StoredHit hit;
    QPoint contextPoint; // client point of the last right-click
    bool cropMode = false;
};

class ToolInteraction {
public:
    explicit ToolInteraction(ToolViewPort& port) : port_(port) {}

    void leftButtonDown(const PointerInput& input);
    void mouseMove(const PointerInput& input);
    void leftButtonUp(const PointerInput& input);
    void doubleClick(const PointerInput& input);
    // Escape while drawing removes the last point; true when it did something.
    bool escape();
    // Arrow keys with the Select tool: moves the selection by (dx, dy) screen
    // pixels; true when the Select tool is current.
    bool arrowKey(int dx, int dy);
    // Right button: false when no menu may open (a drag or crop in
    // progress); otherwise the hit is remembered for the menu's commands.
    bool rightButtonDown(const PointerInput& input);
    // The toolbar's tool choice: an object left half drawn is dropped, and
    // a drawing tool (or Magic Contour) starts with nothing selected.
    void chooseTool(ToolType tool);
    // The document was reset or replaced: nothing is in progress any more.
    void reset();
    // While the Crop dialog is open only the crop rectangle can be hit and
    // no context menu opens.
    void setCropMode(bool on) { state_.cropMode = on; }

    // A drawing tool's click: adds a point at the client point (Shift
    // snapping it to the axes through the last one), creating the object on
    // the first point and finishing it at its pointsToFinish-th. Ignored
    // outside the image, on the last point again, and for a Perpendicular
    // line's or Ellipse's third point whose foot misses the base segment.
    void addPoint(const PointerInput& input, int pointsToFinish);

    const InteractionState& state() const { return state_; }
    // The band to draw over the picture, if any.
    std::optional<RubberBand> rubberBand() const;
    ToolCursor cursor() const;
    // The listed object of the last hit, null when it is gone.
    MeasureObject* hitObject() const;
    // The last hit with its object found again (null when it is gone).
    HitResult lastHit() const;

    // Status-bar readouts for the selection (one object or none selected).
    void showSelectionReadouts();

private:
    ViewMapping mapping() const;
    QPointF toImage(QPoint client) const;
    QPoint toClient(QPointF image) const;
    bool insideImage(QPoint client) const;
    QRect bandBounds() const;
    // Where the band starts while drawing: the last point entered, mapped
    // again so a scroll or zoom since then does not detach the band.
    QPoint drawingAnchor() const;
    void repaintBand(const QRect& before);
    void endCapture();

    // Drawing (tool_drawing.cpp).
    void drawingMove(const PointerInput& input);
    bool finishByDoubleClick(const PointerInput& input);
    void showDrawingReadouts(QPoint pointer);
    void showObjectReadouts(const MeasureObject& object);

    // Select tool, drags, rectangles and pan (tool_drags.cpp).
    void selectDown(const PointerInput& input);
    void dragPointMove(const PointerInput& input);
    void moveSelectionMove(const PointerInput& input);
    void panMove(const PointerInput& input);
    void endPointDrag();
    void endSelectionMove();
    void endRectangle(const PointerInput& input);
    void selectDoubleClick(const PointerInput& input);
    void rememberHit(const HitResult& hit);

    ToolViewPort& port_;
    InteractionState state_;
};
