/*
 * Finds the image-pixel point an object's info box hangs from. Anchor picks a point by tool type,
 * InfoAnchor raises negative coordinates to 0, and UpdateInfoAnchor stores the result in
 * infoAnchorX and infoAnchorY, where the info box drawing reads it.
 */
#include "measure/info_anchor.h"

#include <algorithm>

namespace {

QPointF Midpoint(const QPointF& a, const QPointF& b) {
    return (a + b) / 2.0;
}

QPointF Anchor(const MeasureObject& object) {
    const std::vector<QPointF>& p = object.points;
    if (p.empty())
        return {};
    switch (object.toolType) {
    case tool::Unit:
    case tool::Length:
    case tool::Middle:
    case tool::Ellipse:
        // Example: points (10, 20) and (30, 40) give (20, 30); a single point is used as it is.
        return p.size() >= 2 ? Midpoint(p[0], p[1]) : p[0];
    case tool::Angle:
    case tool::Circle:
    case tool::Arc:
        return p.size() >= 2 ? p[1] : p[0];
    case tool::Perpendicular:
        return object.hasAuxPoint() ? QPointF(object.auxX, object.auxY) : p[0];
    case tool::Center:
        return object.centerFound && object.hasAuxPoint() ? QPointF(object.auxX, object.auxY)
                                                          : p[0];
    // The corner takes the smallest x and the largest y over all points, which is the lowest-left
    // in image pixels.
    case tool::Rectangle: {
        double left = p[0].x();
        double bottom = p[0].y();
        for (const QPointF& point : p) {
            left = std::min(left, point.x());
            bottom = std::max(bottom, point.y());
        }
        return {left, bottom};
    }
    default:
        return p[0];
    }
}

} // namespace

QPointF InfoAnchor(const MeasureObject& object) {
    const QPointF anchor = Anchor(object);
    // Example: an anchor at (-5, 12) becomes (0, 12).
    return {std::max(anchor.x(), 0.0), std::max(anchor.y(), 0.0)};
}

void UpdateInfoAnchor(MeasureObject& object) {
    const QPointF anchor = InfoAnchor(object);
    object.infoAnchorX = anchor.x();
    object.infoAnchorY = anchor.y();
}
