// The Select tool: clicks that select, drags that move a point or the whole
// selection, rectangles that select what lies inside them, Shift-drags that
// pan; the Pan tool's drags, the zoom and Magic Contour rectangles, the arrow
// keys and the right-click that prepares the context menu.
#include "measure/tool_interaction.h"

#include "measure/calibration_operations.h"
#include "measure/compute_measures.h"
#include "measure/hit_test.h"
#include "measure/info_anchor.h"
#include "measure/magic_contour.h"
#include "measure/object_operations.h"
#include "model/document.h"
#include "model/document_events.h"
#include "model/undo_stack.h"

#include <cmath>

namespace {

// Returns nullptr for a null guid or for an object that has been deleted. A stored hit or drag
// whose object is gone therefore acts as no object at all.
MeasureObject* FindObject(const QUuid& guid) {
    if (guid.isNull())
        return nullptr;
    for (MeasureObject& object : TheDocument().objects)
        if (object.guid == guid && !object.deleted)
            return &object;
    return nullptr;
}

// These objects keep four corners, which DragRectangleCorner moves as a group.
bool IsRectangleType(ToolType type) {
    return type == tool::Rectangle || type == tool::Barcode || type == tool::CropRectangle;
}

// A drag of one object's points is one undo step however many moves it
// takes, and so is a second drag of the same object right after the first.
void RecordPointDragUndo(const MeasureObject& object) {
    // Only the front entry is checked. If it already records an edit whose first object has this
    // guid, no new entry is added.
    const std::list<UndoEntry>& entries = UndoEntries();
    if (!entries.empty() && entries.front().kind == UndoKind::ObjectEdited &&
        !entries.front().objects.empty() && entries.front().objects.front().guid == object.guid)
        return;
    RecordObjectEdited(object);
}

} // namespace

MeasureObject* ToolInteraction::hitObject() const {
    return FindObject(state_.hit.object);
}

// Rebuilds a HitResult from the stored guid. A point or segment index at or past the object's
// current point count becomes -1, so callers never get an index out of range.
HitResult ToolInteraction::lastHit() const {
    HitResult hit;
    hit.object = FindObject(state_.hit.object);
    if (!hit.object)
        return hit;
    hit.point = state_.hit.point < hit.object->pointCount() ? state_.hit.point : -1;
    hit.segment = state_.hit.segment < hit.object->pointCount() ? state_.hit.segment : -1;
    hit.location = state_.hit.location;
    hit.imageLocation = state_.hit.imageLocation;
    return hit;
}

// The guid is stored, not the pointer. A hit with no object stores a null QUuid.
void ToolInteraction::rememberHit(const HitResult& hit) {
    state_.hit = StoredHit{hit.object ? hit.object->guid : QUuid(), hit.point, hit.segment,
                           hit.location, hit.imageLocation};
}

void ToolInteraction::selectDown(const PointerInput& input) {
    const bool toggle = input.shift || input.ctrl;
    // Shift or Ctrl asks HitTestAndSelect to toggle the hit object's selection.
    const HitResult hit = HitTestAndSelect(QPointF(input.client), HitPurpose::Click, toggle,
                                           mapping(), state_.cropMode);
    rememberHit(hit);
    // Every anchor starts at the press point. anchorB then follows the pointer. firstMove stays
    // true until a move really happens, and the end handlers read it to tell a click from a drag.
    state_.anchorA = state_.anchorB = input.client;
    state_.anchorC.reset();
    state_.firstMove = true;
    port_.repaint(QRect());
    if (hit.object) {
        state_.capturing = true;
        if (hit.point >= 0) {
            state_.dragKind = DragKind::DragPoint;
            state_.dragObject = hit.object->guid;
            state_.dragPoint = hit.point;
            // For a point drag, anchorA becomes the previous neighbour and anchorC the next one;
            // Shift-snapping in dragPointMove uses them. The first point of an open object has no
            // previous neighbour, so anchorA stays at the press point.
            const PointNeighbours neighbours = NeighboursOf(*hit.object, hit.point);
            if (neighbours.previous)
                state_.anchorA = toClient(hit.object->points[*neighbours.previous]);
            if (neighbours.next)
                state_.anchorC = toClient(hit.object->points[*neighbours.next]);
        } else {
            // A hit on an object but not on one of its points moves the whole selection.
            state_.dragKind = DragKind::MoveSelection;
        }
        showSelectionReadouts();
        return;
    }
    state_.capturing = true;
    if (input.shift) {
        // Shift-drag on empty space pans, and the Select tool comes back after.
        state_.temporaryPan = true;
        state_.dragKind = DragKind::Pan;
        // leftButtonUp sees temporaryPan at release and switches the tool back to Selection.
        TheDocument().currentTool = view_tool::Pan;
        NotifyDocumentObservers(&DocumentObserver::currentToolChanged, view_tool::Pan);
        return;
    }
    // Pressing on empty space without Shift starts a selection rectangle. capturing is already
    // set, so rubberBand draws it from anchorA to anchorB.
    state_.rectangle = RectangleKind::Selection;
}

