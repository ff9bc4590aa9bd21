/*
 * Builds the status-bar readout texts for parts 3 to 6. The local Parts class holds the
 * calibration's scale and unit and writes captioned numbers into a Readouts array. DrawingReadouts
 * chooses the texts by tool type, and ObjectReadouts replays a finished object through it with its
 * last point as the pointer. SelectionStatusTexts asks ObjectReadouts only when exactly one object
 * is selected.
 */
#include "measure/tool_readouts.h"

#include "measure/geometry.h"
#include "measure/status_texts.h"
#include "model/document.h"
#include "utilkit/utilkit.h"

#include <cmath>
#include <optional>
#include <vector>

namespace {

const QString Pixels = QStringLiteral(" px");
const QString Degrees = QStringLiteral("°");

QString Number(double value, int decimals) {
    // The zeroed buffer keeps the text terminated for fromUtf16, which, given no size, reads up to
    // the first zero unit.
    char16_t text[64] = {};
    DoubleToStr(text, 64, value, decimals);
    return QString::fromUtf16(text);
}

// "%s %.3f%s": caption, value, unit.
QString LengthText(const char* caption, double value, const QString& unit) {
    return QString::fromLatin1(caption) + u' ' + Number(value, 3) + unit;
}

class Parts {
public:
    // A zero or negative scale falls back to 1, so lengths show their pixel values rather than
    // dividing by zero.
    explicit Parts(const Calibration& calibration)
        : pixelsPerUnit_(calibration.pixelsPerUnit > 0 ? calibration.pixelsPerUnit : 1.0),
          unit_(calibration.unitAbbreviation) {}

    // A calibrated length from image pixels.
    void length(int part, const char* caption, double pixels) {
        set(part, LengthText(caption, pixels / pixelsPerUnit_, unit_));
    }
    // A value already in calibrated units.
    void calibrated(int part, const char* caption, double value) {
        // MissingValue leaves the part empty, which clears it in the status bar.
        if (value != MissingValue)
            set(part, LengthText(caption, value, unit_));
    }
    void pixels(int part, const char* caption, double value) {
        set(part, LengthText(caption, value, Pixels));
    }
    // Parts 5 and 6: "Angle: %.2f°" and "Angle': %.2f°" (the angle - 90).
    void angles(double degrees) {
        set(5, QStringLiteral("Angle: ") + Number(degrees, 2) + Degrees);
        set(6, QStringLiteral("Angle': ") + Number(degrees - 90, 2) + Degrees);
    }
    void clear(int part) { set(part, QString()); }

    Readouts result() const { return readouts_; }

private:
    void set(int part, const QString& text) {
        // part is a status-bar number from 3 to 6; part 3 lands in parts[0].
        readouts_.parts[static_cast<size_t>(part - Readouts::FirstPart)] = text;
    }

    double pixelsPerUnit_;
    QString unit_;
    Readouts readouts_;
};

// The foot of the perpendicular from p onto the line through a and b; a
// when a = b.
QPointF Foot(QPointF a, QPointF b, QPointF p) {
    const QPointF d = b - a;
    const double squared = QPointF::dotProduct(d, d);
    if (squared == 0)
        return a;
    // Not clamped to the segment: a = (0,0), b = (10,0), p = (4,3) gives 40 / 100 = 0.4 and the
    // foot (4,0), while p = (15,3) gives (15,0).
    return a + d * (QPointF::dotProduct(p - a, d) / squared);
}

// Sum of the distances between consecutive points; 0 for fewer than two points.
double PathLength(std::span<const QPointF> points) {
    double length = 0;
    for (size_t i = 1; i < points.size(); ++i)
        length += Distance(points[i - 1], points[i]);
    return length;
}

} // namespace

