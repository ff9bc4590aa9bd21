/*
 * Computes each object's measure values and info-box text from its points and the current
 * calibration. ComputeMeasures builds a MeasureContext from the document and settings and passes
 * it to ComputeMeasuresIn. That function clears the slots, chooses the unit and runs
 * MeasureByType, which writes the tool's slots through a Measures helper and returns the raw text.
 * The text then goes through barcode decoding, the roundness clamp, the decimal separator, the
 * label setting and truncation. AnnounceMeasures then tells observers about the changed row and
 * total area. A crop rectangle gets no measures; only its size is announced.
 */
#include "measure/compute_measures.h"

#include "measure/center_fit.h"
#include "measure/ellipse_geometry.h"
#include "measure/geometry.h"
#include "measure/info_text.h"
#include "measure/intensity_sampling.h"
#include "measure/measure_texts.h"
#include "measure/object_drawing.h"
#include "measure/polygon_measures.h"
#include "measure/tool_measures.h"
#include "model/document.h"
#include "model/document_events.h"
#include "model/pixel_coordinates.h"
#include "utilkit/utilkit.h"

#include <array>
#include <cmath>
#include <numbers>

namespace {

// Empty until SetBarcodeRegionReader runs; DocumentMeasureContext passes a pointer to it only
// while it is set.
BarcodeRegionReader barcodeRegionReader;

constexpr int TextCapacity = 1024;                 // characters, terminator included
constexpr int ObjectUnitLength = UnitCapacity - 3; // at most 15 characters

using namespace column;


// The buffer of 64 UTF-16 units is filled by DoubleToStr, and fromUtf16 without a size reads up to
// its terminating zero.
QString UtilkitNumberText(double value) {
    char16_t buffer[64];
    DoubleToStr(buffer, 64, value, -1);
    return QString::fromUtf16(buffer);
}

// Writes the values of one object into its measure slots.
class Measures {
public:
    // Holds references only, so the slots and the units must outlive it; MeasureByType creates it
    // over the object's slots and the context's units.
    Measures(MeasureValues& values, const CalibratedUnits& units)
        : values_(values), units_(units) {}

    // Columns are mapped to storage slots through SlotOf, so callers work with columns only.
    void set(MeasureColumn column, double value) { values_[SlotOf(column)] = value; }
    double get(MeasureColumn column) const { return values_[SlotOf(column)]; }