void ToolInteraction::dragPointMove(const PointerInput& input) {
    MeasureObject* object = FindObject(state_.dragObject);
    // The object, or the point being dragged, may be gone during the drag. The drag then ends
    // without changing anything.
    if (!object || state_.dragPoint < 0 || state_.dragPoint >= object->pointCount()) {
        endCapture();
        return;
    }
    // Undo is recorded on the first real move only, so a click on a point that does not move it
    // adds no undo entry.
    if (state_.firstMove) {
        RecordPointDragUndo(*object);
        state_.firstMove = false;
    }
    QPoint pointer = input.client;
    // Point 0 of an object that is not an Area has no previous neighbour, so it snaps to the next
    // point, anchorC. Every other point, and every point of an Area, snaps to anchorA.
    if (input.shift && SnapsWithShift(object->toolType)) {
        if (state_.dragPoint > 0 || object->toolType == tool::Area)
            pointer = SnapToAxis(state_.anchorA, pointer);
        else if (state_.anchorC)
            pointer = SnapToAxis(*state_.anchorC, pointer);
    }
    const QPointF point = toImage(pointer);
    const ToolType type = object->toolType;
    // Moving one corner also moves the two corners next to it. For example, dragging corner 0 to
    // (5,5) sets corner 3's x and corner 1's y to 5.
    if (IsRectangleType(type) && object->pointCount() == 4) {
        DragRectangleCorner(object->points, state_.dragPoint, point);
    } else if (type == tool::Perpendicular || type == tool::Ellipse) {
        if (object->pointCount() < 3)
            return;
        // The new points are built in a copy, so the object stays unchanged when the foot check
        // rejects the move. auxX and auxY then take the new foot.
        std::vector<QPointF> moved = object->points;
        moved[state_.dragPoint] = point;
        // The foot must stay on the base segment; a move that pushes it off
        // is not made.
        const std::optional<QPointF> foot = FootOnSegment(moved[0], moved[1], moved[2]);
        if (!foot)
            return;
        object->points = std::move(moved);
        object->auxX = foot->x();
        object->auxY = foot->y();
    } else {
        object->points[state_.dragPoint] = point;
    }
    TheDocument().modified = true;
    state_.anchorB = pointer;
    // Dragging a Unit line changes the calibration instead of recomputing this object's measures.
    if (type == tool::Unit)
        RecalibrateFromDraggedUnitLine(*object);
    else
        ComputeMeasures(*object);
    port_.repaint(QRect());
    showObjectReadouts(*object);
}

void ToolInteraction::moveSelectionMove(const PointerInput& input) {
    // The step is measured from the last position that was applied. anchorB moves only after a
    // non-zero step, so no motion is lost.
    const QPoint step = input.client - state_.anchorB;
    if (step.isNull())
        return;
    state_.firstMove = false;
    // The measures wait for the end of the drag.
    MoveSelected(step.x(), step.y(), true);
    state_.anchorB = input.client;
    port_.repaint(QRect());
}

void ToolInteraction::panMove(const PointerInput& input) {
    const Document& document = TheDocument();
    // The step is the previous point minus the current one, so a drag 10 px to the right lowers
    // the scroll position by 10.
    const QPoint step = state_.anchorB - input.client;
    state_.anchorB = input.client;
    if (step.isNull())
        return;
    port_.scrollTo(QPoint(document.view.scrollX, document.view.scrollY) + step);
}

void ToolInteraction::endPointDrag() {
    MeasureObject* object = FindObject(state_.dragObject);
    // Read before endCapture, because endCapture clears firstMove.
    const bool moved = !state_.firstMove;
    endCapture();
    // Only a real move updates the info anchor and the statistics; a plain click on a point leaves
    // them alone.
    if (object && moved) {
        UpdateInfoAnchor(*object);
        NotifyDocumentObservers(&DocumentObserver::statisticsInvalidated, true);
    }
    port_.repaint(QRect());
}

void ToolInteraction::endSelectionMove() {
    const bool moved = !state_.firstMove;
    endCapture();
    if (!moved)
        return;
    Document& document = TheDocument();
    // moveSelectionMove skipped the measures, so they are recomputed here once for every selected
    // object.
    for (MeasureObject& object : document.objects) {
        if (object.selected && !object.deleted) {
            ComputeMeasures(object);
            document.modified = true;
        }
    }
    NotifyDocumentObservers(&DocumentObserver::totalAreaChanged);
    NotifyDocumentObservers(&DocumentObserver::statisticsInvalidated, true);
    port_.repaint(QRect());
    showSelectionReadouts();
}

