// Which measurement object lies under a client point, and the selection
// change a click, a double-click or a right-click makes.
//
// Hits are judged in client (screen) pixels, on the shapes as the view draws
// them: the points mapped through the view's zoom and scroll position.
#pragma once

#include "measure/object_drawing.h"
#include "model/measure_object.h"

#include <QPointF>

#include <functional>

struct HitResult {
    MeasureObject* object = nullptr; // a listed object, or null: nothing was hit
    int point = -1;        // index of the point hit, -1 for none (markers never report one)
    int segment = -1;      // i for the segment from point i to point i + 1 (an Area's
                           // closing segment and the foot segment of a Perpendicular
                           // line or Ellipse count as i = pointCount - 1), -1 for none
    QPointF location;      // the client point that was tested
    QPointF imageLocation; // the same point in image pixels

    bool hit() const { return object != nullptr; }
};

enum class HitPurpose { Click, DoubleClick, ContextMenu };

// Hit tolerances, client pixels. A point, a fitted center or centroid and a
// circle's outline are hit closer than PointHitDistance; a drawn segment when
// one of its pixels lies within SegmentHitDistance in x and in y; a side of a
// rectangle within PointHitDistance of it. An Arc is hit when the point is
// closer than ArcHitImageDistance image pixels to its circle.
inline constexpr double PointHitDistance = 3;
inline constexpr double SegmentHitDistance = 2;
inline constexpr double ArcHitImageDistance = 9;

// Whether one object is hit at the client point, and where: the fitted
// center (Center) or centroid (Area), a point, the outline of a Circle, a
// segment between consecutive points (not for rectangles; a Circle's radius
// and an Arc's two chords count), a side of a Rectangle, Barcode or crop
// rectangle, the segment from the last point to the foot of a Perpendicular
// line or Ellipse, an Area's closing segment, an Arc's circle, an Ellipse's
// outline; checked in that order. A deleted object is never hit.
HitResult HitTestObject(MeasureObject& object, QPointF clientPoint, const ViewMapping& mapping);

// The first object of the document hit at the client point: the selected
// objects first, then the others, each in list order (newest first). In crop
// mode only the crop rectangle can be hit. Changes nothing.
HitResult HitTestObjects(QPointF clientPoint, const ViewMapping& mapping, bool cropMode);

// Hit test with the selection change of a click (Select tool), a
// double-click or a right-click:
// - nothing hit: the selection is cleared, except for a context menu and in
//   toggle mode (Shift or Ctrl held);
// - click or context menu in toggle mode: an unselected object becomes
//   selected, a selected one unselected unless it is the only one;
// - click or context menu otherwise: an object that is not selected becomes
//   the only selected object and its colour is shown in the colour box
//   (TheSelectionHooks().showObjectColor); a selected one keeps the selection
//   as it is, so a multiple selection can be dragged;
// - a double-click does not change the selection of an object it hits.
// On a hit the selection count (selectionCountChanged), the object's list row
// (objectRowSelectionChanged) and the view (viewInvalidated) are refreshed.
// The caller keeps the result as the last hit and shows the object's
// readouts (tool_readouts.h).
HitResult HitTestAndSelect(QPointF clientPoint, HitPurpose purpose, bool toggle,
                           const ViewMapping& mapping, bool cropMode);

// What the selection asks of the windows besides the document notifications.
// Null members do nothing.
struct SelectionHooks {
    // The toolbar's colour box shows this colour (the drawing colour itself
    // does not change).
    std::function<void(ColorRef)> showObjectColor;
};
SelectionHooks& TheSelectionHooks();
