// Process-wide user settings that the model reads. The options file keeps them
// between runs; each setting is owned by the subsystem that uses it.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

enum class InfoBoxContent : int32_t {
    Measurements = 0,
    LabelAndMeasurements = 1,
    LabelOnly = 2,
};

struct Settings {
    // Document
    bool defaultZoomOn = false;
    int32_t defaultZoomPercent = 100;
    // Calibration
    bool defaultCalibrationOn = false;
    double defaultPixelsPerUnit = -1.0; // -1: not set
    QString defaultUnitName;
    QString defaultUnitAbbreviation;
    QString lastUnitName = QStringLiteral("units (u)"); // last chosen in the Unit dialog
    QString lastUnitAbbreviation = QStringLiteral(" u");
    double lastUnitValue = 1.0;
    // Info boxes
    bool showInfoBoxAfterFinalizing = false;
    InfoBoxContent infoBoxIncludes = InfoBoxContent::Measurements;
    bool showAreaCentroid = true;
    // Script engine: set while a script runs (no undo entries then).
    bool scriptRunning = false;
    // Image files: open, save, replace and flattened export
    QString imageFolder;              // shared by open, save, replace and layer import
    int32_t imageOpenFilterIndex = 3; // "All formats"
    int32_t imageSaveFilterIndex = 1; // "Orvalis image file (*.orz)"
    int32_t enlargeTextPercent = 100; // text size of objects flattened into an export
    bool checkNewImagesForBarcodes = false;
    std::array<QString, 8> recentImageFiles; // most recent first; empty: unused
};

// The process-wide settings. Tests reset them with ResetProcessSettings().
Settings& TheSettings();
void ResetProcessSettings();