    // Y goes through units.y, which flips the image's downward y into an upward calibrated Y.
    void setPosition(QPointF imagePoint) {
        set(X, units_.x(imagePoint.x()));
        set(Y, units_.y(imagePoint.y()));
    }
    // Left, Right from the smallest and largest x; Top from the smallest y
    // (highest on screen), so Top >= Bottom.
    void setExtent(const PixelExtent& extent) {
        set(Left, units_.x(extent.minX));
        set(Right, units_.x(extent.maxX));
        set(Top, units_.y(extent.minY));
        set(Bottom, units_.y(extent.maxY));
    }
    // Taking min and max makes the order of the two ends irrelevant.
    void setExtent(QPointF a, QPointF b) {
        setExtent(PixelExtent{std::min(a.x(), b.x()), std::max(a.x(), b.x()),
                              std::min(a.y(), b.y()), std::max(a.y(), b.y())});
    }
    void setIntensities(const IntensityValues& sampled) {
        set(AvgIntensity, sampled.intensity);
        set(Red, sampled.red);
        set(Green, sampled.green);
        set(Blue, sampled.blue);
        set(Hue, sampled.hue);
    }

private:
    MeasureValues& values_;
    const CalibratedUnits& units_;
};

// The tool's table decides the kind of unit; a calibrated unit is the document's abbreviation cut
// to 15 characters.
QString UnitOf(ToolType type, const MeasureContext& context) {
    switch (MeasuresOfTool(type).unit) {
    case MeasureUnit::Pixels:
        return QStringLiteral("pixels");
    case MeasureUnit::None:
        return QString();
    case MeasureUnit::Calibrated:
        break;
    }
    return context.unitAbbreviation.left(ObjectUnitLength);
}

IntensityValues Sample(const MeasureObject& object, const MeasureContext& context) {
    // Without a display image every intensity slot gets the default IntensityValues.
    if (!context.displayImage)
        return IntensityValues{};
    return SampleIntensities(object, *context.displayImage, context.intensityCalibration);
}

// The type's measures and its text before the decimal separator and the
// label are applied. Returns the text.
QString MeasureByType(MeasureObject& o, const MeasureContext& context) {
    const CalibratedUnits& units = context.units;
    const std::vector<QPointF>& p = o.points;
    const size_t n = p.size();
    const QString& unit = o.unit;
    Measures m(o.measures, units);

    switch (o.toolType) {
    case tool::Unit: {
        // The unit line's pixel length as the calibration records it.
        const double length = context.unitValue * units.pixelsPerUnit;
        m.set(Length, length);
        // Abbreviations start with a space, so a size of 1 or less carries no unit text and only
        // the pixel length is shown.
        if (context.unitAbbreviation.size() > 1)
            return FormatInfoText(
                "Unit: %.1f px\n%s%s",
                {length, UtilkitNumberText(context.unitValue), context.unitAbbreviation});
        return FormatInfoText("Unit: %.1f px", {length});
    }
    case tool::Length: {
        // Like most cases below, an object with too few points (for example, one still being
        // drawn) gets empty text, and its slots stay missing.
        if (n < 2)
            return QString();
        const double length = units.length(Distance(p[0], p[1]));
        m.set(Length, length);
        m.setExtent(p[0], p[1]);
        return FormatInfoText("Length: %.3f%s", {length, unit});
    }
    case tool::Middle: {
        if (n < 2)
            return QString();
        const double length = units.length(Distance(p[0], p[1]));
        m.setPosition(Midpoint(p[0], p[1]));
        m.set(Length, length);
        m.setExtent(p[0], p[1]);
        // The second line shows half the length: the distance from either end to the midpoint.
        return FormatInfoText("Length: %.3f%s\nCenter: %.3f%s", {length, unit, length / 2, unit});
    }
    case tool::Angle: {
        if (n < 3)
            return QString();
        const double angle = VertexAngle(p[0], p[1], p[2]);
        m.set(Angle, angle);
        return FormatInfoText("Angle: %.2f°", {angle});
    }
    case tool::Perpendicular: {
        if (n < 3 || !o.hasAuxPoint())
            return QString();
        // The auxiliary point is the foot of the perpendicular; the measured segment runs from it
        // to the third point.
        const QPointF foot(o.auxX, o.auxY);
        const double angle = LineAngle(foot, p[2]);
        const double length = units.length(Distance(foot, p[2]));
        m.setPosition(Midpoint(foot, p[2]));
        m.set(Angle, angle);
        m.set(Length, length);
        return FormatInfoText("Angle: %.2f°\nLength: %.3f", {angle, length});
    }
    case tool::Path: {
        if (n < 1)
            return QString();
        double length = 0;
        // The extent starts at the first point, so a one-point path gets length 0 and an extent
        // collapsed onto that point.
        PixelExtent extent{p[0].x(), p[0].x(), p[0].y(), p[0].y()};
        for (size_t i = 0; i < n; ++i) {
            if (i > 0)
                length += units.length(Distance(p[i - 1], p[i]));
            extent.minX = std::min(extent.minX, p[i].x());
            extent.maxX = std::max(extent.maxX, p[i].x());
            extent.minY = std::min(extent.minY, p[i].y());
            extent.maxY = std::max(extent.maxY, p[i].y());
        }
        m.set(Length, length);
        m.setExtent(extent);
        return FormatInfoText("Length: %.3f%s", {length, unit});
    }
    case tool::Area: {
        if (n < 1)
            return QString();
        const PolygonResult polygon = PolygonMeasures(p, units.pixelsPerUnit);
        m.set(Perimeter, polygon.perimeter);
        m.set(Area, polygon.area);
        m.set(Length, polygon.length);
        m.set(Width, polygon.width);
        m.setExtent(polygon.extent);
        // Roundness is 4πA/P²; it is 1 for a circle, and a unit square gives 4π/16 ≈ 0.785. A zero
        // perimeter leaves it missing rather than dividing by 0.
        if (polygon.perimeter != 0)
            m.set(Roundness,
                  4 * std::numbers::pi * polygon.area / (polygon.perimeter * polygon.perimeter));
        if (polygon.centroid) {
            o.auxX = polygon.centroid->x();
            o.auxY = polygon.centroid->y();
            m.setPosition(*polygon.centroid);
        } else {
            // With no centroid the auxiliary point holds the NoCentroid marker, and X and Y stay
            // missing.
            o.auxX = NoCentroid;
            o.auxY = NoCentroid;
        }
        m.setIntensities(Sample(o, context));
        return FormatInfoText("Perimeter: %.3f%s\r\nArea: %.3f%s²",
                              {polygon.perimeter, unit, polygon.area, unit});
    }
    case tool::Center: {
        // The fit runs again on the current points, but only a path whose fit
        // succeeded when it was finished has a center (centerFound); the
        // others keep "Cannot locate center." and no values.
        FitCenter(o, units.pixelsPerUnit);
        if (!o.centerFound || !o.hasAuxPoint() || n < 1) {
            m.set(Radius, MissingValue);
            return QString::fromUtf8(measure_text::CannotLocateCenter);
        }
        const QPointF center(o.auxX, o.auxY);
        // The radius statistics are recomputed around the stored center in the current
        // calibration.
        SetRadiusStatistics(o, center, units.pixelsPerUnit);
        m.setPosition(center);
        return FormatInfoText("Radius: %.3f%s\n(%.3f to %.3f%s)",
                              {m.get(Radius), unit, o.radiusMin, o.radiusMax, unit});
    }
    case tool::Circle: {
        if (n < 2)
            return QString();
        const double r = units.length(Distance(p[0], p[1]));
        const double perimeter = 2 * std::numbers::pi * r;
        const double area = std::numbers::pi * r * r;
        // The center is p[1], and p[0] lies on the rim. Top adds r because Y grows upwards: r = 2
        // at (10, 5) gives Left 8, Right 12, Top 7, Bottom 3.
        m.setPosition(p[1]);
        const double x = m.get(X), y = m.get(Y);
        m.set(Radius, r);
        m.set(Perimeter, perimeter);
        m.set(Area, area);
        m.set(Left, x - r);
        m.set(Right, x + r);
        m.set(Top, y + r);
        m.set(Bottom, y - r);
        m.setIntensities(Sample(o, context));
        return FormatInfoText("Radius: %.3f%s\nDiameter:%.3f%s\nPerimeter: %.3f%s\nArea: %.3f%s²",
                              {r, unit, 2 * r, unit, perimeter, unit, area, unit});
    }
    case tool::Rectangle:
    case tool::Barcode: {
        if (n < 2)
            return QString();
        // Opposite corners: the first and third of the four; a rectangle
        // still being drawn has only its two entered corners.
        const QPointF first = p[0], opposite = n >= 3 ? p[2] : p[1];
        const double width = units.length(std::abs(opposite.x() - first.x()));
        const double height = units.length(std::abs(opposite.y() - first.y()));
        const double area = width * height;
        const double perimeter = 2 * (width + height);
        m.set(Width, width);
        m.set(Height, height);
        m.set(Area, area);
        m.set(Perimeter, perimeter);
        m.setExtent(first, opposite);
        // A barcode's text is replaced by the decoded text in ComputeMeasuresIn, so none is built
        // here, and it gets no intensities.
        if (o.toolType == tool::Barcode)
            return QString();
        m.setIntensities(Sample(o, context));
        return FormatInfoText(
            "Perimeter: %.3f%s\r\nArea: %.3f%s²\r\nWidth: %.3f%s\r\nHeight: %.3f%s",
            {perimeter, unit, area, unit, width, unit, height, unit});
    }
    case tool::Marker1:
    case tool::Marker2: {
        if (n < 1)
            return QString();
        m.setPosition(p[0]);
        m.setExtent(p[0], p[0]);
        return FormatInfoText("x: %.3f\ny: %.3f", {m.get(X), m.get(Y)});
    }
    case tool::Ellipse: {
        if (n < 3)
            return QString();
        const double length = units.length(Distance(p[0], p[1]));
        m.setPosition(Midpoint(p[0], p[1]));
        m.set(Angle, LineAngle(p[0], p[1]));
        m.set(Length, length);
        // When the axes cannot be found, Width, Area, Perimeter and Roundness stay missing and the
        // text reports the width as undefined.
        const auto axes = EllipseAxes(o);
        if (!axes)
            return FormatInfoText("Length: %.3f\nWidth: undefined", {length});
        // Width is twice b, and the area πab treats a and b as the semi-axes.
        const double a = units.length(axes->a), b = units.length(axes->b);
        const double perimeter = EllipsePerimeter(a, b);
        const double area = std::numbers::pi * a * b;
        m.set(Width, 2 * b);
        m.set(Area, area);
        m.set(Perimeter, perimeter);
        // EllipsePerimeter may return MissingValue, which must not enter the roundness formula.
        if (perimeter != 0 && perimeter != MissingValue)
            m.set(Roundness, 4 * std::numbers::pi * area / (perimeter * perimeter));
        m.setIntensities(Sample(o, context));
        return FormatInfoText("Length: %.3f\nWidth: %.3f", {length, 2 * b});
    }
    case tool::Arc: {
        if (n < 3)
            return QString();
        const auto circle = CircleThroughPoints(p[0], p[1], p[2]);
        // Three points on a line have no circle, so the object keeps empty text and only missing
        // slots.
        if (!circle)
            return QString();
        const double r = circle->radius;
        const double angle = ArcAngle(o, r);
        const double radius = units.length(r);
        // The angle is in degrees. Example: r = 10 at 180° gives length 10π ≈ 31.4 and height 10 -
        // 10·cos 90° = 10, the sagitta.
        const double length = units.length(r * std::numbers::pi * angle / 180);
        m.setPosition(circle->center);
        m.set(Radius, radius);
        m.set(Angle, angle);
        m.set(Length, length);
        m.set(Width, units.length(Distance(p[0], p[2])));
        m.set(Height, units.length(r - r * std::cos(angle / 2 * std::numbers::pi / 180)));
        return FormatInfoText("Radius: %.3f%s\nLength: %.3f%s", {radius, unit, length, unit});
    }
    default:
        return QString();
    }
}

} // namespace

