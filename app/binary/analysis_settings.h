// What the Analyze Objects dialog collects and how OK turns it into the
// analysis settings (AnalysisSettings in model/settings.h), without the
// dialog: the checks run in the dialog's order and the first that fails names
// the field to alert at.
#pragma once

#include "model/settings.h"

#include <QString>

#include <variant>

// The dialog's fields when OK is pressed. Limit texts are as typed, with the
// locale's decimal separator.
struct AnalysisChoices {
    bool minimumAreaOn = false;
    QString minimumArea;
    bool maximumAreaOn = false;
    QString maximumArea;
    bool minimumLengthOn = false;
    QString minimumLength;
    bool maximumLengthOn = false;
    QString maximumLength;
    bool excludeBorderObjects = false;
    bool objectsContainObjects = true;
    bool objectsAreCircular = false;
};

// The dialog's fields as the settings fill them on opening (numbers written
// with DoubleToStr).
AnalysisChoices AnalysisChoicesFromSettings(const AnalysisSettings& settings);

// The edit control an alert points at (its dialog id).
enum class AnalysisField {
    MinimumArea = 3370,
    MaximumArea = 3371,
    MinimumLength = 3373,
    MaximumLength = 3374,
};

inline constexpr char AnalysisEnterNumberText[] = "Enter a number.";                 // 8001
inline constexpr char AnalysisValueNotNegativeText[] = "Value must be more than 0."; // 8002
inline constexpr char AnalysisMaximumAboveMinimumText[] =
    "Maximum must be more than minimum."; // 8005

struct AnalysisAlert {
    AnalysisField field;
    QString text;
};

// OK: checks, in order, minimum area, maximum area, minimum < maximum area
// (both on), minimum length, maximum length, minimum < maximum length (both
// on). A ticked row's text must be a number (StrToDouble) and not negative; a
// row that is not ticked is not read and keeps `current`'s value. The object
// type becomes Circle when "Objects are circular" is ticked, else Area.
// Returns the new settings, or the first alert (the dialog stays open).
std::variant<AnalysisSettings, AnalysisAlert> ReadAnalysisChoices(const AnalysisChoices& choices,
                                                                  const AnalysisSettings& current);