Readouts DrawingReadouts(ToolType tool, std::span<const QPointF> points, QPointF anchor,
                         QPointF pointer, const Calibration& calibration) {
    Parts parts(calibration);
    const double band = Distance(anchor, pointer);
    const double direction = LineAngle(anchor, pointer);
    switch (tool) {
    case tool::Unit:
        parts.pixels(3, "Length:", band);
        parts.length(4, "Length:", band);
        parts.pixels(5, "dx:", pointer.x() - anchor.x());
        parts.pixels(6, "dy:", pointer.y() - anchor.y());
        break;
    case tool::Perpendicular:
    case tool::Ellipse:
        // Before the second point there is no base line, so these types show the plain band length
        // and angle of the case below.
        if (points.size() == 2) {
            const QPointF foot = Foot(points[0], points[1], pointer);
            parts.length(3, "Distance:", Distance(foot, pointer));
            parts.angles(LineAngle(foot, pointer));
            break;
        }
        [[fallthrough]];
    case tool::Length:
    case tool::Angle:
    case tool::Center:
    case tool::StraightenLine:
        parts.length(3, "Length:", band);
        // With two points or more, the angle is taken at P1 between P0 and the pointer, as an
        // Angle's second arm is placed.
        parts.angles(points.size() >= 2 ? VertexAngle(points[0], points[1], pointer) : direction);
        break;
    case tool::Middle:
        parts.length(3, "Length:", band);
        parts.length(4, "Length/2:", band / 2);
        parts.angles(direction);
        break;
    case tool::Path:
    case tool::Area:
        parts.length(3, "Length:", band);
        // Points (0,0) and (3,4) with the pointer at (3,10) give 5 + 6 = 11 pixels, which are then
        // divided by pixelsPerUnit.
        parts.length(4, "Total length:", PathLength(points) + band);
        parts.angles(direction);
        break;
    case tool::Circle:
        parts.length(3, "Radius:", band);
        parts.angles(direction);
        break;
    case tool::Rectangle:
    case tool::Barcode:
    case tool::CropRectangle:
        // Anchor (10,20), pointer (40,60) and 10 pixels per unit give 30 / 10 and 40 / 10, so
        // Width 3.000 and Height 4.000.
        parts.length(3, "Width:", std::abs(pointer.x() - anchor.x()));
        parts.length(4, "Height:", std::abs(pointer.y() - anchor.y()));
        parts.angles(direction);
        break;
    case tool::Arc:
        parts.length(3, "Length:", band);
        parts.angles(direction);
        break;
    default:
        break;
    }
    return parts.result();
}

Readouts ObjectReadouts(const MeasureObject& object, const Calibration& calibration) {
    const std::vector<QPointF>& p = object.points;
    const size_t count = p.size();
    // Empty readouts clear parts 3 to 6.
    if (count < 2 || object.deleted)
        return {};
    const ToolType type = object.toolType;
    switch (type) {
    case tool::Marker1:
    case tool::Marker2:
        return {};
    case tool::Rectangle:
    case tool::Barcode:
    case tool::CropRectangle: {
        // Corners P0 and P2 are opposite; one still being drawn has two.
        const QPointF opposite = count >= 3 ? p[2] : p[1];
        return DrawingReadouts(type, {}, p[0], opposite, calibration);
    }
    case tool::Arc: {
        Parts parts(calibration);
        // An Arc's readouts come from its stored measures, not from its points.
        parts.calibrated(3, "Radius:", object.measure(column::Radius));
        parts.calibrated(4, "Length:", object.measure(column::Length));
        return parts.result();
    }
    default:
        break;
    }
    // An Angle P0, P1, P2 becomes points {P0, P1}, anchor P1 and pointer P2, so it shows the arm
    // P1-P2 and VertexAngle(P0, P1, P2).
    const std::span<const QPointF> before(p.data(), count - 1);
    Readouts readouts = DrawingReadouts(type, before, p[count - 2], p[count - 1], calibration);
    if (type == tool::Area) {
        Parts parts(calibration);
        parts.calibrated(4, "Perimeter:", object.measure(column::Perimeter));
        // parts[1] is status part 4. The stored perimeter replaces the total length there, and a
        // MissingValue perimeter leaves the part empty.
        readouts.parts[1] = parts.result().part(4);
    }
    return readouts;
}

SelectionStatus SelectionStatusTexts(const Document& document) {
    SelectionStatus status;
    int selected = 0;
    const MeasureObject* only = nullptr;
    for (const MeasureObject& object : document.objects) {
        // Deleted objects stay in the list and are skipped. only ends on the last selected object
        // and is read only when that object is the sole one.
        if (object.selected && !object.deleted) {
            ++selected;
            only = &object;
        }
    }
    status.count = SelectionCountText(selected);
    status.totalArea = TotalAreaText(document);
    if (selected == 1)
        status.readouts = ObjectReadouts(*only, document.calibration);
    return status;
}
