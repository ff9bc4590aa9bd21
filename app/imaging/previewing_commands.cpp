/*
 * Drives three previewing dialogs, each through its own CommitDisplayed. open calls begin, every
 * change hands preview a lambda that computes from the working copy, and accept or cancel end the
 * session. Each lambda captures copies of the current values, so a later setter call cannot alter
 * a computation already handed over. Stretch Histogram previews only when asked and remembers
 * which levels the image shows. The colour commands preview on every change, and Convert to Color
 * also reads and writes the remembered settings.
 */
#include "imaging/previewing_commands.h"

#include "imaging/color_operations.h"
#include "imaging/color_scheme_strip.h"
#include "imaging/image_commands.h"
#include "model/settings.h"

#include <algorithm>

// --- Stretch Histogram ------------------------------------------------------------

bool StretchHistogramCommand::open() {
    // Cleared so that accept always computes at least once after opening, whatever levels the user
    // ends with.
    computed_.reset();
    histogram_ = DisplayedGreyHistogram();
    levels_ = InitialStretchLevels(histogram_);
    return commit_.begin();
}

void StretchHistogramCommand::setLevels(Levels levels) {
    // Lower is capped at 254 so upper always has room above it: (300, 10) becomes lower 254, upper
    // 255.
    const int lower = std::clamp(levels.lower, 0, 254);
    levels_ = Levels{lower, std::clamp(levels.upper, lower + 1, 255)};
}

void StretchHistogramCommand::preview() {
    const Levels levels = levels_;
    // computed_ is updated only when preview reports success, so a failed computation leaves
    // accept to try again.
    if (commit_.preview([levels](const QImage& workingCopy) {
            return StretchLevels(workingCopy, levels.lower, levels.upper);
        }))
        computed_ = levels;
}

void StretchHistogramCommand::accept() {
    if (!commit_.active())
        return;
    // An empty computed_ never equals levels_, which forces the computation when the user accepts
    // without previewing.
    if (computed_ != levels_)
        preview();
    commit_.accept();
}

// --- Adjust Colors, Selective Color Brightness ------------------------------------

bool ColorBalanceCommand::open(Kind kind) {
    kind_ = kind;
    red_ = green_ = blue_ = NeutralColorPosition;
    return commit_.begin();
}

void ColorBalanceCommand::setPositions(int red, int green, int blue) {
    red_ = std::clamp(red, 0, MaxColorPosition);
    green_ = std::clamp(green, 0, MaxColorPosition);
    blue_ = std::clamp(blue, 0, MaxColorPosition);
    const Kind kind = kind_;
    const int r = red_, g = green_, b = blue_;
    commit_.preview([=](const QImage& workingCopy) {
        return kind == Kind::AdjustColors ? AdjustColors(workingCopy, r, g, b)
                                          : SelectiveColorBrightness(workingCopy, r, g, b);
    });
}

void ColorBalanceCommand::reset() {
    red_ = green_ = blue_ = NeutralColorPosition;
    commit_.reset();
}

QString ColorBalanceCommand::PercentLabel(int position) {
    // Integer division truncates toward zero: with the neutral position 256, position 300 gives
    // 17% and position 100 gives -60%.
    return QStringLiteral("%1%").arg((position - NeutralColorPosition) * 100 / 256);
}

// --- Convert to Color ---------------------------------------------------------------

bool ConvertToColorCommand::open() {
    const Settings& settings = TheSettings();
    scheme_ = std::clamp(settings.convertToColorScheme, 0, ColorSchemeCount - 1);
    shift_ = std::clamp(settings.convertToColorShift, 0, ColorSchemePositions);
    // begin must succeed before the first preview, because the preview computes from the working
    // copy it provides.
    if (!commit_.begin())
        return false;
    preview();
    return true;
}

void ConvertToColorCommand::setScheme(int scheme) {
    scheme_ = std::clamp(scheme, 0, ColorSchemeCount - 1);
    preview();
}

void ConvertToColorCommand::setShift(int shift) {
    shift_ = std::clamp(shift, 0, ColorSchemePositions);
    preview();
}

void ConvertToColorCommand::reset() {
    const Settings& settings = TheSettings();
    scheme_ = std::clamp(settings.convertToColorScheme, 0, ColorSchemeCount - 1);
    shift_ = std::clamp(settings.convertToColorShift, 0, ColorSchemePositions);
    commit_.reset();
}

void ConvertToColorCommand::accept() {
    if (!commit_.active())
        return;
    // The choice is remembered only for an active session, and before the commit.
    Settings& settings = TheSettings();
    settings.convertToColorScheme = scheme_;
    settings.convertToColorShift = shift_;
    commit_.accept();
}

void ConvertToColorCommand::preview() {
    const int scheme = scheme_, shift = shift_;
    commit_.preview(
        [=](const QImage& workingCopy) { return ConvertToColor(workingCopy, scheme, shift); });
}
