/*
 * Moves the document's measurement objects along with an image transform: TransformPoint maps one
 * point for a quarter turn, flip or small rotation, and MapObjectPoints runs any point map over
 * every listed object and the object under construction. TransformObjects maps first, then
 * reorders Rectangle corners or turns a rotated Rectangle into an Area, and ends with
 * RecomputeAll. ScaleObjects also scales the frame corners and origin and re-derives pixels per
 * unit from Unit lines before recomputing.
 */
#include "measure/object_transforms.h"

#include "measure/object_operations.h"
#include "model/document.h"
#include "model/tool_type.h"

#include <cmath>

namespace {

// Positions that are markers rather than points: an unset auxiliary point,
// an Area without a centroid. Both are recomputed or stay unset.
bool MovableAuxPoint(const MeasureObject& object) {
    // An unset aux point or an auxX of NoCentroid keeps its aux values unmapped.
    return object.hasAuxPoint() && object.auxX != NoCentroid;
}

void MapObject(MeasureObject& object, const std::function<QPointF(QPointF)>& map) {
    for (QPointF& point : object.points)
        point = map(point);
    if (MovableAuxPoint(object)) {
        const QPointF aux = map(QPointF(object.auxX, object.auxY));
        object.auxX = aux.x();
        object.auxY = aux.y();
    }
    if (!object.infoBoxText.isNull()) {
        const QPointF anchor = map(QPointF(object.infoAnchorX, object.infoAnchorY));
        object.infoAnchorX = anchor.x();
        object.infoAnchorY = anchor.y();
    }
}

// Corner i of a turned rectangle is the corner that lay at (i + step) mod 4.
void RotateCornerRoles(MeasureObject& object, int step) {
    if (object.points.size() != 4)
        return;
    // Reads from a copy of the old corners; the added 4 keeps step -1 non-negative, so i = 0 takes
    // old[3], the former fourth corner.
    const std::vector<QPointF> old = object.points;
    for (int i = 0; i < 4; ++i)
        object.points[i] = old[(i + step + 4) % 4];
}

void KeepRectangleShape(MeasureObject& object, TransformKind kind) {
    if (object.toolType != tool::Rectangle)
        return;
    switch (kind) {
    case TransformKind::RotateRight:
        RotateCornerRoles(object, -1);
        break;
    case TransformKind::RotateLeft:
        RotateCornerRoles(object, 1);
        break;
    case TransformKind::Rotation:
        ChangeType(object, tool::Area);
        break;
    case TransformKind::FlipHorizontal:
    case TransformKind::FlipVertical:
        break;
    }
}

} // namespace

// Only kind and size are set; cosine and sine keep their identity defaults, which these kinds do
// not read.
PointTransform QuarterTurnOrFlip(TransformKind kind, int width, int height) {
    PointTransform transform;
    transform.kind = kind;
    transform.width = width;
    transform.height = height;
    return transform;
}

PointTransform RotationAbout(double angle, QPointF centre) {
    PointTransform transform;
    transform.kind = TransformKind::Rotation;
    transform.cosine = std::cos(angle);
    transform.sine = std::sin(angle);
    transform.centre = centre;
    return transform;
}

QPointF TransformPoint(QPointF point, const PointTransform& t) {
    const double x = point.x();
    const double y = point.y();
    switch (t.kind) {
    case TransformKind::Rotation: {
        const double dx = x - t.centre.x();
        const double dy = y - t.centre.y();
        // With angle pi/2 about (0, 0), cosine is 0 and sine 1, so (1, 0) goes to (0, -1), upward
        // in image rows.
        return QPointF(dx * t.cosine + dy * t.sine + t.centre.x() + t.shift.x(),
                       dy * t.cosine - dx * t.sine + t.centre.y() + t.shift.y());
    }
    case TransformKind::RotateRight:
        // With width 5, (1, 2) goes to (2, 1).
        return QPointF(t.width - y - 1, x);
    case TransformKind::RotateLeft:
        return QPointF(y, t.height - x - 1);
    case TransformKind::FlipHorizontal:
        return QPointF(t.width - x - 1, y);
    case TransformKind::FlipVertical:
        return QPointF(x, t.height - y - 1);
    }
    return point;
}

void MapObjectPoints(const std::function<QPointF(QPointF)>& map) {
    Document& document = TheDocument();
    for (MeasureObject& object : document.objects)
        MapObject(object, map);
    if (document.objectUnderConstruction)
        MapObject(*document.objectUnderConstruction, map);
}

void TransformObjects(const PointTransform& transform) {
    Document& document = TheDocument();
    MapObjectPoints([&transform](QPointF p) { return TransformPoint(p, transform); });
    for (MeasureObject& object : document.objects)
        KeepRectangleShape(object, transform.kind);
    if (document.objectUnderConstruction)
        KeepRectangleShape(*document.objectUnderConstruction, transform.kind);
    RecomputeAll(true);
}

void ScaleObjects(double fx, double fy) {
    Document& document = TheDocument();
    const auto scale = [fx, fy](QPointF p) { return QPointF(p.x() * fx, p.y() * fy); };
    for (QPointF& corner : document.frameCorners)
        corner = scale(corner);
    document.origin = scale(document.origin);
    MapObjectPoints(scale);
    Calibration& calibration = document.calibration;
    for (const MeasureObject& object : document.objects) {
        // Objects that are not Unit lines, or that have fewer than 2 points, leave calibration
        // alone; when several qualify, the last one in list order wins.
        if (object.toolType != tool::Unit || object.points.size() < 2)
            continue;
        const QPointF d = object.points[1] - object.points[0];
        const double pixelsPerUnit = std::hypot(d.x(), d.y()) / calibration.unitValue;
        // A zero unitValue or zero length gives a non-finite or zero value, which is skipped. For
        // example, a Unit line (0, 0)-(30, 40) with unitValue 10, scaled by 2, is 100 long, giving
        // 10 pixels per unit.
        if (std::isfinite(pixelsPerUnit) && pixelsPerUnit > 0)
            calibration.pixelsPerUnit = pixelsPerUnit;
    }
    RecomputeAll(true);
}
