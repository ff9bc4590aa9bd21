/*
 * Keeps the document's calibration (pixels per unit, unit value, name and abbreviation) and its
 * origin, and converts image pixels into calibrated values through a CalibratedUnits built from
 * the document on each call. The Unit and Set Coordinates dialogs are reached only through two
 * hooks the GUI installs; while a hook is empty, its command returns false and changes nothing.
 * Each command that changes the calibration or the origin ends with RecomputeAll, so every object
 * shows the new values. The settings remember the last unit chosen and, when asked, a default
 * calibration that ResetCalibration restores.
 */
#include "measure/calibration_operations.h"

#include "measure/geometry.h"
#include "measure/object_operations.h"
#include "model/document.h"
#include "model/settings.h"

#include <array>
#include <cmath>
#include <limits>

namespace {

// Both hooks stay empty until their setter runs; an empty std::function tests false, which the
// commands check before anything else.
UnitDialogHook unitDialogHook;
PointCoordinatesDialogHook pointCoordinatesDialogHook;

// Upper bounds on the characters kept: every unit name and abbreviation stored below is first cut
// with left() to these lengths.
constexpr int UnitNameLength = UnitNameCapacity - 1;                 // 31
constexpr int UnitAbbreviationLength = UnitAbbreviationCapacity - 1; // 6

// Built once, on the first call. The order matters, because UnitListIndex returns the first prefix
// match: "mi" matches "micrometer (µm)" at index 7 before "mile (mi)" at index 15, and "m" matches
// "meter (m)" at index 4.
const std::array<UnitListEntry, 17>& Units() {
    static const std::array<UnitListEntry, 17> units = {{
        {5009, QStringLiteral("units (u)")},
        {5010, QStringLiteral("kilometer (km)")},
        {5011, QStringLiteral("hectometer (hm)")},
        {5012, QStringLiteral("decameter (dam)")},
        {5013, QStringLiteral("meter (m)")},
        {5014, QStringLiteral("centimeter (cm)")},
        {5015, QStringLiteral("millimeter (mm)")},
        {5016, QStringLiteral("micrometer (µm)")},
        {5017, QStringLiteral("nanometer (nm)")},
        {5018, QStringLiteral("picometer (pm)")},
        {5019, QStringLiteral("femtometer (fm)")},
        {5020, QStringLiteral("attometer (am)")},
        {5021, QStringLiteral("inch (in)")},
        {5022, QStringLiteral("foot (ft)")},
        {5023, QStringLiteral("yard (yd)")},
        {5024, QStringLiteral("mile (mi)")},
        {5025, QStringLiteral("degrees (°)")},
    }};
    return units;
}

// std::isfinite rejects NaN and both infinities, so only a finite value above 0 passes.
bool PositiveNumber(double value) {
    return std::isfinite(value) && value > 0;
}

// A line with fewer than two points has length 0, which PositiveNumber rejects, so the callers
// fail instead of dividing by it.
double UnitLinePixelLength(const MeasureObject& line) {
    if (line.points.size() < 2)
        return 0;
    return Distance(line.points[0], line.points[1]);
}

} // namespace

// Read from the document on every call, so each conversion uses the calibration and origin as they
// are at that moment.
CalibratedUnits DocumentUnits() {
    const Document& document = TheDocument();
    return CalibratedUnits{document.calibration.pixelsPerUnit, document.origin};
}

double ToCalibratedX(double x) {
    return DocumentUnits().x(x);
}

double ToCalibratedY(double y) {
    return DocumentUnits().y(y);
}

double ToCalibratedLength(double l) {
    return DocumentUnits().length(l);
}

double ToCalibratedArea(double a) {
    return DocumentUnits().area(a);
}

std::span<const UnitListEntry> UnitList() {
    return Units();
}

int UnitListIndex(const QString& name) {
    // Every string starts with an empty string, so without this check an empty name would match
    // entry 0.
    if (name.isEmpty())
        return -1;
    const auto& units = Units();
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i].name.startsWith(name, Qt::CaseInsensitive))
            return static_cast<int>(i);
    }
    return -1;
}

