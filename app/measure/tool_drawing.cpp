// Drawing with the measuring tools: points added by clicks and by freehand
// moves, the rubber band that follows the pointer, finishing by the last
// point or a double-click, and Escape taking back the last point.
#include "measure/tool_interaction.h"

#include "measure/object_operations.h"
#include "model/document.h"
#include "model/document_events.h"

#include <cmath>
#include <cstdlib>

namespace {

// For these types, moves made with Ctrl or the left button held add points.
bool IsFreehandType(ToolType type) {
    return type == tool::Path || type == tool::Area || type == tool::Center;
}

// A third point that sets a foot on the base line: Perpendicular line and
// Ellipse.
bool ProjectsThirdPoint(const MeasureObject& object) {
    // True only while exactly two points exist, that is, when the next click would be the third
    // point.
    return (object.toolType == tool::Perpendicular || object.toolType == tool::Ellipse) &&
           object.pointCount() == 2;
}

} // namespace

void ToolInteraction::addPoint(const PointerInput& input, int pointsToFinish) {
    Document& document = TheDocument();
    // A click outside the shown part of the image adds nothing.
    if (!insideImage(input.client))
        return;
    QPoint client = input.client;
    const bool started =
        document.objectUnderConstruction && !document.objectUnderConstruction->points.empty();
    // Snapping applies only once the object has a point. It snaps to the last point, in client
    // coordinates.
    if (started && input.shift && SnapsWithShift(document.objectUnderConstruction->toolType)) {
        client = SnapToAxis(drawingAnchor(), client);
        // A diagonal foot can lie beyond the image's edge.
        if (!insideImage(client))
            return;
    }
    const QPointF point = toImage(client);

    // The object is created only after the position checks, so a rejected first click creates
    // nothing. pointsToFinish is used only when the object is created.
    if (!document.objectUnderConstruction)
        document.objectUnderConstruction = CreateObject(pointsToFinish);
    MeasureObject& object = *document.objectUnderConstruction;
    // A click at the same image point as the last point adds nothing.
    if (!object.points.empty() && object.points.back() == point)
        return;
    // A third point is accepted only when its foot falls between the first two points. The foot is
    // kept in auxX/auxY.
    if (ProjectsThirdPoint(object)) {
        const std::optional<QPointF> foot =
            FootOnSegment(object.points[0], object.points[1], point);
        if (!foot)
            return;
        object.auxX = foot->x();
        object.auxY = foot->y();
    }
    object.points.push_back(point);
    document.modified = true;

    // The first point starts the capture, which makes rubberBand draw from then on.
    if (object.pointCount() == 1) {
        state_.capturing = true;
        port_.takeFocus();
    }
    state_.anchorA = state_.anchorB = client;
    state_.foot.reset();
    port_.repaint(QRect());

    // A positive target finishes the object when it is reached; for example, a target of 2
    // finishes on the second point. A target of 0 or less never finishes here.
    const int target = object.pointsToFinish;
    if (target > 0 && object.pointCount() >= target) {
        endCapture();
        FinaliseObject(true);
        port_.repaint(QRect());
    }
}

void ToolInteraction::drawingMove(const PointerInput& input) {
    Document& document = TheDocument();
    MeasureObject& object = *document.objectUnderConstruction;
    if (object.points.empty())
        return;
    const ToolType type = object.toolType;

    // While drawing freehand, a point is added once the pointer is more than FreehandSpacing from
    // the last point.
    if (IsFreehandType(type) && (input.ctrl || input.leftButton) && insideImage(input.client) &&
        FreehandPointDue(QPointF(toClient(object.points.back())), QPointF(input.client))) {
        showDrawingReadouts(input.client);
        // Taken before addPoint, because addPoint moves the anchors that the band is drawn from.
        const QRect before = bandBounds();
        addPoint(input, object.pointsToFinish);
        repaintBand(before);
        return;
    }

    const QRect before = bandBounds();
    QPoint pointer = input.client;
    // Arc snaps here, for the band only, although SnapsWithShift does not include it.
    if (input.shift && (SnapsWithShift(type) || type == tool::Arc))
        pointer = SnapToAxis(drawingAnchor(), pointer);
    // For the third point, the band runs from the foot. The foot is cleared when it falls off the
    // segment, so no band shows.
    if (ProjectsThirdPoint(object)) {
        const std::optional<QPointF> foot =
            FootOnSegment(object.points[0], object.points[1], toImage(pointer));
        if (foot)
            state_.foot = toClient(*foot);
        else
            state_.foot.reset();
    }
    state_.anchorB = pointer;
    repaintBand(before);

    if (type == tool::CropRectangle) {
        // The crop size in image pixels, as truncated absolute values.
        const QPointF size = toImage(pointer) - object.points.front();
        NotifyDocumentObservers(&DocumentObserver::cropRectangleSized, int(std::abs(size.x())),
                                int(std::abs(size.y())));
    }
    showDrawingReadouts(pointer);
}

bool ToolInteraction::finishByDoubleClick(const PointerInput& input) {
    Document& document = TheDocument();
    if (!document.objectUnderConstruction || !insideImage(input.client))
        return false;
    const MeasureObject& object = *document.objectUnderConstruction;
    // A double-click is refused where a click there would be rejected as a third point.
    if (ProjectsThirdPoint(object) &&
        !FootOnSegment(object.points[0], object.points[1], toImage(input.client)))
        return false;
    // The absolute value is the minimum point count; for example, -3 lets a double-click finish
    // once three points exist. A value of 0 never finishes by double-click.
    if (object.pointsToFinish == 0 || object.pointCount() < std::abs(object.pointsToFinish))
        return false;
    endCapture();
    FinaliseObject(true);
    port_.repaint(QRect());
    return true;
}

bool ToolInteraction::escape() {
    Document& document = TheDocument();
    const ToolType tool = document.currentTool;
    // Markers and the crop rectangle are left out.
    if (!IsDrawingTool(tool) || tool == tool::Marker1 || tool == tool::Marker2 ||
        tool == tool::CropRectangle || !document.objectUnderConstruction)
        return false;
    MeasureObject& object = *document.objectUnderConstruction;
    if (!object.points.empty())
        object.points.pop_back();
    document.modified = true;
    // When the last point is taken back, the whole object is deleted and the live readouts are
    // cleared.
    if (object.points.empty()) {
        DeleteObjectUnderConstruction();
        endCapture();
        NotifyDocumentObservers(&DocumentObserver::liveReadoutsCleared);
    } else {
        // The band goes on from the point now last.
        state_.anchorA = toClient(object.points.back());
        state_.foot.reset();
        // The foot is recomputed from the current pointer, anchorB, for the new last point.
        if (ProjectsThirdPoint(object)) {
            if (const auto foot =
                    FootOnSegment(object.points[0], object.points[1], toImage(state_.anchorB)))
                state_.foot = toClient(*foot);
        }
    }
    port_.repaint(QRect());
    return true;
}
