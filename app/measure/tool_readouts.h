// The live readouts of the status bar: parts 3 to 6 while an object is
// drawn and for the one selected object, and the selection texts of parts 1
// and 2 (measure/status_texts.h has those and the cursor position of part 0).
//
// Each text is a caption, a number with the user's decimal separator and a
// unit: "Length: 12.500 mm" ("%s %.3f%s" with the unit abbreviation, whose
// leading blank is part of it), "Angle: 30.00°" and "Angle': -60.00°" (the
// angle minus 90). Lengths are calibrated unless marked " px".
#pragma once

#include "model/calibration.h"
#include "model/measure_object.h"

#include <QPointF>
#include <QString>

#include <array>
#include <span>

struct Document;

// Status-bar parts 3 to 6; an empty text clears its part.
struct Readouts {
    static constexpr int FirstPart = 3;
    std::array<QString, 4> parts;

    // statusPart: 3 to 6.
    const QString& part(int statusPart) const {
        return parts[static_cast<size_t>(statusPart - FirstPart)];
    }
    bool operator==(const Readouts&) const = default;
};

// While an object of `tool` is drawn: `points` are its points so far, the
// band runs from `anchor` (the last point) to `pointer`, all in image pixels.
// - Unit: part 3 "Length:" in pixels (" px"), part 4 "Length:" calibrated,
//   parts 5 and 6 "dx:" and "dy:" from the anchor to the pointer in pixels
//   (y grows downwards, as on screen);
// - Length, Angle, Perpendicular line, Center, Ellipse, straighten line:
//   part 3 "Length:" of the band; with two points or more, parts 5 and 6 the
//   angle at the second point (VertexAngle(P0, P1, pointer)); a Perpendicular
//   line or Ellipse with two points shows "Distance:" from the pointer's foot
//   Q on the line P0-P1 to the pointer and the angle of Q-pointer instead;
// - Middle: "Length:" and "Length/2:";
// - Path, Area: "Length:" of the band and "Total length:" of the points so
//   far and the band;
// - Circle: "Radius:"; Rectangle, Barcode, crop rectangle: "Width:" and
//   "Height:"; Arc: "Length:" of the band.
// Where no angle is named, parts 5 and 6 show the band's direction
// (LineAngle(anchor, pointer)). Markers and other tools show nothing.
Readouts DrawingReadouts(ToolType tool, std::span<const QPointF> points, QPointF anchor,
                         QPointF pointer, const Calibration& calibration);

// The same parts for a finished object, read as if its last point were
// being placed (a Rectangle's opposite corner, a Circle's center): a Length
// shows its length and direction, an Angle its second arm and its angle, a
// Path its last segment and total length, a Perpendicular line the distance
// from its foot. An Area shows "Perimeter:" in part 4 instead of the total
// length and an Arc "Radius:" and "Length:" (its arc length). Markers show
// nothing.
Readouts ObjectReadouts(const MeasureObject& object, const Calibration& calibration);

// What the status bar shows for the document's selection.
struct SelectionStatus {
    QString count;     // part 1: "1 object selected", "%i objects selected" or empty
    QString totalArea; // part 2: "Total area: %.3f (%.1f%%)" or empty
    Readouts readouts; // parts 3 to 6: the selected object's when there is exactly one
};
SelectionStatus SelectionStatusTexts(const Document& document);
