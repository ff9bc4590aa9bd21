/*
 * Counts byte histograms of three-byte pixel rows and turns them into stretch levels.
 * ChannelHistogram and FirstByteHistogram share one counting template. ContrastAutoFixLevels,
 * InitialStretchLevels and PercentStretchLevels derive a Levels pair from a histogram, and
 * StretchTable turns such a pair into a 256-entry table that StretchLevels maps over an image. No
 * state is shared between calls.
 */
#include "imaging/level_operations.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Adds the bytes picked by `step` from every row into a histogram. Four
// interleaved 32-bit sub-histograms break the dependency between successive
// increments of one bin; they are folded into the 64-bit result before any
// of them could overflow.
template <int Step> Histogram CountBytes(const ConstPixelView& pixels, int bytesPerRow) {
    Histogram histogram{};
    std::array<std::array<uint32_t, 256>, 4> partial{};
    uint64_t pending = 0;
    auto fold = [&] {
        for (int v = 0; v < 256; ++v)
            histogram[v] += uint64_t(partial[0][v]) + partial[1][v] + partial[2][v] + partial[3][v];
        partial = {};
        pending = 0;
    };
    for (int y = 0; y < pixels.height; ++y) {
        // Folding before a row could bring the pending count to 2^31 keeps every 32-bit sub-bin
        // below that, since no bin can exceed the number of bytes counted since the last fold.
        if (pending + static_cast<uint64_t>(bytesPerRow) >= (uint64_t(1) << 31))
            fold();
        const uint8_t* in = pixels.row(y);
        // With Step 3 and a row of 3 x width bytes, count is width and the reads fall on offsets
        // 0, 3, 6, which is the first byte of each pixel; with Step 1 every byte is read.
        const int count = bytesPerRow / Step;
        int i = 0;
        for (; i + 4 <= count; i += 4) {
            ++partial[0][in[Step * i]];
            ++partial[1][in[Step * (i + 1)]];
            ++partial[2][in[Step * (i + 2)]];
            ++partial[3][in[Step * (i + 3)]];
        }
        for (; i < count; ++i)
            ++partial[0][in[Step * i]];
        pending += static_cast<uint64_t>(count);
    }
    fold();
    return histogram;
}

} // namespace

Histogram ChannelHistogram(const ConstPixelView& pixels) {
    return CountBytes<1>(pixels, 3 * pixels.width);
}

Histogram FirstByteHistogram(const ConstPixelView& pixels) {
    return CountBytes<3>(pixels, 3 * pixels.width);
}

Levels ContrastAutoFixLevels(const Histogram& channelHistogram) {
    const uint64_t total =
        std::accumulate(channelHistogram.begin(), channelHistogram.end(), uint64_t(0));
    // Truncating division: 2999 bytes give q = 2, and fewer than 1000 give q = 0, so neither loop
    // runs and the result is 0 and 255.
    const uint64_t q = total / 1000;
    int lower = 0;
    uint64_t running = channelHistogram[0];
    // Walks up until the count from 0 reaches q: with q = 5 and counts 2, 0, 4 at levels 0 to 2,
    // lower stops at 2.
    while (running < q && lower < 255)
        running += channelHistogram[++lower];
    int upper = 255;
    running = channelHistogram[255];
    while (running < q && upper > 0)
        running += channelHistogram[--upper];
    // q is a thousandth of the bytes, so the two ends cannot cross; they meet
    // only when (nearly) every byte has the same value.
    if (lower >= upper)
        return Levels{0, 255};
    return Levels{lower, upper};
}

LevelTable StretchTable(Levels levels) {
    // Clamping lower to at most 254 leaves upper a non-empty range, so the divisor below is at
    // least 1; Levels{40, 40} becomes 40 and 41.
    const int lower = std::clamp(levels.lower, 0, 254);
    const int upper = std::clamp(levels.upper, lower + 1, 255);
    LevelTable table{};
    for (int v = 0; v < 256; ++v)
        table[v] = ClampByte((v - lower) * 255 / (upper - lower));
    return table;
}

QImage StretchLevels(const QImage& source, int lower, int upper) {
    return MappedImage(source, StretchTable(Levels{lower, upper}));
}

Levels InitialStretchLevels(const Histogram& greyHistogram) {
    int first = 0;
    // An all-empty histogram leaves first at 255 and last at 0, which the lines below turn into
    // 253 and 254.
    while (first < 255 && greyHistogram[first] == 0)
        ++first;
    int last = 255;
    while (last > 0 && greyHistogram[last] == 0)
        --last;
    const int lower = std::min(first, 253);
    return Levels{lower, std::max(last, lower + 1)};
}

HistogramRange RangeOf(const Histogram& histogram) {
    const auto [smallest, largest] = std::minmax_element(histogram.begin(), histogram.end());
    // minmax_element yields the smallest first, while HistogramRange lists the largest first.
    return HistogramRange{*largest, *smallest};
}

Levels PercentStretchLevels(const Histogram& greyHistogram, double lowPercent, double highPercent) {
    const auto percent = [](double value) {
        return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 100.0);
    };
    lowPercent = percent(lowPercent);
    highPercent = percent(highPercent);
    // A zero percentage on either side falls back to the dialog's starting levels.
    if (lowPercent == 0.0 || highPercent == 0.0)
        return InitialStretchLevels(greyHistogram);

    const double total = static_cast<double>(
        std::accumulate(greyHistogram.begin(), greyHistogram.end(), uint64_t(0)));
    const double lowCount = total * lowPercent / 100.0;
    const double highCount = total * highPercent / 100.0;

    int lower = 255;
    uint64_t running = 0;
    for (int v = 0; v < 256; ++v) {
        running += greyHistogram[v];
        // The test is strict: with 1000 pixels and 1 %, exactly 10 pixels at level 0 do not stop
        // there, because the running count must exceed 10.
        if (static_cast<double>(running) > lowCount) {
            lower = v;
            break;
        }
    }
    int upper = 0;
    running = 0;
    for (int v = 255; v >= 0; --v) {
        running += greyHistogram[v];
        if (static_cast<double>(running) > highCount) {
            upper = v;
            break;
        }
    }
    // Crossed levels are pulled apart by one step: lower 200 with upper 150 gives 149 and 150,
    // while lower 100 with upper 90 gives 100 and 101.
    if (lower >= upper) {
        if (lower > 126)
            lower = upper - 1;
        else
            upper = lower + 1;
    }
    // A 100 % request finds no level (255 and 0), which would leave lower at
    // -1; keep the pair a valid stretch.
    if (lower < 0)
        return Levels{0, 1};
    return Levels{lower, upper};
}
