/*
 * Carries out the Image menu's point and colour commands by handing each pixel operation to a
 * commit helper from image_commit.h. In-place edits go through CommitInPlace, Contrast Auto Fix
 * through CommitReplacement, and the script forms of the displayed-result dialogs through
 * CommitDisplayedAtOnce. GreyHistogramAsShown gives the histogram the view shows by sending the
 * raw first-byte counts through the display level table.
 */
#include "imaging/image_commands.h"

#include "imaging/background_correction.h"
#include "imaging/color_operations.h"
#include "imaging/despeckle.h"
#include "imaging/display_image.h"
#include "imaging/image_commit.h"
#include "model/document.h"
#include "model/settings.h"

namespace {

// The FirstByteGrey histogram of `image` as the view shows it: the display
// table only moves whole bins, so the image itself need not be mapped.
Histogram GreyHistogramAsShown(const QImage& image) {
    // When the pixels cannot be read, every bin of the returned histogram stays 0.
    const std::optional<ConstPixelView> pixels = ReadPixels(image);
    if (!pixels)
        return Histogram{};
    const Document& document = TheDocument();
    const LevelTable shown = DisplayLevelTable(document.brightness, document.contrast);
    const Histogram raw = FirstByteHistogram(*pixels);
    Histogram histogram{};
    // Each raw bin is added into the bin its level is displayed as: if shown[10] and shown[11] are
    // both 12, bin 12 gets both counts, and bins that no level maps to stay 0.
    for (int v = 0; v < 256; ++v)
        histogram[shown[v]] += raw[v];
    return histogram;
}

} // namespace

bool ContrastAutoFix() {
    return CommitReplacement(
        [](const QImage& image) {
            const std::optional<ConstPixelView> pixels = ReadPixels(image);
            if (!pixels)
                return QImage();
            // The levels come from all three channel bytes of the unchanged image; the null QImage
            // returned above counts as no result in CommitReplacement, which then keeps the image.
            const Levels levels = ContrastAutoFixLevels(ChannelHistogram(*pixels));
            return StretchLevels(image, levels.lower, levels.upper);
        },
        ViewAdjustment::Reset);
}

bool InvertChannels(ChannelMask mask) {
    // Bits outside AllChannels are dropped first, so the empty check and the choice of
    // NegateBrightness both see only channel bits.
    mask &= AllChannels;
    if (mask == 0)
        return false;
    return CommitInPlace([mask](const PixelView& pixels) { InvertPixels(pixels, mask); },
                         mask == AllChannels ? ViewAdjustment::NegateBrightness
                                             : ViewAdjustment::Keep);
}

NegativeResult Negative(ChannelMask mask) {
    if (!TheDocument().hasImage())
        return NegativeResult::NoImage;
    if ((mask & AllChannels) == 0)
        return NegativeResult::NoChannelSelected;
    // The mask is remembered only once both checks have passed, so a rejected OK leaves the stored
    // mask as it was.
    TheSettings().negativeChannelMask = mask & AllChannels;
    InvertChannels(mask);
    return NegativeResult::Done;
}

bool BackgroundCorrection() {
    return CommitInPlace([](const PixelView& pixels) { CorrectBackground(pixels); });
}

bool Despeckle() {
    return CommitInPlace([](const PixelView& pixels) { DespecklePixels(pixels); });
}

bool ConvertToGrayscale() {
    return CommitInPlace([](const PixelView& pixels) { GrayscalePixels(pixels); });
}

Histogram DisplayedGreyHistogram() {
    return GreyHistogramAsShown(TheDocument().image);
}

bool StretchByPercent(double lowPercent, double highPercent) {
    // The histogram is taken from the working copy with the document's current brightness and
    // contrast, the same ones the accept then bakes into the stretched image before resetting
    // them.
    return CommitDisplayedAtOnce([=](const QImage& workingCopy) {
        const Levels levels =
            PercentStretchLevels(GreyHistogramAsShown(workingCopy), lowPercent, highPercent);
        return StretchLevels(workingCopy, levels.lower, levels.upper);
    });
}

bool ApplySelectiveColorBrightness(int red, int green, int blue) {
    return CommitDisplayedAtOnce([=](const QImage& workingCopy) {
        return SelectiveColorBrightness(workingCopy, red, green, blue);
    });
}
