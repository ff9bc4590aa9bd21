#include "measure/hit_test.h"

#include "measure/ellipse_geometry.h"
#include "measure/geometry.h"
#include "measure/object_operations.h"
#include "model/document.h"
#include "model/document_events.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

double ClientDistance(QPointF a, QPointF b) {
    return Distance(a, b);
}

// Whether some pixel of the digital line from a to b (the pixels a line
// drawing routine sets: one per column of an x-major line, one per row of a
// y-major one, each the nearest to the exact line) lies within `tolerance` of
// p in x and in y. Only the columns (or rows) near p are looked at, so a
// segment of any length costs the same.
bool DigitalLineNear(QPoint a, QPoint b, QPointF p, double tolerance) {
    const double dx = double(b.x()) - a.x();
    const double dy = double(b.y()) - a.y();
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    // Walk along the major axis: u is the major coordinate, v the minor one.
    const double u0 = xMajor ? a.x() : a.y();
    const double u1 = xMajor ? b.x() : b.y();
    const double v0 = xMajor ? a.y() : a.x();
    const double du = xMajor ? dx : dy;
    const double dv = xMajor ? dy : dx;
    const double pu = xMajor ? p.x() : p.y();
    const double pv = xMajor ? p.y() : p.x();
    const double first = std::max(std::ceil(pu - tolerance), std::min(u0, u1));
    const double last = std::min(std::floor(pu + tolerance), std::max(u0, u1));
    for (double u = first; u <= last; ++u) {
        // Nearest pixel to the exact line, ties rounded up.
        const double v = du == 0 ? v0 : v0 + std::floor((u - u0) * dv / du + 0.5);
        if (std::abs(v - pv) <= tolerance)
            return true;
    }
    return false;
}

bool IsRectangleShape(ToolType type) {
    return type == tool::Rectangle || type == tool::Barcode || type == tool::CropRectangle;
}

bool IsMarker(ToolType type) {
    return type == tool::Marker1 || type == tool::Marker2;
}

// The fitted center of a Center object or the centroid of an Area.
bool HasCenterMark(const MeasureObject& object) {
    if (!object.hasAuxPoint())
        return false;
    if (object.toolType == tool::Center)
        return object.centerFound;
    return object.toolType == tool::Area && object.auxX != NoCentroid;
}

bool CircleOutlineHit(const std::vector<QPoint>& client, QPointF p) {
    if (client.size() < 2)
        return false;
    // The radius the circle is drawn with: the client distance truncated.
    const double radius = std::trunc(ClientDistance(client[0], client[1]));
    return std::abs(ClientDistance(p, client[1]) - radius) < PointHitDistance;
}

bool RectangleSideHit(const std::vector<QPoint>& client, QPointF p) {
    if (client.size() < 2)
        return false;
    int left = client[0].x(), right = left, top = client[0].y(), bottom = top;
    for (const QPoint& corner : client) {
        left = std::min(left, corner.x());
        right = std::max(right, corner.x());
        top = std::min(top, corner.y());
        bottom = std::max(bottom, corner.y());
    }
    const double d = PointHitDistance;
    const bool nearVerticalSide = std::abs(p.x() - left) <= d || std::abs(p.x() - right) <= d;
    const bool nearHorizontalSide = std::abs(p.y() - top) <= d || std::abs(p.y() - bottom) <= d;
    return (nearVerticalSide && p.y() > top && p.y() < bottom) ||
           (nearHorizontalSide && p.x() > left && p.x() < right);
}

bool ArcCircleHit(const MeasureObject& arc, QPointF imagePoint) {
    if (arc.points.size() < 3)
        return false;
    const auto circle = CircleThroughPoints(arc.points[0], arc.points[1], arc.points[2]);
    return circle &&
           std::abs(Distance(imagePoint, circle->center) - circle->radius) < ArcHitImageDistance;
}

bool EllipseOutlineHit(const MeasureObject& ellipse, const std::vector<QPoint>& client,
                       const ViewMapping& mapping, QPointF p) {
    if (client.size() < 3)
        return false;
    const auto axes = EllipseAxes(ellipse);
    if (!axes)
        return false;
    // The outline the view draws, so what is seen is what is hit.
    const std::vector<QPoint> outline = EllipseOutline(
        client[0], client[1], mapping.toClientDistance(axes->a), mapping.toClientDistance(axes->b));
    for (size_t i = 1; i < outline.size(); ++i)
        if (DigitalLineNear(outline[i - 1], outline[i], p, SegmentHitDistance))
            return true;
    return false;
}

QPointF ClientToImagePoint(QPointF client, const ViewMapping& mapping) {
    const double zoom = mapping.zoomPercent > 0 ? mapping.zoomPercent : 100.0;
    return QPointF((client.x() + mapping.scrollX) * 100 / zoom,
                   (client.y() + mapping.scrollY) * 100 / zoom);
}

