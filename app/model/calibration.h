// How many image pixels make one user unit, and the unit's names.
#pragma once

#include <QString>

inline constexpr int UnitNameCapacity = 32;        // terminator included
inline constexpr int UnitAbbreviationCapacity = 7; // terminator included

struct Calibration {
    double unitValue = 1.0;     // units the unit line represents, as typed
    double pixelsPerUnit = 1.0; // always > 0
    QString unitName = QStringLiteral("pixels");
    QString unitAbbreviation = QStringLiteral(" px"); // the leading blank is part of it
};

// Raw average intensities that count as 0 and as 1.
struct IntensityCalibration {
    double blackLevel = 0.0;
    double whiteLevel = 1.0;
};
