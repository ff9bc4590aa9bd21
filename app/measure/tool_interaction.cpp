// The tools' input dispatch, their pure geometry and the cursors.
#include "measure/tool_interaction.h"

#include "measure/object_operations.h"
#include "measure/rubber_band_overlay.h"
#include "measure/view_geometry.h"
#include "model/document.h"
#include "model/document_events.h"
#include "model/settings.h"

#include <algorithm>
#include <cmath>

bool IsDrawingTool(ToolType tool) {
    return IsMeasuringTool(tool) || tool == tool::StraightenLine || tool == tool::CropRectangle;
}

bool DeselectsOnChoice(ToolType tool) {
    return IsMeasuringTool(tool) || tool == tool::StraightenLine || tool == view_tool::MagicContour;
}

// Relies on the order of ToolType: every value from Unit to Circle snaps.
bool SnapsWithShift(ToolType type) {
    return (type >= tool::Unit && type <= tool::Circle) || type == tool::Ellipse ||
           type == tool::StraightenLine;
}

// Snaps to horizontal, vertical or a diagonal; 0.414 and 2.414 are about tan 22.5° and tan 67.5°.
// Examples from anchor (0,0): (10,8) has slope 0.8 and goes to the diagonal at (9,9). (10,2) goes
// to (10,0). (2,10) goes to (0,10). dx 0 is already vertical.
QPoint SnapToAxis(QPoint anchor, QPoint point) {
    const int dx = point.x() - anchor.x();
    const int dy = point.y() - anchor.y();
    if (dx == 0)
        return point;
    const double slope = double(dy) / dx;
    const double steepness = std::abs(slope);
    if (steepness > 0.414 && steepness < 2.414) {
        // The foot of the perpendicular onto the diagonal (1, sign): whole
        // pixels along the diagonal, so the point stays exactly on it.
        const int sign = slope > 0 ? 1 : -1;
        // Integer division truncates toward zero, so the point can land half a pixel short on the
        // diagonal.
        const int along = (dx + sign * dy) / 2;
        return QPoint(anchor.x() + along, anchor.y() + sign * along);
    }
    if (steepness >= 2.414)
        return QPoint(anchor.x(), point.y());
    return QPoint(point.x(), anchor.y());
}

bool FreehandPointDue(QPointF lastPoint, QPointF pointer) {
    const double dx = pointer.x() - lastPoint.x();
    const double dy = pointer.y() - lastPoint.y();
    // The distance is truncated first. If FreehandSpacing were 5, a distance of 5.9 would add no
    // point and 6.0 would.
    return std::trunc(std::sqrt(dx * dx + dy * dy)) > FreehandSpacing;
}

// Returns the projection of p onto the segment from a to b, or nullopt when it falls outside the
// segment. Example: a (0,0), b (10,0) and p (4,3) give t 0.4 and (4,0); p (12,3) gives t 1.2 and
// nullopt.
std::optional<QPointF> FootOnSegment(QPointF a, QPointF b, QPointF p) {
    const QPointF d = b - a;
    const double length2 = QPointF::dotProduct(d, d);
    // A zero length or a length that is not finite has no usable direction.
    if (length2 == 0 || !std::isfinite(length2))
        return std::nullopt;
    const double t = QPointF::dotProduct(p - a, d) / length2;
    // Written in negated form so that a NaN t is also rejected.
    if (!(t >= 0 && t <= 1))
        return std::nullopt;
    return a + t * d;
}

// The corners form a ring: 0 and 1 share y, 1 and 2 share x, 2 and 3 share y, and 3 and 0 share x.
// A short vector or an index outside 0..3 is ignored.
void DragRectangleCorner(std::vector<QPointF>& corners, int corner, QPointF to) {
    if (corners.size() < 4 || corner < 0 || corner > 3)
        return;
    corners[corner] = to;
    switch (corner) {
    case 0:
        corners[3].setX(to.x());
        corners[1].setY(to.y());
        break;
    case 1:
        corners[2].setX(to.x());
        corners[0].setY(to.y());
        break;
    case 2:
        corners[1].setX(to.x());
        corners[3].setY(to.y());
        break;
    case 3:
        corners[0].setX(to.x());
        corners[2].setY(to.y());
        break;
    }
}

PointNeighbours NeighboursOf(const MeasureObject& object, int point) {
    PointNeighbours neighbours;
    const int count = object.pointCount();
    if (point < 0 || point >= count)
        return neighbours;
    // An Area with more than two points is closed, so its neighbours wrap. With 4 points, point 0
    // has previous 3 and next 1; on an open path point 0 has no previous neighbour.
    const bool wraps = object.toolType == tool::Area && count > 2;
    if (point > 0)
        neighbours.previous = point - 1;
    else if (wraps)
        neighbours.previous = count - 1;
    if (point + 1 < count)
        neighbours.next = point + 1;
    else if (wraps)
        neighbours.next = 0;
    return neighbours;
}

