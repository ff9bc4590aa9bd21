/*
 * Converts between the stored Settings and the Options dialog's field values.
 * OptionsChoicesFromSettings turns numbers into text, and StoreOptionsChoices parses the text back
 * and returns an alert for the first field that fails. The calibration checks run before anything
 * is written, so a calibration failure leaves every setting unchanged. A bad zoom is reported only
 * after all the other fields have been stored.
 */
#include "shell/options_choices.h"

#include "measure/calibration_operations.h"
#include "utilkit/utilkit.h"

#include <cmath>

namespace {
// The pointer stays valid only while the QString passed in lives; in the callers that is a
// temporary from trimmed(), which lasts to the end of the full expression.
const char16_t* Utf16(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}
} // namespace

OptionsChoices OptionsChoicesFromSettings(const Settings& settings) {
    OptionsChoices choices;
    choices.defaultCalibrationOn = settings.defaultCalibrationOn;
    choices.defaultCalibrationValue = DefaultCalibrationValueText(settings.defaultPixelsPerUnit);
    choices.defaultUnitName = settings.defaultUnitName;
    choices.showInfoBoxAfterFinalizing = settings.showInfoBoxAfterFinalizing;
    choices.infoBoxIncludes = settings.infoBoxIncludes;
    choices.showCircleQuadrants = settings.showCircleQuadrants;
    choices.showAreaCentroid = settings.showAreaCentroid;
    choices.defaultZoomOn = settings.defaultZoomOn;
    choices.defaultZoomPercent = QString::number(settings.defaultZoomPercent);
    choices.invertAfterScanning = settings.invertAfterScanning;
    choices.checkNewImagesForBarcodes = settings.checkNewImagesForBarcodes;
    choices.barcodeAsFileName = settings.barcodeAsFileName;
    choices.barcodeDocumentFolder = settings.barcodeDocumentFolder;
    // The dialog asks the opposite question, so the flag is negated here and negated back on
    // storing.
    choices.doNotAskToSaveUnnamedLists = !settings.askToSaveUnnamedLists;
    choices.checkForUpdates = settings.checkForUpdates;
    return choices;
}

std::optional<OptionsAlert> StoreOptionsChoices(const OptionsChoices& choices, Settings& settings) {
    // When default calibration is off, the stored value, unit name and abbreviation keep their
    // previous values.
    if (choices.defaultCalibrationOn) {
        double value = 0;
        if (!StrToDouble(Utf16(choices.defaultCalibrationValue.trimmed()), &value))
            return OptionsAlert{OptionsField::DefaultCalibrationValue, EnterNumberText};
        // A NaN also fails this test, since every comparison with NaN is false.
        if (!(value > 0))
            return OptionsAlert{OptionsField::DefaultCalibrationValue, ValueMustBeMoreThanZeroText};
        if (choices.defaultUnitName.isEmpty())
            return OptionsAlert{OptionsField::DefaultUnit, SelectUnitText};
        settings.defaultPixelsPerUnit = value;
        // The abbreviation is derived from the name after it has been cut to 31 characters.
        settings.defaultUnitName = choices.defaultUnitName.left(31);
        settings.defaultUnitAbbreviation = AbbreviationFromUnitName(settings.defaultUnitName);
    }
    settings.defaultCalibrationOn = choices.defaultCalibrationOn;
    settings.showInfoBoxAfterFinalizing = choices.showInfoBoxAfterFinalizing;
    settings.infoBoxIncludes = choices.infoBoxIncludes;
    settings.showCircleQuadrants = choices.showCircleQuadrants;
    settings.showAreaCentroid = choices.showAreaCentroid;
    settings.defaultZoomOn = choices.defaultZoomOn;
    settings.invertAfterScanning = choices.invertAfterScanning;
    settings.checkNewImagesForBarcodes = choices.checkNewImagesForBarcodes;
    settings.barcodeAsFileName = choices.barcodeAsFileName;
    settings.barcodeDocumentFolder = choices.barcodeDocumentFolder;
    settings.askToSaveUnnamedLists = !choices.doNotAskToSaveUnnamedLists;
    settings.checkForUpdates = choices.checkForUpdates;

    // The zoom text is parsed even when default zoom is off. A valid 1 to 2000 is stored either
    // way. An invalid entry such as "0" with zoom off keeps the old percent and returns no alert.
    int32_t zoom = 0;
    const bool whole = StrToInteger(Utf16(choices.defaultZoomPercent.trimmed()), &zoom);
    if (whole && zoom >= 1 && zoom <= 2000) {
        settings.defaultZoomPercent = zoom;
    } else if (choices.defaultZoomOn) {
        return OptionsAlert{OptionsField::DefaultZoomPercent, EnterDefaultZoomText};
    }
    return std::nullopt;
}

// Zero, negative, NaN and infinite values give an empty field; any other value is formatted into a
// zero-initialised 64-unit buffer.
QString DefaultCalibrationValueText(double pixelsPerUnit) {
    if (!(pixelsPerUnit > 0) || !std::isfinite(pixelsPerUnit))
        return {};
    char16_t text[64] = {};
    DoubleToStr(text, 64, pixelsPerUnit, -1);
    return QString::fromUtf16(text);
}
