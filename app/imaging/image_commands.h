// The point and colour commands of the Image menu on the document's image,
// as the menu, the dialogs and the script engine call them. Each does nothing
// (false) when there is no image. The commands without a dialog record an
// undo entry and change the image at once; the dialogs of Stretch Histogram,
// Adjust Colors, Selective Color Brightness and Convert to Color run a
// CommitDisplayed (image_commit.h) over the image operations of
// level_operations.h and color_operations.h.
#pragma once

#include "imaging/level_operations.h"
#include "imaging/pixel_access.h"

// Contrast Auto Fix (1239): stretches the levels that cut a thousandth of
// the channel bytes off each end to 0..255, in a new image; then brightness 0
// and contrast 1.
bool ContrastAutoFix();

// Invert (1240) with all channels, Negative (807) with a choice: 255 - v in
// the channels of `mask`. Inverting all three also negates the view
// brightness, so the inverted image keeps its look. A mask without any
// channel bit changes nothing (false).
bool InvertChannels(ChannelMask mask);

// The Negative dialog's OK: no channel chosen gives NoChannelSelected (the
// dialog shows NoChannelSelectedText at the Red box and stays open);
// otherwise the mask is remembered for the next opening and the channels are
// inverted.
enum class NegativeResult { Done, NoChannelSelected, NoImage };
inline constexpr char NoChannelSelectedText[] = "Select one or more colors.";
NegativeResult Negative(ChannelMask mask);

// Background Correction (1246), in place.
bool BackgroundCorrection();

// Despeckle (1259), in place.
bool Despeckle();

// Convert to Grayscale (1260): every pixel becomes its LumaGrey.
bool ConvertToGrayscale();

// The Stretch Histogram dialog's histogram: FirstByteGrey over the image as
// the view shows it (brightness and contrast applied).
Histogram DisplayedGreyHistogram();

// The script form of Stretch Histogram: levels by percent of the pixels
// (PercentStretchLevels over DisplayedGreyHistogram), stretched and committed
// as the dialog's OK does, brightness and contrast reset included.
bool StretchByPercent(double lowPercent, double highPercent);

// The script form of brightness: Selective Color Brightness with positions
// 0 to 512, committed as the dialog's OK does.
bool ApplySelectiveColorBrightness(int red, int green, int blue);