ViewMapping ToolInteraction::mapping() const {
    const Document& document = TheDocument();
    return ViewMapping{document.effectiveZoomPercent(), document.view.scrollX,
                       document.view.scrollY};
}

QPointF ToolInteraction::toImage(QPoint client) const {
    const Document& document = TheDocument();
    return ClientToImage(QPointF(client), document.effectiveZoomPercent(),
                         QPoint(document.view.scrollX, document.view.scrollY));
}

QPoint ToolInteraction::toClient(QPointF image) const {
    return mapping().toClient(image);
}

bool ToolInteraction::insideImage(QPoint client) const {
    const Document& document = TheDocument();
    if (!document.hasImage())
        return false;
    const QSize size = port_.clientSize();
    // Outside the client area is always outside the image.
    if (client.x() < 0 || client.y() < 0 || client.x() >= size.width() ||
        client.y() >= size.height())
        return false;
    const double zoom = document.effectiveZoomPercent();
    // Scrolled, the view never shows more than the zoomed image, so this is
    // the zoomed image's edge wherever the image sits.
    return client.x() + document.view.scrollX <= ZoomedSize(document.image.width(), zoom) &&
           client.y() + document.view.scrollY <= ZoomedSize(document.image.height(), zoom);
}

// The last point of the object under construction in client coordinates, so it follows zoom and
// scroll; anchorA when there is none.
QPoint ToolInteraction::drawingAnchor() const {
    const Document& document = TheDocument();
    if (document.objectUnderConstruction && !document.objectUnderConstruction->points.empty())
        return toClient(document.objectUnderConstruction->points.back());
    return state_.anchorA;
}

std::optional<RubberBand> ToolInteraction::rubberBand() const {
    if (!state_.capturing)
        return std::nullopt;
    const Document& document = TheDocument();
    // A rectangle drag takes priority. Point, selection and pan drags show no band.
    if (state_.rectangle != RectangleKind::None)
        return RubberBand{RubberBand::Shape::Rectangle, state_.anchorA, state_.anchorB};
    if (state_.dragKind != DragKind::None || !document.objectUnderConstruction)
        return std::nullopt;
    const MeasureObject& object = *document.objectUnderConstruction;
    switch (object.toolType) {
    case tool::Rectangle:
    case tool::Barcode:
    case tool::CropRectangle:
        return RubberBand{RubberBand::Shape::Rectangle, drawingAnchor(), state_.anchorB};
    case tool::Circle:
        return RubberBand{RubberBand::Shape::Circle, drawingAnchor(), state_.anchorB,
                          TheSettings().showCircleQuadrants};
    case tool::Perpendicular:
    case tool::Ellipse:
        // While the third point is placed, the band runs from the foot to the pointer, and no band
        // shows when there is no foot.
        if (object.pointCount() == 2) {
            if (!state_.foot)
                return std::nullopt;
            return RubberBand{RubberBand::Shape::Line, *state_.foot, state_.anchorB};
        }
        break;
    case tool::Marker1:
    case tool::Marker2:
        return std::nullopt;
    default:
        break;
    }
    return RubberBand{RubberBand::Shape::Line, drawingAnchor(), state_.anchorB};
}

QRect ToolInteraction::bandBounds() const {
    const std::optional<RubberBand> band = rubberBand();
    if (!band)
        return QRect();
    // Line ends and handles reach a few pixels beyond the points.
    return RubberBandBounds(*band).adjusted(-4, -4, 4, 4);
}

void ToolInteraction::repaintBand(const QRect& before) {
    const QRect after = bandBounds();
    // The union covers both the old band and the new one, so the old band is erased and the new
    // one drawn in a single repaint.
    const QRect area = before | after;
    if (!area.isEmpty())
        port_.repaint(area);
}

// temporaryPan, the stored hit, contextPoint, cropMode and anchors A and B are left as they are.
// leftButtonUp reads temporaryPan after calling this.
void ToolInteraction::endCapture() {
    state_.capturing = false;
    state_.dragKind = DragKind::None;
    state_.rectangle = RectangleKind::None;
    state_.firstMove = false;
    state_.anchorC.reset();
    state_.foot.reset();
    state_.dragObject = QUuid();
    state_.dragPoint = -1;
}

