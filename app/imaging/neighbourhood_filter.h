// The Filters submenu, Sharpen and Emboss on pixel views: every output pixel
// computed from the n x n window of the source centred on it, each channel
// on its own, edges replicated (neighbourhood_buffers.h). The routines of
// each family are in box_sum.h, window_median.h, window_extremes.h,
// window_means.h and sharpen_emboss.h.
#pragma once

#include "imaging/pixel_access.h"

// The menu command ids of the filters.
enum class FilterKind : int {
    ArithmeticMean = 1247,
    GeometricMean = 1249,
    HarmonicMean = 1250,
    ContraharmonicMean = 1338,
    Median = 1248,
    Maximum = 1251,
    Minimum = 1252,
    Midpoint = 1253,
    Range = 1317,
    YpMean = 1257,
    Sharpen = 1255,
    Emboss = 1254,
};

// Runs the routine of `kind` from source into destination (views of the same
// size) for all three channels. The integer parameter carries the Yp power;
// the real parameter the contraharmonic order or the sharpen factor; the
// other kinds ignore them. Emboss runs without colour (use Emboss() for
// colour). False, with the destination unchanged, when the views differ in
// size, are empty, or n is below 1 or above MaxWindowSize; an even n is
// raised by one.
bool NeighbourhoodFilter(FilterKind kind, const ConstPixelView& source,
                         const PixelView& destination, int n, int integerParameter,
                         double realParameter);

// factor = intensity percent / 100.
bool Sharpen(const ConstPixelView& source, const PixelView& destination, int n, double factor);

bool Emboss(const ConstPixelView& source, const PixelView& destination, int n, bool colour);
