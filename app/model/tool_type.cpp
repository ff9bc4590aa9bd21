/*
 * Classifies ids by how their objects finish; for example Path gives -2, ended by a double-click
 * once it has two or more points, while Selection falls to 0.
 */
#include "model/tool_type.h"

int32_t PointsToFinish(ToolType type) {
    switch (type) {
    case tool::Unit:
    case tool::Length:
    case tool::Middle:
    case tool::Circle:
    case tool::Rectangle:
    case tool::Barcode:
    case tool::StraightenLine:
    case tool::CropRectangle:
        return 2;
    case tool::Angle:
    case tool::Perpendicular:
    case tool::Ellipse:
    case tool::Arc:
        return 3;
    case tool::Path:
        return -2;
    case tool::Area:
    case tool::Center:
        return -3;
    case tool::Marker1:
    case tool::Marker2:
        return 1;
    default:
        return 0;
    }
}