ToolCursor ToolInteraction::cursor() const {
    const ToolType tool = TheDocument().currentTool;
    switch (tool) {
    case tool::Marker1:
        return ToolCursor::Marker1;
    case tool::Marker2:
        return ToolCursor::Marker2;
    case view_tool::ZoomIn:
        return ToolCursor::ZoomIn;
    case view_tool::ZoomOut:
        return ToolCursor::ZoomOut;
    case view_tool::Pan:
        // The hand closes only while a pan drag is in progress.
        return state_.dragKind == DragKind::Pan ? ToolCursor::ClosedHand : ToolCursor::OpenHand;
    case view_tool::MagicContour:
        return ToolCursor::Wand;
    case tool::Selection:
        return ToolCursor::Arrow;
    default:
        return IsDrawingTool(tool) ? ToolCursor::Cross : ToolCursor::Arrow;
    }
}

void ToolInteraction::reset() {
    // Clears everything, including temporaryPan and the state that endCapture keeps.
    state_ = InteractionState();
}

void ToolInteraction::chooseTool(ToolType tool) {
    Document& document = TheDocument();
    // An object left half drawn by the previous tool would take the next
    // tool's points: it goes.
    if (document.objectUnderConstruction) {
        DeleteObjectUnderConstruction();
        port_.repaint(QRect());
    }
    endCapture();
    state_.temporaryPan = false;
    // These tools start with nothing selected.
    if (DeselectsOnChoice(tool))
        SelectNone();
    document.currentTool = tool;
    NotifyDocumentObservers(&DocumentObserver::currentToolChanged, tool);
}

void ToolInteraction::leftButtonDown(const PointerInput& input) {
    Document& document = TheDocument();
    if (!document.hasImage())
        return;
    const ToolType tool = document.currentTool;
    if (IsDrawingTool(tool)) {
        addPoint(input, PointsToFinish(tool));
        return;
    }
    switch (tool) {
    case tool::Selection:
        selectDown(input);
        return;
    case view_tool::ZoomIn:
    case view_tool::MagicContour:
        // ZoomIn and MagicContour both drag a rectangle, which is handled in endRectangle when the
        // button is released.
        state_.capturing = true;
        state_.rectangle =
            tool == view_tool::ZoomIn ? RectangleKind::ZoomIn : RectangleKind::MagicContour;
        state_.anchorA = state_.anchorB = input.client;
        return;
    case view_tool::Pan:
        state_.capturing = true;
        state_.dragKind = DragKind::Pan;
        state_.anchorA = state_.anchorB = input.client;
        return;
    default:
        return;
    }
}

void ToolInteraction::mouseMove(const PointerInput& input) {
    if (!TheDocument().hasImage())
        return;
    // Order: an active drag first, then a rectangle, then drawing.
    switch (state_.dragKind) {
    case DragKind::DragPoint:
        dragPointMove(input);
        return;
    case DragKind::MoveSelection:
        moveSelectionMove(input);
        return;
    case DragKind::Pan:
        panMove(input);
        return;
    case DragKind::None:
        break;
    }
    if (state_.rectangle != RectangleKind::None) {
        const QRect before = bandBounds();
        state_.anchorB = input.client;
        repaintBand(before);
        return;
    }
    if (TheDocument().objectUnderConstruction)
        drawingMove(input);
}

void ToolInteraction::leftButtonUp(const PointerInput& input) {
    if (!TheDocument().hasImage())
        return;
    // With ZoomOut, a release while nothing is captured zooms out by 5 at the release point.
    if (TheDocument().currentTool == view_tool::ZoomOut && !state_.capturing) {
        port_.zoomAt(input.client, -5);
        return;
    }
    if (!state_.capturing)
        return;
    switch (state_.dragKind) {
    case DragKind::DragPoint:
        endPointDrag();
        return;
    case DragKind::MoveSelection:
        endSelectionMove();
        return;
    case DragKind::Pan:
        endCapture();
        // temporaryPan survives endCapture, so it can still be read here.
        if (state_.temporaryPan) {
            state_.temporaryPan = false;
            TheDocument().currentTool = tool::Selection;
            NotifyDocumentObservers(&DocumentObserver::currentToolChanged, tool::Selection);
        }
        return;
    case DragKind::None:
        break;
    }
    if (state_.rectangle != RectangleKind::None)
        endRectangle(input);
}

void ToolInteraction::doubleClick(const PointerInput& input) {
    const Document& document = TheDocument();
    if (!document.hasImage())
        return;
    if (IsDrawingTool(document.currentTool)) {
        finishByDoubleClick(input);
        return;
    }
    if (document.currentTool == tool::Selection)
        selectDoubleClick(input);
}