void SetBarcodeRegionReader(BarcodeRegionReader reader) {
    barcodeRegionReader = std::move(reader);
}

MeasureContext DocumentMeasureContext() {
    const Document& document = TheDocument();
    MeasureContext context;
    context.units = CalibratedUnits{document.calibration.pixelsPerUnit, document.origin};
    context.unitValue = document.calibration.unitValue;
    context.unitAbbreviation = document.calibration.unitAbbreviation;
    context.displayImage = &document.displayImage;
    context.intensityCalibration = document.intensityCalibration;
    context.infoBoxIncludes = TheSettings().infoBoxIncludes;
    context.decimalSeparator = QChar(GetsDecimal());
    context.barcodeReader = barcodeRegionReader ? &barcodeRegionReader : nullptr;
    return context;
}

// Uses the same opposite-corner rule as Rectangle; each side is converted to whole pixels with
// TruncatedToInt.
QSize CropRectangleSize(const MeasureObject& cropRectangle) {
    const std::vector<QPointF>& p = cropRectangle.points;
    if (p.size() < 2)
        return QSize(0, 0);
    const QPointF opposite = p.size() >= 3 ? p[2] : p[1];
    return QSize(TruncatedToInt(std::abs(opposite.x() - p[0].x())),
                 TruncatedToInt(std::abs(opposite.y() - p[0].y())));
}

