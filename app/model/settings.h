// Process-wide user settings. The options file keeps them between runs
// (shell/options_file.h); each setting is used by the subsystem named beside
// it. Defaults are the values a first run starts with.
#pragma once

#include "model/tool_type.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <list>

enum class InfoBoxContent : int32_t {
    Measurements = 0,
    LabelAndMeasurements = 1,
    LabelOnly = 2,
};

inline constexpr int RecentFileCount = 8;
inline constexpr int StatisticsColumnCount = 7;
inline constexpr int ListColumnCount = 36;    // measure columns 6000 to 6035
inline constexpr int ScriptNameCapacity = 64; // terminator included

// The Analyze Objects dialog's settings.
struct AnalysisSettings {
    bool minimumAreaOn = false;
    double minimumArea = 1.0;
    bool maximumAreaOn = false;
    double maximumArea = 10.0;
    bool excludeBorderObjects = false;
    bool minimumLengthOn = false;
    double minimumLength = 1.0;
    bool maximumLengthOn = false;
    double maximumLength = 10.0;
    bool objectsContainObjects = true;
    ToolType objectType = tool::Area; // Circle when "Objects are circular"
};

// One stored script of the script manager.
struct ScriptEntry {
    QString name;          // unique ignoring case, at most ScriptNameCapacity - 1 characters
    char16_t shortcut = 0; // 'A'-'Z', '1'-'9' (with Shift + Ctrl), 0 for none
    QString text;          // null: the script has no text
};

std::array<bool, ListColumnCount> DefaultListColumnVisibility();
std::array<int32_t, ListColumnCount> DefaultListColumnWidths();

struct Settings {
    // Main window: geometry as QWidget::saveGeometry gives it; empty until
    // the window was closed once.
    QByteArray windowGeometry;
    bool imagePanelVisible = true;
    bool listPanelVisible = true;
    bool statisticsPanelVisible = true;
    double imagePanelWidthShare = 0.6666;
    double listHeightShare = 0.6;
    // Image files
    int32_t enlargeTextPercent = 100; // flattened image export
    QString imageFolder;              // empty: the documents folder
    int32_t imageOpenFilterIndex = 3; // "All formats"
    int32_t imageSaveFilterIndex = 1; // "Orvalis image file (*.orz)"
    std::array<QString, RecentFileCount> recentImageFiles;
    // Barcodes
    bool checkNewImagesForBarcodes = false;
    bool barcodeAsFileName = false;
    QString barcodeDocumentFolder; // empty: the documents folder
    // View
    bool gridShown = false;
    bool showCircleQuadrants = false;
    bool showAreaCentroid = true;
    bool showInfoBoxAfterFinalizing = false;
    InfoBoxContent infoBoxIncludes = InfoBoxContent::Measurements;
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
    // Measurements list, statistics, exports
    bool askToSaveUnnamedLists = true;
    int32_t listExportFileType = 1;
    std::array<QString, RecentFileCount> recentListFiles;
    QString listFolder;        // empty: the documents folder
    QString coordinatesFolder; // empty: the documents folder
    int32_t coordinatesExportFileType = 1;
    std::array<int32_t, StatisticsColumnCount> statisticsColumnWidths{80, 80, 40, 60, 60, 60, 60};
    std::array<bool, ListColumnCount> listColumnVisible = DefaultListColumnVisibility();
    std::array<int32_t, ListColumnCount> listColumnWidths = DefaultListColumnWidths();
    // Image processing and analysis
    bool colorEmboss = false;
    int32_t convertToColorScheme = 5;
    int32_t convertToColorShift = 0;
    int32_t magicContourTolerance = 5;
    bool overlayBinaryImage = true;
    bool hideBinaryLayer = false; // not kept in the options file
    AnalysisSettings analysis;
    // Acquisition
    int32_t scanRotation = 0;
    bool invertAfterScanning = false;
    // Update check
    bool checkForUpdates = true;
    // Script manager: newest first.
    std::list<ScriptEntry> scripts;
    // Run state, not kept in the options file.
    bool firstRun = true;       // no options file read, or one older than version 6000
    bool scriptRunning = false; // set while a script runs (no undo entries then)
    // Negative dialog: the channels last inverted (ChannelMask), kept until
    // the program ends, not in the options file.
    int32_t negativeChannelMask = 7;
};

// The process-wide settings. Tests reset them with ResetProcessSettings().
Settings& TheSettings();
void ResetProcessSettings();