// Which of the hit's parts decides; fills the result and says whether
// anything was hit.
bool FindHit(MeasureObject& object, QPointF p, const ViewMapping& mapping, HitResult& result) {
    const ToolType type = object.toolType;
    std::vector<QPoint> client;
    client.reserve(object.points.size());
    for (const QPointF& point : object.points)
        client.push_back(mapping.toClient(point));
    const int count = static_cast<int>(client.size());

    if (HasCenterMark(object) &&
        ClientDistance(p, mapping.toClient(QPointF(object.auxX, object.auxY))) < PointHitDistance)
        return true;
    for (int i = 0; i < count; ++i) {
        if (ClientDistance(p, client[static_cast<size_t>(i)]) < PointHitDistance) {
            result.point = IsMarker(type) ? -1 : i;
            return true;
        }
    }
    if (type == tool::Circle && CircleOutlineHit(client, p))
        return true;
    if (type != tool::Rectangle && type != tool::CropRectangle) {
        for (int i = 0; i + 1 < count; ++i) {
            if (DigitalLineNear(client[static_cast<size_t>(i)], client[static_cast<size_t>(i + 1)],
                                p, SegmentHitDistance)) {
                result.segment = i;
                return true;
            }
        }
    }
    if (IsRectangleShape(type) && RectangleSideHit(client, p))
        return true;
    const bool hasFootSegment =
        (type == tool::Perpendicular || type == tool::Ellipse) && object.hasAuxPoint();
    if (hasFootSegment && count >= 1 &&
        DigitalLineNear(client.back(), mapping.toClient(QPointF(object.auxX, object.auxY)), p,
                        SegmentHitDistance)) {
        result.segment = count - 1;
        return true;
    }
    if (type == tool::Area && count >= 2 &&
        DigitalLineNear(client.back(), client.front(), p, SegmentHitDistance)) {
        result.segment = count - 1;
        return true;
    }
    if (type == tool::Arc && ArcCircleHit(object, result.imageLocation))
        return true;
    if (type == tool::Ellipse && EllipseOutlineHit(object, client, mapping, p))
        return true;
    return false;
}

void ShowSelected(MeasureObject& object, bool selected) {
    object.selected = selected;
    NotifyDocumentObservers(&DocumentObserver::objectRowSelectionChanged, object);
}

} // namespace

SelectionHooks& TheSelectionHooks() {
    static SelectionHooks hooks;
    return hooks;
}

HitResult HitTestObject(MeasureObject& object, QPointF clientPoint, const ViewMapping& mapping) {
    HitResult result;
    result.location = clientPoint;
    result.imageLocation = ClientToImagePoint(clientPoint, mapping);
    if (object.deleted || object.points.empty())
        return result;
    if (FindHit(object, clientPoint, mapping, result))
        result.object = &object;
    return result;
}

HitResult HitTestObjects(QPointF clientPoint, const ViewMapping& mapping, bool cropMode) {
    ObjectList& objects = TheDocument().objects;
    for (const bool selectedPass : {true, false}) {
        for (MeasureObject& object : objects) {
            if (object.selected != selectedPass)
                continue;
            if (cropMode && object.toolType != tool::CropRectangle)
                continue;
            HitResult result = HitTestObject(object, clientPoint, mapping);
            if (result.hit())
                return result;
        }
    }
    HitResult none;
    none.location = clientPoint;
    none.imageLocation = ClientToImagePoint(clientPoint, mapping);
    return none;
}

HitResult HitTestAndSelect(QPointF clientPoint, HitPurpose purpose, bool toggle,
                           const ViewMapping& mapping, bool cropMode) {
    HitResult result = HitTestObjects(clientPoint, mapping, cropMode);
    if (!result.hit()) {
        if (purpose != HitPurpose::ContextMenu && !toggle)
            SelectNone();
        return result;
    }
    if (purpose == HitPurpose::DoubleClick)
        return result;

    MeasureObject& object = *result.object;
    if (toggle) {
        // The last selected object stays selected: a toggle never empties the
        // selection.
        if (!object.selected)
            ShowSelected(object, true);
        else if (CountSelected() > 1)
            ShowSelected(object, false);
    } else if (!object.selected) {
        SelectNone();
        ShowSelected(object, true);
        if (TheSelectionHooks().showObjectColor)
            TheSelectionHooks().showObjectColor(object.color);
    }
    NotifyDocumentObservers(&DocumentObserver::selectionCountChanged, CountSelected());
    NotifyDocumentObservers(&DocumentObserver::objectRowSelectionChanged, object);
    NotifyDocumentObservers(&DocumentObserver::viewInvalidated, QRectF());
    return result;
}
