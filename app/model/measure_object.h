// One measurement object: a typed list of image points plus the measures
// computed from them, a label, a colour, an info box and a few flags.
//
// Points are image pixel coordinates (doubles): origin at the top-left corner
// of the top-left pixel, x to the right, y downwards.
#pragma once

#include "model/measure_column.h"
#include "model/tool_type.h"

#include <QPointF>
#include <QRect>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <list>
#include <vector>

// A COLORREF: 0x00BBGGRR, as stored in document files.
using ColorRef = uint32_t;

inline constexpr ColorRef MakeColorRef(int red, int green, int blue) {
    return static_cast<ColorRef>(red) | static_cast<ColorRef>(green) << 8 |
           static_cast<ColorRef>(blue) << 16;
}

// auxX holds this value while the auxiliary point is not set.
inline constexpr double AuxNotSet = -2147483648.0;
// An Area whose polygon has no centroid stores this in its auxiliary point.
inline constexpr double NoCentroid = 1.7e308;

// Text capacities, terminator included, as the document file stores them.
inline constexpr int LabelCapacity = 64;
inline constexpr int InfoTextCapacity = 64;
inline constexpr int UnitCapacity = 18;

struct MeasureObject {
    ToolType toolType = 0;
    QUuid guid;
    QString label;    // at most LabelCapacity - 1 characters
    QString infoText; // Barcode: the decoded text
    QString unit;     // unit abbreviation of the length measures
    MeasureValues measures = AllMissing();
    double radiusMin = 0; // Center only, calibrated units
    double radiusMax = 0;
    double centerSeX = 0; // Center only, pixels
    double centerSeY = 0;
    ColorRef color = 0;
    int32_t pointsToFinish = 0;
    std::vector<QPointF> points;
    double auxX = AuxNotSet;
    double auxY = 0;
    bool centerFound = false;
    bool infoBoxVisible = false;
    QString infoBoxText; // null while the object has none
    double infoAnchorX = 0;
    double infoAnchorY = 0;
    QRect infoTextSize; // left = top = 0; right, bottom = text extent plus margins
    QRect infoBoxRect;  // last on-screen rectangle, client coordinates
    bool selected = false;
    bool marked = false;  // scratch flag inside one operation
    bool deleted = false; // deleted by a running script, unlinked when it ends
    int32_t keepInfoText = 0;

    int32_t pointCount() const { return static_cast<int32_t>(points.size()); }
    bool hasAuxPoint() const { return auxX != AuxNotSet; }
    double measure(MeasureColumn c) const { return measures[SlotOf(c)]; }
};

// The document's objects, newest first. A std::list keeps every object at a
// stable address while others are inserted and removed around it.
using ObjectList = std::list<MeasureObject>;