void ComputeMeasuresIn(MeasureObject& object, const MeasureContext& context) {
    // Clearing every slot first leaves the slots a tool does not fill missing. A crop rectangle
    // returns before its unit is set.
    object.measures = AllMissing();
    if (object.toolType == tool::CropRectangle)
        return;
    object.unit = UnitOf(object.toolType, context);

    const bool barcode = object.toolType == tool::Barcode;
    // A keep flag of 1 protects the texts for this one computation only, because it is reset to 0
    // at the end.
    const bool keepText = object.keepInfoText == 1;
    QString text = MeasureByType(object, context);
    QString decodedText;
    if (barcode && !keepText) {
        // When there is no reader, or it decodes nothing, the NothingDecoded message becomes the
        // text.
        if (context.barcodeReader && *context.barcodeReader)
            decodedText = (*context.barcodeReader)(object);
        if (decodedText.isEmpty())
            decodedText = QString::fromUtf8(measure_text::NothingDecoded);
        text = decodedText;
    }

    double& roundness = object.measures[slot::Roundness];
    // Any roundness present, from either the Area or the Ellipse case, is clamped into 0 to 1.
    if (roundness != MissingValue)
        roundness = std::clamp(roundness, 0.0, 1.0);

    // A decoded barcode text is not a number: it keeps its dots.
    if (!barcode)
        ApplyDecimalSeparator(text, context.decimalSeparator);

    switch (context.infoBoxIncludes) {
    case InfoBoxContent::LabelAndMeasurements:
        // The label is joined to the measurements with "\r\n"; LabelOnly drops the measurements
        // entirely.
        text = object.label + QStringLiteral("\r\n") + text;
        break;
    case InfoBoxContent::LabelOnly:
        text = object.label;
        break;
    case InfoBoxContent::Measurements:
        break;
    }

    if (!keepText) {
        object.infoBoxText = text.left(TextCapacity - 1);
        // left() on a null QString stays null, so it is replaced with an empty non-null string:
        // infoBoxText is never null afterwards.
        if (object.infoBoxText.isNull())
            object.infoBoxText = QString::fromUtf16(u"", 0);
        if (barcode)
            object.infoText = decodedText.left(InfoTextCapacity - 1);
    }
    object.keepInfoText = 0;
}

