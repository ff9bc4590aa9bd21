/*
 * Maps a filter command to its routine, turning the source and destination views into the shared
 * buffer form first. The routines check the buffers and the window size themselves, so a size
 * mismatch or a bad n is refused there and the destination is left untouched.
 */
#include "imaging/neighbourhood_filter.h"

#include "imaging/box_sum.h"
#include "imaging/neighbourhood_buffers.h"
#include "imaging/sharpen_emboss.h"
#include "imaging/window_extremes.h"
#include "imaging/window_means.h"
#include "imaging/window_median.h"

bool NeighbourhoodFilter(FilterKind kind, const ConstPixelView& source,
                         const PixelView& destination, int n, int integerParameter,
                         double realParameter) {
    // Views of different sizes produce buffers that every routine refuses, so no size check is
    // needed here.
    const NeighbourhoodBuffers buffers = BuffersOf(source, destination);
    switch (kind) {
    case FilterKind::ArithmeticMean:
        return MeanFilter(buffers, n);
    case FilterKind::GeometricMean:
        return GeometricMeanFilter(buffers, n);
    case FilterKind::HarmonicMean:
        return HarmonicMeanFilter(buffers, n);
    case FilterKind::ContraharmonicMean:
        return ContraharmonicMeanFilter(buffers, n, realParameter);
    case FilterKind::Median:
        return MedianFilter(buffers, n);
    case FilterKind::Maximum:
        return MaximumFilter(buffers, n);
    case FilterKind::Minimum:
        return MinimumFilter(buffers, n);
    case FilterKind::Midpoint:
        return MidpointFilter(buffers, n);
    case FilterKind::Range:
        return RangeFilter(buffers, n);
    case FilterKind::YpMean:
        return YpMeanFilter(buffers, n, integerParameter);
    case FilterKind::Sharpen:
        return SharpenFilter(buffers, n, realParameter);
    case FilterKind::Emboss:
        // The menu path always embosses without colour; colour is reachable only through Emboss().
        return EmbossFilter(buffers, n, false);
    }
    // A value outside the listed kinds falls through the switch and reports failure without
    // writing anything.
    return false;
}

bool Sharpen(const ConstPixelView& source, const PixelView& destination, int n, double factor) {
    // The factor goes to the routine unchanged.
    return SharpenFilter(BuffersOf(source, destination), n, factor);
}

bool Emboss(const ConstPixelView& source, const PixelView& destination, int n, bool colour) {
    return EmbossFilter(BuffersOf(source, destination), n, colour);
}
