// The measures and the info-box text of one measurement object.
//
// What each tool type measures, with formulas, units, ranges and degenerate
// cases, is written down for users in docs/measures.md; the table of
// measure/tool_measures.h is the same in code, and a test keeps the two in
// step.
#pragma once

#include "measure/calibration_operations.h"
#include "model/calibration.h"
#include "model/measure_column.h"
#include "model/measure_object.h"
#include "model/settings.h"

#include <QChar>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <span>

// Decodes the barcode in a Barcode object's region of the display image;
// empty when nothing decodes. Set by the barcode reader; without one every
// region reads as nothing.
using BarcodeRegionReader = std::function<QString(const MeasureObject&)>;
void SetBarcodeRegionReader(BarcodeRegionReader reader);

// Everything a computation reads besides the object.
struct MeasureContext {
    CalibratedUnits units;
    double unitValue = 1.0;
    QString unitAbbreviation = QStringLiteral(" px");
    const QImage* displayImage = nullptr; // null: no pixels to sample
    IntensityCalibration intensityCalibration;
    InfoBoxContent infoBoxIncludes = InfoBoxContent::Measurements;
    QChar decimalSeparator = QLatin1Char('.');
    const BarcodeRegionReader* barcodeReader = nullptr;
};

// The document's calibration, origin and display image, the settings' info
// box content, the user's decimal separator and the installed barcode reader.
MeasureContext DocumentMeasureContext();

// Recomputes the object from the document (a deleted object is left alone):
// every measure (missing values 1e30, Custom 1 and 2 included), `unit`,
// `infoBoxText` (unless keepInfoText is 1), a Barcode's `infoText`, a
// Center's fitted center and radii, an Area's centroid; then the object's
// list row and the total area are refreshed. A crop rectangle only reports
// its size in whole pixels to the Crop dialog (cropRectangleSized).
void ComputeMeasures(MeasureObject& object);

// The computation itself, without notifications. It reads only the object
// and the context (and the display image the context points to), so objects
// of their own may be computed on several threads at once.
void ComputeMeasuresIn(MeasureObject& object, const MeasureContext& context);

// What ComputeMeasures does after the computation: sizes the info box and
// tells the observers the object's row and the total area changed. Main
// thread only.
void AnnounceMeasures(MeasureObject& object);

// A crop rectangle's width and height in whole pixels: the absolute
// differences of its first and third corners, truncated.
QSize CropRectangleSize(const MeasureObject& cropRectangle);

// The columns a tool type fills (when its points allow), in column order:
// MeasuresOfTool(type).filled.
std::span<const MeasureColumn> MeasuredColumns(ToolType type);

// The measurements-list header of a measure column; empty for reserved ids.
QString MeasureColumnHeader(MeasureColumn column);