void ComputeMeasures(MeasureObject& object) {
    // Deleted objects are skipped entirely, and no observer is notified for them.
    if (object.deleted)
        return;
    if (object.toolType == tool::CropRectangle) {
        object.measures = AllMissing();
        const QSize size = CropRectangleSize(object);
        // Observers receive the crop rectangle's size in whole pixels instead of a row update.
        NotifyDocumentObservers(&DocumentObserver::cropRectangleSized, size.width(), size.height());
        return;
    }
    ComputeMeasuresIn(object, DocumentMeasureContext());
    AnnounceMeasures(object);
}

void AnnounceMeasures(MeasureObject& object) {
    // The info box is sized before observers hear about the row, and a total-area change follows
    // every single object.
    InfoBoxSize(object);
    NotifyDocumentObservers(&DocumentObserver::objectRowChanged, object);
    NotifyDocumentObservers(&DocumentObserver::totalAreaChanged);
}

std::span<const MeasureColumn> MeasuredColumns(ToolType type) {
    return MeasuresOfTool(type).filled;
}

QString MeasureColumnHeader(MeasureColumn column) {
    // Any column without a case, those listed here included, gets no header beyond what is
    // returned below; an unknown column gets an empty string.
    switch (column) {
    case column::First:
        return QStringLiteral("Measurement");
    case Area:
        return QStringLiteral("Area");
    case Perimeter:
        return QStringLiteral("Perimeter");
    case AvgIntensity:
        return QStringLiteral("Avg. Intensity");
    case Red:
        return QStringLiteral("Red - Avg. Intensity");
    case Green:
        return QStringLiteral("Green - Avg. Intensity");
    case Blue:
        return QStringLiteral("Blue - Avg. Intensity");
    case Length:
        return QStringLiteral("Length");
    case Width:
        return QStringLiteral("Width");
    case Height:
        return QStringLiteral("Height");
    case Hue:
        return QStringLiteral("Hue");
    case Angle:
        return QStringLiteral("Angle");
    case Roundness:
        return QStringLiteral("Roundness");
    case Left:
        return QStringLiteral("Left");
    case Right:
        return QStringLiteral("Right");
    case Radius:
        return QStringLiteral("Radius");
    case Top:
        return QStringLiteral("Top");
    case Bottom:
        return QStringLiteral("Bottom");
    case X:
        return QStringLiteral("X");
    case Y:
        return QStringLiteral("Y");
    case Custom1:
        return QStringLiteral("Custom 1");
    case Custom2:
        return QStringLiteral("Custom 2");
    case 6033:
        return QStringLiteral("Unit");
    case 6034:
        return QStringLiteral("Info");
    default:
        return QString();
    }
}