void ToolInteraction::endRectangle(const PointerInput& input) {
    // Taken before endCapture, because endCapture clears the state that rubberBand reads; the old
    // band's area can then be repainted.
    const QRect before = bandBounds();
    const RectangleKind kind = state_.rectangle;
    const QPoint start = state_.anchorA;
    endCapture();
    port_.repaint(before);
    const QRect rectangle = QRect(start, input.client).normalized();
    const int width = std::abs(input.client.x() - start.x());
    const int height = std::abs(input.client.y() - start.y());
    Document& document = TheDocument();

    switch (kind) {
    case RectangleKind::Selection: {
        const ViewMapping view = mapping();
        bool any = false;
        for (MeasureObject& object : document.objects) {
            if (object.deleted || object.points.empty())
                continue;
            const QRect box = ObjectScreenBox(object, view);
            // The comparisons are strict, so an object's screen box must lie fully inside the
            // rectangle without touching its edges.
            object.marked = box.left() > rectangle.left() && box.top() > rectangle.top() &&
                            box.right() < rectangle.right() && box.bottom() < rectangle.bottom();
            // The first pass only marks objects. An undo entry is recorded only when at least one
            // object is caught, so an empty rectangle changes nothing.
            any = any || object.marked;
        }
        if (!any)
            return;
        RecordUndo(UndoKind::ObjectsReplaced);
        const bool toggle = input.shift || input.ctrl;
        for (MeasureObject& object : document.objects) {
            if (!object.marked)
                continue;
            object.marked = false;
            // Without a modifier, caught objects become selected. Objects outside the rectangle
            // are not touched in this loop.
            object.selected = toggle ? !object.selected : true;
            NotifyDocumentObservers(&DocumentObserver::objectRowSelectionChanged, object);
        }
        NotifyDocumentObservers(&DocumentObserver::selectionCountChanged, CountSelected());
        NotifyDocumentObservers(&DocumentObserver::totalAreaChanged);
        port_.repaint(QRect());
        showSelectionReadouts();
        return;
    }
    case RectangleKind::ZoomIn: {
        const double zoom = document.effectiveZoomPercent();
        // The zoom that would result is the client width × the current zoom / the rectangle width.
        // Example: an 800 px client at 100% with a 50 px rectangle gives 1600, which zooms. A 30
        // px rectangle gives 2667, as does any rectangle of 2 px or less, and then it zooms in by
        // 5 at the release point instead.
        if (width > 2 && height > 2 && port_.clientSize().width() * zoom / width <= 2000)
            port_.zoomToRectangle(rectangle);
        else
            port_.zoomAt(input.client, 5);
        return;
    }
    case RectangleKind::MagicContour: {
        // Both corners are changed to image coordinates and truncated to whole pixels.
        const QPointF corner0 = toImage(start);
        const QPointF corner1 = toImage(input.client);
        port_.setBusy(true);
        AddMagicContourObject(port_.shownImage(), QPoint(int(corner0.x()), int(corner0.y())),
                              QPoint(int(corner1.x()), int(corner1.y())));
        port_.setBusy(false);
        port_.repaint(QRect());
        return;
    }
    case RectangleKind::None:
        return;
    }
}

void ToolInteraction::selectDoubleClick(const PointerInput& input) {
    const HitResult hit = HitTestAndSelect(QPointF(input.client), HitPurpose::DoubleClick,
                                           input.shift || input.ctrl, mapping(), state_.cropMode);
    if (!hit.object)
        return;
    rememberHit(hit);
    MeasureObject& object = *hit.object;
    // When the info box already shows, it is flashed. Otherwise it is shown, anchored at the
    // double-clicked point in image coordinates.
    if (object.infoBoxVisible) {
        port_.flashInfoBox(object);
        return;
    }
    const QPointF anchor = toImage(input.client);
    object.infoBoxVisible = true;
    object.infoAnchorX = anchor.x();
    object.infoAnchorY = anchor.y();
    port_.repaint(QRect());
}

bool ToolInteraction::arrowKey(int dx, int dy) {
    // With no image, or a tool other than Selection, the function returns false and moves nothing.
    if (!TheDocument().hasImage() || TheDocument().currentTool != tool::Selection)
        return false;
    MoveSelected(dx, dy, false);
    NotifyDocumentObservers(&DocumentObserver::statisticsInvalidated, true);
    port_.repaint(QRect());
    showSelectionReadouts();
    return true;
}

bool ToolInteraction::rightButtonDown(const PointerInput& input) {
    Document& document = TheDocument();
    // Refused in crop mode and during any drag or rectangle, so a right-click never breaks into
    // one in progress.
    if (!document.hasImage() || state_.cropMode || state_.dragKind != DragKind::None ||
        state_.rectangle != RectangleKind::None)
        return false;
    state_.contextPoint = input.client;
    const HitResult hit = HitTestAndSelect(QPointF(input.client), HitPurpose::ContextMenu,
                                           input.shift || input.ctrl, mapping(), state_.cropMode);
    rememberHit(hit);
    // A right-click on an object while another tool is active deletes any half-drawn object, ends
    // its capture and switches to Selection.
    if (hit.object && document.currentTool != tool::Selection) {
        if (document.objectUnderConstruction) {
            DeleteObjectUnderConstruction();
            endCapture();
        }
        document.currentTool = tool::Selection;
        NotifyDocumentObservers(&DocumentObserver::currentToolChanged, tool::Selection);
    }
    port_.repaint(QRect());
    if (hit.object)
        showSelectionReadouts();
    return true;
}
