// Set Average Intensity (command 1322): the intensity calibration's black or
// white level taken from the raw average intensity of one object.
#pragma once

#include "model/measure_object.h"

#include <functional>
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

// What the Set intensity dialog starts from.
struct IntensityDialogRequest {
    double rawIntensity = 0; // the object's raw average intensity
    IntensityReference suggested = IntensityReference::Black;
};

// Shows the Set intensity dialog; the chosen reference, or empty on Cancel.
// Set by the GUI; while no hook is set every request counts as cancelled.
using IntensityDialogHook =
    std::function<std::optional<IntensityReference>(const IntensityDialogRequest&)>;
void SetIntensityDialogHook(IntensityDialogHook hook);

// The command Set Average Intensity (1322): the one selected object's raw
// average intensity becomes the black or the white level the dialog chooses.
// False, changing nothing, unless exactly one object is selected and it has
// an Avg. Intensity, and on Cancel or without a hook.
bool SetAverageIntensityCommand();
