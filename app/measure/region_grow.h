// The brightness image, sample statistics and region growing behind the
// Magic Contour tool.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// One value per pixel, g = 3 red + 10 green + blue (0..MaxWorkValue), rows
// without gaps. Region pixels are overwritten with RegionMarker, a value no
// pixel can have.
struct WorkImage {
    int width = 0;
    int height = 0;
    std::vector<uint16_t> values;

    uint16_t& at(int x, int y) { return values[static_cast<size_t>(y) * width + x]; }
    uint16_t at(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
    uint16_t* row(int y) { return values.data() + static_cast<size_t>(y) * width; }
    const uint16_t* row(int y) const { return values.data() + static_cast<size_t>(y) * width; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    bool inRegion(int x, int y) const;
};

inline constexpr int MaxWorkValue = 3 * 255 + 10 * 255 + 255;
inline constexpr uint16_t RegionMarker = 6000;

// The work value of a pixel given by its blue, green and red bytes.
inline uint16_t WorkValue(const uint8_t* bgr) {
    return static_cast<uint16_t>(3 * bgr[2] + 10 * bgr[1] + bgr[0]);
}

// The work image of a Format_BGR888 image; empty (width 0) when the image is
// null, of another format, or memory runs out.
WorkImage BuildWorkImage(const QImage& bgrImage);

// Puts back the original value of every region pixel inside `bounds`,
// recomputed from `bgrImage`; the seed pixel gets `seedValue` instead.
void ClearRegion(WorkImage& work, const QImage& bgrImage, const QRect& bounds, QPoint seed,
                 uint16_t seedValue);

// How often each work value occurs in the rectangle's pixels with 0 < x <
// width and 0 < y < height: the first row and column never count (index =
// value, MaxWorkValue + 1 entries). `rectangle` may reach outside the image.
std::vector<int64_t> SampleHistogram(const WorkImage& work, const QRect& rectangle);

struct SampleStatistics {
    double mean = 0;
    double sd = 0;     // sample standard deviation (divisor count - 1)
    int64_t count = 0; // values of the last pass
};

// Mean and standard deviation that shed outliers: the first pass takes every
// value, each further pass the values within mean +- 4 SD of the pass before,
// until two passes in a row take the same number of values. Nothing when a
// pass takes fewer than 2 values (no spread to speak of) or the last one
// fewer than 4. `histogram` counts the occurrences of each value (index =
// value).
std::optional<SampleStatistics> RobustStatistics(std::span<const int64_t> histogram);

// The region grown from a seed: its extreme pixels and extent.
struct GrownRegion {
    QPoint topLeft;     // leftmost pixel of the top row
    QPoint bottomRight; // rightmost pixel of the bottom row
    QRect bounds;       // bounding box of the region's pixels
    int64_t pixelCount = 0;
};

// Pending seeds the growing may hold at once. Ragged regions that need more
// fail instead of consuming memory.
inline constexpr size_t SeedStackCapacity = 1023;

// Grows the 4-connected region of values low..high around `seed` column by
// column and marks its pixels with RegionMarker. When the seed stack runs
// full the growing stops: the pixels marked so far stay marked and `bounds`
// covers them, so that ClearRegion can put them back. Callers keep `high`
// below RegionMarker so that marked pixels are never in the range.
struct GrowOutcome {
    bool stackFull = false;
    GrownRegion region;
};
GrowOutcome GrowRegion(WorkImage& work, QPoint seed, int low, int high);
