/*
 * Recalibrates intensity from one object. RawAverageIntensity undoes the current black/white
 * mapping of the object's Avg. Intensity. SetIntensityReference stores that raw value as the
 * document's black or white level and recomputes. SetAverageIntensityCommand runs this through the
 * dialog function stored in intensityDialogHook.
 */
#include "measure/intensity_calibration.h"

#include "measure/object_operations.h"
#include "model/document.h"

#include <cmath>

namespace {
IntensityDialogHook intensityDialogHook;
} // namespace

std::optional<double> RawAverageIntensity(const MeasureObject& object) {
    const double calibrated = object.measure(column::AvgIntensity);
    if (calibrated == MissingValue || !std::isfinite(calibrated))
        return std::nullopt;
    const IntensityCalibration& levels = TheDocument().intensityCalibration;
    // This reverses calibrated = (raw - black) / (white - black). Example: black 0.1, white 0.9
    // and Avg. Intensity 0.25 give 0.8 × 0.25 + 0.1 = 0.3.
    return (levels.whiteLevel - levels.blackLevel) * calibrated + levels.blackLevel;
}

IntensityReference SuggestedIntensityReference(const MeasureObject& object) {
    return object.measure(column::AvgIntensity) < 0.5 ? IntensityReference::Black
                                                      : IntensityReference::White;
}

bool SetIntensityReference(const MeasureObject& object, IntensityReference reference) {
    const std::optional<double> raw = RawAverageIntensity(object);
    if (!raw)
        return false;
    IntensityCalibration& levels = TheDocument().intensityCalibration;
    if (reference == IntensityReference::Black)
        levels.blackLevel = *raw;
    else
        levels.whiteLevel = *raw;
    // Every object's calibrated intensities depend on the two levels, so all are recomputed after
    // either one changes.
    RecomputeAll(true);
    return true;
}

void SetIntensityDialogHook(IntensityDialogHook hook) {
    intensityDialogHook = std::move(hook);
}

bool SetAverageIntensityCommand() {
    const MeasureObject* selected = nullptr;
    // Deleted objects are skipped. The loop returns false as soon as a second selected object
    // turns up.
    for (const MeasureObject& object : TheDocument().objects) {
        if (object.deleted || !object.selected)
            continue;
        if (selected)
            return false; // more than one
        selected = &object;
    }
    if (!selected || !intensityDialogHook)
        return false;
    // The raw value is taken before the dialog opens, so the dialog shows the value that will be
    // stored.
    const std::optional<double> raw = RawAverageIntensity(*selected);
    if (!raw)
        return false;
    const std::optional<IntensityReference> reference =
        intensityDialogHook(IntensityDialogRequest{*raw, SuggestedIntensityReference(*selected)});
    if (!reference)
        return false;
    return SetIntensityReference(*selected, *reference);
}