// For "millimeter (mm)" the "(" is at 11 and the ")" at 14, so inner is "mm" and the result is "
// mm". The leading space counts toward the limit of 6, so at most 5 characters of the inner text
// remain.
QString AbbreviationFromUnitName(const QString& unitName) {
    const qsizetype open = unitName.indexOf(QLatin1Char('('));
    if (open < 0)
        return QString();
    const qsizetype close = unitName.indexOf(QLatin1Char(')'), open + 1);
    const QString inner =
        close < 0 ? unitName.mid(open + 1) : unitName.mid(open + 1, close - open - 1);
    return (QLatin1Char(' ') + inner).left(UnitAbbreviationLength);
}

void ResetCalibration() {
    const Settings& settings = TheSettings();
    Calibration& calibration = TheDocument().calibration;
    // The default is used only when it is switched on and its pixels per unit is positive and
    // finite. The unit value is set to the same number as pixels per unit.
    if (settings.defaultCalibrationOn && PositiveNumber(settings.defaultPixelsPerUnit)) {
        calibration.unitValue = settings.defaultPixelsPerUnit;
        calibration.pixelsPerUnit = settings.defaultPixelsPerUnit;
        calibration.unitAbbreviation =
            settings.defaultUnitAbbreviation.left(UnitAbbreviationLength);
        calibration.unitName = settings.defaultUnitName.left(UnitNameLength);
    } else {
        calibration = Calibration{};
    }
}

void ResetCalibrationCommand() {
    ResetCalibration();
    // Passing no line means no unit line is kept as one.
    RecomputeAll(true, UnitLineRule::OnlyOneUnitLine, nullptr);
}

UnitValueCheck CheckUnitValue(double pixelLength, double value) {
    // Example: 100 px / 1e-307 is 1e309, which overflows to infinity and gives TooSmall. An
    // infinite value gives 100 / inf = 0, which gives TooLarge.
    if (!(value > 0))
        return UnitValueCheck::NotPositive; // NaN too
    const double pixelsPerUnit = pixelLength / value;
    if (pixelsPerUnit == std::numeric_limits<double>::infinity())
        return UnitValueCheck::TooSmall;
    if (!PositiveNumber(pixelsPerUnit))
        return UnitValueCheck::TooLarge; // an infinite value too
    return UnitValueCheck::Usable;
}

void SetUnitDialogHook(UnitDialogHook hook) {
    unitDialogHook = std::move(hook);
}

bool SetUnitFromLine(MeasureObject& line, bool editing) {
    Document& document = TheDocument();
    Settings& settings = TheSettings();
    const double pixelLength = UnitLinePixelLength(line);
    // Both checks run before the calibration is touched, so a failure here leaves everything as it
    // was.
    if (!PositiveNumber(pixelLength) || !unitDialogHook)
        return false;

    UnitDialogRequest request;
    request.pixelLength = pixelLength;
    request.startValue = editing ? document.calibration.unitValue : settings.lastUnitValue;
    request.startUnitName = editing ? document.calibration.unitName : settings.lastUnitName;

    // Pixels per unit is 1 while the dialog is open; Cancel restores it.
    const double savedPixelsPerUnit = document.calibration.pixelsPerUnit;
    document.calibration.pixelsPerUnit = 1.0;
    // The hook runs synchronously, and the saved value is restored before the choice is inspected,
    // so every path leaves the calibration as it was until the checks pass.
    const std::optional<UnitDialogChoice> choice = unitDialogHook(request);
    document.calibration.pixelsPerUnit = savedPixelsPerUnit;
    if (!choice || CheckUnitValue(pixelLength, choice->value) != UnitValueCheck::Usable)
        return false;

    const QString unitName = choice->unitName.left(UnitNameLength);
    // The abbreviation comes from the already truncated name, so a "(" cut off by the 31-character
    // limit yields an empty abbreviation.
    const QString abbreviation = AbbreviationFromUnitName(unitName);
    // Stored whether or not the line was being edited, so the next new unit line's dialog starts
    // from this choice.
    settings.lastUnitValue = choice->value;
    settings.lastUnitName = unitName;
    settings.lastUnitAbbreviation = abbreviation;

    Calibration& calibration = document.calibration;
    calibration.unitName = unitName;
    calibration.unitAbbreviation = abbreviation;
    calibration.unitValue = choice->value;
    // Example: a 250 px line declared 5 units long gives 50 pixels per unit.
    calibration.pixelsPerUnit = pixelLength / choice->value;
    if (choice->useAsDefault) {
        settings.defaultCalibrationOn = true;
        settings.defaultPixelsPerUnit = calibration.pixelsPerUnit;
        settings.defaultUnitName = unitName;
        settings.defaultUnitAbbreviation = abbreviation;
    }
    // Passing the line keeps this line as the unit line while every other unit line becomes a
    // Length object.
    RecomputeAll(true, UnitLineRule::OnlyOneUnitLine, &line);
    return true;
}

