// The brightness image, sample statistics and region growing behind the
// Magic Contour tool.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// One value per pixel, g = 3 red + 10 green + blue (0..MaxWorkValue), of a
// Format_BGR888 image.
//
// Region growing walks columns, so the values are kept column by column: a
// walk down a column then reads memory in order instead of jumping a whole
// image row (and usually a memory page) per pixel. Columns are converted in
// strips when first read, so a click on a small object converts a few strips
// of a large image, not all of it. Region pixels carry RegionFlag on top of
// their value; a flagged value is beyond every range, and clearing the flag
// restores the value exactly.
class WorkImage {
public:
    // Nothing is read yet; valid() is false when the image is null, of
    // another format, or the values do not fit in memory. The image's pixels
    // are shared, not copied, and must not change while the work image lives.
    explicit WorkImage(const QImage& bgrImage);

    bool valid() const { return values_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    // The values of column x (0 <= x < width), top to bottom.
    uint16_t* column(int x);
    uint16_t value(int x, int y) { return column(x)[y]; }
    void setValue(int x, int y, uint16_t v) { column(x)[y] = v; }
    // Whether (x, y), inside the image or not, carries RegionFlag.
    bool inRegion(int x, int y) const;
    // Clears RegionFlag from every pixel inside `bounds`.
    void clearRegion(const QRect& bounds);

private:
    static constexpr int StripWidth = 64;
    void convertStrip(int strip);

    QImage image_;
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<uint16_t[]> values_;
    std::vector<uint8_t> stripConverted_;
};

inline constexpr int MaxWorkValue = 3 * 255 + 10 * 255 + 255;
inline constexpr uint16_t RegionFlag = 0x8000;

// The work value of a pixel given by its blue, green and red bytes.
inline uint16_t WorkValue(const uint8_t* bgr) {
    return static_cast<uint16_t>(3 * bgr[2] + 10 * bgr[1] + bgr[0]);
}

// How often each work value occurs in the rectangle's pixels with 0 < x <
// width and 0 < y < height: the first row and column never count (index =
// value, MaxWorkValue + 1 entries). `rectangle` may reach outside the image.
std::vector<int64_t> SampleHistogram(WorkImage& work, const QRect& rectangle);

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

// Grows the 4-connected region of values low..high (at most MaxWorkValue)
// around `seed` column by column and flags its pixels with RegionFlag. When
// the seed stack runs full the growing stops: the pixels flagged so far stay
// flagged and `bounds` covers them, so that clearRegion can undo them.
struct GrowOutcome {
    bool stackFull = false;
    GrownRegion region;
};
GrowOutcome GrowRegion(WorkImage& work, QPoint seed, int low, int high);
