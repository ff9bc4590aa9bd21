// The user's unit: conversions from image pixels to calibrated values, the
// unit list, the unit line and its dialog, the reset, and the user origin.
//
// The document's calibration says how many image pixels make one unit; its
// origin is where calibrated coordinates are zero, with Y growing upwards.
// Units are labels only: changing the unit never converts a value.
#pragma once

#include "model/measure_object.h"

#include <QPointF>
#include <QString>

#include <functional>
#include <optional>
#include <span>

// Pixel-to-unit conversions for one calibration and origin.
struct CalibratedUnits {
    double pixelsPerUnit = 1.0; // > 0
    QPointF origin;             // image pixels

    double x(double imageX) const { return (imageX - origin.x()) / pixelsPerUnit; }
    double y(double imageY) const { return (origin.y() - imageY) / pixelsPerUnit; }
    double length(double pixels) const { return pixels / pixelsPerUnit; }
    double area(double squarePixels) const { return squarePixels / pixelsPerUnit / pixelsPerUnit; }
};

// The document's calibration and origin.
CalibratedUnits DocumentUnits();

double ToCalibratedX(double x);      // (x - origin.x) / pixelsPerUnit
double ToCalibratedY(double y);      // (origin.y - y) / pixelsPerUnit
double ToCalibratedLength(double l); // l / pixelsPerUnit
double ToCalibratedArea(double a);   // a / pixelsPerUnit^2

// One entry of the unit list the Unit dialog offers, in id order.
struct UnitListEntry {
    int id = 0; // string id, 5009-5025
    QString name;
};
std::span<const UnitListEntry> UnitList();

// Index in UnitList of the first entry whose name begins with `name`, case
// ignored; -1 when none does (or `name` is empty).
int UnitListIndex(const QString& name);

// " " + the text between the first "(" and the next ")" of the name (to the
// end when there is no ")"), at most 6 characters; empty when there is no
// "(". "millimeter (mm)" gives " mm".
QString AbbreviationFromUnitName(const QString& unitName);

// Puts the calibration fields (not the origin) back to the default
// calibration of the settings when it is on, otherwise to 1 pixel per unit
// named "pixels" with the abbreviation " px". A default whose pixels per unit
// is not a positive number counts as off. Nothing is recomputed.
void ResetCalibration();

// The command Reset Calibration (1313): ResetCalibration, then every unit
// line becomes a Length object and every object is recomputed, with the
// statistics.
void ResetCalibrationCommand();

// What the Unit dialog starts from.
struct UnitDialogRequest {
    double startValue = 1.0;
    QString startUnitName;
    double pixelLength = 0; // the unit line's length in image pixels
};

// What the user chose in the Unit dialog (OK).
struct UnitDialogChoice {
    double value = 1.0; // > 0
    QString unitName;
    bool useAsDefault = false; // "Use this as the default calibration"
};

// Whether a unit line of `pixelLength` pixels (positive and finite, as a
// unit line's is) can be declared `value` units long: pixels per unit =
// pixelLength / value must be a positive finite number. A tiny value makes it
// overflow to infinity (TooSmall), a huge one underflow to 0 (TooLarge).
enum class UnitValueCheck { Usable, NotPositive, TooSmall, TooLarge };
UnitValueCheck CheckUnitValue(double pixelLength, double value);

// Shows the Unit dialog; empty on Cancel. Set by the GUI; while no hook is
// set every request counts as cancelled.
using UnitDialogHook = std::function<std::optional<UnitDialogChoice>(const UnitDialogRequest&)>;
void SetUnitDialogHook(UnitDialogHook hook);

// Sets the calibration from a unit line: asks the dialog for the line's
// length in units (starting, when editing, from the current calibration,
// otherwise from the value and unit name chosen last), then sets pixels per
// unit = the line's pixel length / value, the unit name and abbreviation,
// optionally the default calibration, and recomputes every object with the
// statistics, every other unit line becoming a Length object. Returns false
// and changes nothing on Cancel, without a dialog hook, for a line without
// two different points, or for a value CheckUnitValue refuses (the dialog
// refuses those itself, so only a hook that skips the check gets here).
bool SetUnitFromLine(MeasureObject& line, bool editing);

// One axis of the origin that gives an image point the calibrated
// coordinates (X, Y): origin x = x - pixelsPerUnit X, origin y = y +
// pixelsPerUnit Y. Empty when the coordinate is not finite or the origin
// would overflow (a coordinate too far from 0 for the calibration).
std::optional<double> OriginXPuttingPointAt(double x, double pixelsPerUnit, double X);
std::optional<double> OriginYPuttingPointAt(double y, double pixelsPerUnit, double Y);

// Set Point Coordinates: moves the origin so that the image point gets the
// calibrated coordinates (X, Y), then recomputes every object with the
// statistics. Coordinates the origin functions above refuse change nothing
// (false).
bool SetOriginFromPoint(QPointF imagePoint, double X, double Y);

// What the Set Coordinates dialog starts from, and what it needs to refuse
// coordinates whose origin would overflow.
struct PointCoordinatesRequest {
    QPointF start;      // the point's current calibrated coordinates
    QPointF imagePoint; // the point, image pixels
    double pixelsPerUnit = 1.0;
};

// Shows the Set Coordinates dialog; the X and Y the user typed, or empty on
// Cancel. Set by the GUI; while no hook is set every request counts as
// cancelled.
using PointCoordinatesDialogHook =
    std::function<std::optional<QPointF>(const PointCoordinatesRequest&)>;
void SetPointCoordinatesDialogHook(PointCoordinatesDialogHook hook);

// The command Set Point Coordinates (1315) at an image point: asks the dialog
// for the point's new calibrated coordinates, then moves the origin there
// (SetOriginFromPoint). False, changing nothing, on Cancel or without a hook.
bool SetPointCoordinatesCommand(QPointF imagePoint);

// While an end of a unit line is dragged: pixels per unit = the line's new
// pixel length / unit value, keeping the unit; every object is recomputed
// without the statistics. A line whose ends meet leaves the calibration as
// it was (false): pixels per unit must stay above 0.
bool RecalibrateFromDraggedUnitLine(MeasureObject& line);