std::optional<double> OriginXPuttingPointAt(double x, double pixelsPerUnit, double X) {
    if (!std::isfinite(X))
        return std::nullopt;
    // Example: x = 300, 50 px per unit, X = 2 gives origin 200, and (300 - 200) / 50 = 2. The Y
    // version adds instead because Y grows upwards: y = 100, Y = 1 gives 150, and (150 - 100) / 50
    // = 1.
    const double origin = x - pixelsPerUnit * X;
    return std::isfinite(origin) ? std::optional(origin) : std::nullopt;
}

std::optional<double> OriginYPuttingPointAt(double y, double pixelsPerUnit, double Y) {
    if (!std::isfinite(Y))
        return std::nullopt;
    const double origin = y + pixelsPerUnit * Y;
    return std::isfinite(origin) ? std::optional(origin) : std::nullopt;
}

bool SetOriginFromPoint(QPointF imagePoint, double X, double Y) {
    Document& document = TheDocument();
    const double pixelsPerUnit = document.calibration.pixelsPerUnit;
    const std::optional<double> originX = OriginXPuttingPointAt(imagePoint.x(), pixelsPerUnit, X);
    const std::optional<double> originY = OriginYPuttingPointAt(imagePoint.y(), pixelsPerUnit, Y);
    // Both axes are computed before either is stored, so a refused coordinate leaves the whole
    // origin unchanged.
    if (!originX || !originY)
        return false;
    document.origin = QPointF(*originX, *originY);
    document.modified = true;
    // RecomputeAll repaints the whole view, which redraws the grid anchored
    // at the origin.
    RecomputeAll(true);
    return true;
}

void SetPointCoordinatesDialogHook(PointCoordinatesDialogHook hook) {
    pointCoordinatesDialogHook = std::move(hook);
}

bool SetPointCoordinatesCommand(QPointF imagePoint) {
    if (!pointCoordinatesDialogHook)
        return false;
    const CalibratedUnits units = DocumentUnits();
    // The dialog opens on the point's current calibrated coordinates and receives the pixels per
    // unit it needs to refuse values that would overflow.
    const std::optional<QPointF> typed = pointCoordinatesDialogHook(
        PointCoordinatesRequest{QPointF(units.x(imagePoint.x()), units.y(imagePoint.y())),
                                imagePoint, units.pixelsPerUnit});
    if (!typed)
        return false;
    return SetOriginFromPoint(imagePoint, typed->x(), typed->y());
}

bool RecalibrateFromDraggedUnitLine(MeasureObject& line) {
    Calibration& calibration = TheDocument().calibration;
    // The unit value is kept and only pixels per unit changes. Ends that meet give 0, which is
    // rejected. Example: a line dragged to 300 px with unit value 5 gives 60 pixels per unit.
    const double pixelsPerUnit = UnitLinePixelLength(line) / calibration.unitValue;
    if (!PositiveNumber(pixelsPerUnit))
        return false;
    calibration.pixelsPerUnit = pixelsPerUnit;
    // The false flag skips the statistics during the drag.
    RecomputeAll(false, UnitLineRule::OnlyOneUnitLine, &line);
    return true;
}
