// What the Options dialog collects and how OK stores it, without the dialog:
// the checks run in the dialog's order and the first one that fails names the
// field to alert at. Settings stored before a failing check keep their new
// values, as the dialog has always done.
#pragma once

#include "model/settings.h"

#include <QString>

#include <optional>

struct OptionsChoices {
    bool defaultCalibrationOn = false;
    QString defaultCalibrationValue; // as typed, with the locale's decimal separator
    QString defaultUnitName;         // empty: no unit chosen
    bool showInfoBoxAfterFinalizing = false;
    InfoBoxContent infoBoxIncludes = InfoBoxContent::Measurements;
    bool showCircleQuadrants = false;
    bool showAreaCentroid = true;
    bool defaultZoomOn = false;
    QString defaultZoomPercent; // as typed
    bool invertAfterScanning = false;
    bool checkNewImagesForBarcodes = false;
    bool barcodeAsFileName = false;
    QString barcodeDocumentFolder;
    bool doNotAskToSaveUnnamedLists = false;
    bool checkForUpdates = true;
};

// The dialog's fields as the settings fill them on opening.
OptionsChoices OptionsChoicesFromSettings(const Settings& settings);

enum class OptionsField { DefaultCalibrationValue, DefaultUnit, DefaultZoomPercent };

struct OptionsAlert {
    OptionsField field;
    QString text;
};

inline constexpr char EnterNumberText[] = "Enter a number.";
inline constexpr char ValueMustBeMoreThanZeroText[] = "Value must be more than 0.";
inline constexpr char SelectUnitText[] = "Select unit.           ";
inline constexpr char EnterDefaultZoomText[] = "Enter default zoom (1 to 2000).";

// OK: stores the choices into the settings in the dialog's order. Returns the
// alert that keeps the dialog open, nullopt when everything was stored.
std::optional<OptionsAlert> StoreOptionsChoices(const OptionsChoices& choices, Settings& settings);

// The value field's text for a stored default calibration: the number with
// the locale's decimal separator when it is greater than 0, else empty.
QString DefaultCalibrationValueText(double pixelsPerUnit);
