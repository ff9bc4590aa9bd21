// Where an object's info box is attached, in image pixels.
#pragma once

#include "model/measure_object.h"

#include <QPointF>

// Unit, Length, Middle, Ellipse: the midpoint of the first two points; Angle,
// Circle, Arc: the second point (vertex, center, point on the arc);
// Perpendicular line: the foot of the perpendicular; Center: the fitted
// center when found, else the first point; Rectangle: the bottom-left corner;
// every other type: the first point. Negative coordinates become 0. An object
// without the points its type needs falls back to its first point, or (0, 0).
QPointF InfoAnchor(const MeasureObject& object);

// Stores InfoAnchor in the object's infoAnchorX and infoAnchorY.
void UpdateInfoAnchor(MeasureObject& object);
