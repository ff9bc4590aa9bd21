// Set Average Intensity (command 1322): the intensity calibration's black or
// white level taken from the raw average intensity of one object.
#pragma once

#include "measure/measure_object.h"

#include <optional>

enum class IntensityReference {
    Black, // "Minimum intensity (black = 0)"
    White, // "Maximum intensity (white = 1)"
};

// The object's raw average intensity under the current calibration:
// (white - black) x Avg. Intensity + black. Empty when the object has no
// Avg. Intensity.
std::optional<double> RawAverageIntensity(const MeasureObject& object);

// The choice the dialog starts with: Black when the object's Avg. Intensity
// is below 0.5, otherwise White.
IntensityReference SuggestedIntensityReference(const MeasureObject& object);

// Makes the object's raw average intensity the black or the white level and
// recomputes every object with the statistics. False, changing nothing, when
// the object has no Avg. Intensity.
bool SetIntensityReference(const MeasureObject& object, IntensityReference reference);
