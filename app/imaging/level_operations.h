// Histograms and level stretches: Contrast Auto Fix and Stretch Histogram.
#pragma once

#include "imaging/channel_tables.h"
#include "imaging/pixel_access.h"

#include <QImage>

#include <array>
#include <cstdint>

using Histogram = std::array<uint64_t, 256>;

// A stretch maps `lower` to 0 and `upper` to 255.
struct Levels {
    int lower = 0;
    int upper = 255;
    bool operator==(const Levels&) const = default;
};

// Counts every channel byte of every pixel (blue, green and red alike).
Histogram ChannelHistogram(const ConstPixelView& pixels);

// Counts the FirstByteGrey (blue byte) of every pixel.
Histogram FirstByteHistogram(const ConstPixelView& pixels);

// Contrast Auto Fix's levels from the channel histogram of `pixels`: with T
// the number of channel bytes and q = T / 1000, lower is the smallest value
// whose count from 0 up reaches q, upper the largest whose count from 255 down
// reaches q; when they meet, 0 and 255 (no change). Fewer than 1000 channel
// bytes give 0 and 255.
Levels ContrastAutoFixLevels(const Histogram& channelHistogram);

// v -> clamp((v - lower) x 255 / (upper - lower)), truncating division. Levels
// outside 0 <= lower < upper <= 255 are first moved into that range.
LevelTable StretchTable(Levels levels);

// `source` (Format_BGR888) stretched: a new image. Null for a null source or
// when memory runs out.
QImage StretchLevels(const QImage& source, int lower, int upper);

// The Stretch Histogram dialog's starting levels: lower the first non-empty
// bin, at most 253; upper the last non-empty bin, at least lower + 1.
Levels InitialStretchLevels(const Histogram& greyHistogram);

// The largest and the smallest bin count, which scale the histogram drawing.
struct HistogramRange {
    uint64_t largest = 0;
    uint64_t smallest = 0;
};
HistogramRange RangeOf(const Histogram& histogram);

// The levels of the script's stretch by percent. When both percentages are
// non-zero, with T the number of pixels: lower is the first level from 0 up at
// which the running count exceeds T x low / 100 (255 if none), upper the first
// from 255 down at which the running count exceeds T x high / 100 (0 if none);
// if then lower >= upper, lower becomes upper - 1 when lower > 126, else upper
// becomes lower + 1. Otherwise the starting levels of the dialog. Percentages
// are taken in 0..100 (a value that is not a number counts as 0).
Levels PercentStretchLevels(const Histogram& greyHistogram, double lowPercent, double highPercent);
