/*
 * Converts a BGR image into column-major work values one 64-column strip at a time, counts those
 * values over a rectangle, trims outliers from the counts to get a mean and SD, and grows a
 * 4-connected region by setting RegionFlag on its pixels in place. SampleHistogram and GrowRegion
 * read through column(), which converts a strip on first use. inRegion and clearRegion skip strips
 * never converted, since those hold uninitialised memory and no flag. Flags persist in the work
 * image, so pixels of one grown region stay out of range for any later growing until clearRegion
 * removes them over the returned bounds.
 */
#include "measure/region_grow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

WorkImage::WorkImage(const QImage& bgrImage) {
    // Returning here leaves values_ null, so valid() reports false; stripConverted_ stays empty,
    // so column() must not be called on such an image.
    if (bgrImage.isNull() || bgrImage.format() != QImage::Format_BGR888)
        return;
    image_ = bgrImage;
    width_ = bgrImage.width();
    height_ = bgrImage.height();
    // Left uninitialised: the pages of columns no walk reaches are never
    // touched.
    values_.reset(new (std::nothrow) uint16_t[static_cast<size_t>(width_) * height_]);
    // With nothrow new a too-large image gives null rather than an exception.
    if (!values_)
        return;
    // Ceiling division: a width of 130 gives 3 strips, the last holding columns 128 and 129.
    stripConverted_.assign(static_cast<size_t>((width_ + StripWidth - 1) / StripWidth), 0);
}

void WorkImage::convertStrip(int strip) {
    const int first = strip * StripWidth;
    // Only the last strip can be narrower: width 130, strip 2 gives first 128, count 2.
    const int count = std::min(StripWidth, width_ - first);
    uint16_t* columns = values_.get() + static_cast<size_t>(first) * height_;
    // Through a small tile, so that both the image rows read and the
    // columns written are touched in runs rather than one value per page.
    constexpr int TileRows = 64;
    // 64 by 64 values (8 KiB on the stack); tile[i] gathers rows top..top + rows - 1 of column
    // first + i before they are copied out in one run.
    uint16_t tile[StripWidth][TileRows];
    for (int top = 0; top < height_; top += TileRows) {
        const int rows = std::min(TileRows, height_ - top);
        for (int r = 0; r < rows; ++r) {
            // Three bytes per pixel, so column `first` starts at byte 3 * first of the scan line.
            const uint8_t* source = image_.constScanLine(top + r) + 3 * first;
            for (int i = 0; i < count; ++i, source += 3)
                tile[i][r] = WorkValue(source);
        }
        for (int i = 0; i < count; ++i)
            std::memcpy(columns + static_cast<size_t>(i) * height_ + top, tile[i],
                        sizeof(uint16_t) * static_cast<size_t>(rows));
    }
    stripConverted_[static_cast<size_t>(strip)] = 1;
}

uint16_t* WorkImage::column(int x) {
    const int strip = x / StripWidth;
    // x must lie in 0..width - 1; the strip index is not range-checked.
    if (!stripConverted_[static_cast<size_t>(strip)])
        convertStrip(strip);
    return values_.get() + static_cast<size_t>(x) * height_;
}

bool WorkImage::inRegion(int x, int y) const {
    // Unconverted strips are never read: their memory was never written, and nothing in them can
    // carry the flag.
    if (!contains(x, y) || !stripConverted_[static_cast<size_t>(x / StripWidth)])
        return false;
    return (values_[static_cast<size_t>(x) * height_ + y] & RegionFlag) != 0;
}

void WorkImage::clearRegion(const QRect& bounds) {
    const QRect area = bounds & QRect(0, 0, width_, height_);
    for (int x = area.left(); x <= area.right(); ++x) {
        if (!stripConverted_[static_cast<size_t>(x / StripWidth)])
            continue;
        uint16_t* values = values_.get() + static_cast<size_t>(x) * height_;
        for (int y = area.top(); y <= area.bottom(); ++y)
            values[y] &= static_cast<uint16_t>(~RegionFlag);
    }
}

std::vector<int64_t> SampleHistogram(WorkImage& work, const QRect& rectangle) {
    std::vector<int64_t> histogram(MaxWorkValue + 1, 0);
    // This rectangle spans x 1..width - 1 and y 1..height - 1, which drops the first column and
    // row; an empty intersection counts nothing.
    const QRect sampled = rectangle & QRect(1, 1, work.width() - 1, work.height() - 1);
    for (int x = sampled.left(); x <= sampled.right(); ++x) {
        const uint16_t* values = work.column(x);
        for (int y = sampled.top(); y <= sampled.bottom(); ++y)
            ++histogram[values[y]];
    }
    return histogram;
}

namespace {

struct Pass {
    int64_t count = 0;
    double mean = 0;
    double sd = 0;
};

// The statistics of the values low..high. The sums stay exact: 3570^2 times
// any image's pixel count fits 64 bits, their products 128.
Pass PassOver(std::span<const int64_t> histogram, int64_t low, int64_t high) {
    // Clamping keeps the window on the histogram; a window with low > high sums nothing and gives
    // count 0.
    low = std::max<int64_t>(low, 0);
    high = std::min<int64_t>(high, static_cast<int64_t>(histogram.size()) - 1);
    int64_t count = 0, sum = 0, sumOfSquares = 0;
    for (int64_t v = low; v <= high; ++v) {
        const int64_t n = histogram[static_cast<size_t>(v)];
        count += n;
        sum += n * v;
        sumOfSquares += n * v * v;
    }
    Pass pass;
    pass.count = count;
    // Fewer than two values leave mean and sd at 0.
    if (count < 2)
        return pass;
    pass.mean = static_cast<double>(sum) / static_cast<double>(count);
    // (sum v^2 - (sum v)^2 / n) / (n - 1), with one division at the end.
    const __int128 spread =
        static_cast<__int128>(count) * sumOfSquares - static_cast<__int128>(sum) * sum;
    // spread = n sum v^2 - (sum v)^2 equals n(n - 1) times the sample variance. Values 1 and 3: 2
    // * 10 - 16 = 4, divided by 2 gives variance 2, sd about 1.414.
    const __int128 divisor = static_cast<__int128>(count) * (count - 1);
    pass.sd = std::sqrt(static_cast<double>(spread) / static_cast<double>(divisor));
    return pass;
}

// The windows could in principle cycle without ever settling on one count;
// after this many passes the last one stands.
constexpr int MaxPasses = 1000;

} // namespace

std::optional<SampleStatistics> RobustStatistics(std::span<const int64_t> histogram) {
    Pass pass = PassOver(histogram, 0, static_cast<int64_t>(histogram.size()) - 1);
    for (int passes = 1; pass.count >= 2 && passes < MaxPasses; ++passes) {
        // Window from the last pass: mean 100, sd 2.5 gives 90..110 inclusive.
        const int64_t low = static_cast<int64_t>(std::ceil(pass.mean - 4 * pass.sd));
        const int64_t high = static_cast<int64_t>(std::floor(pass.mean + 4 * pass.sd));
        const Pass next = PassOver(histogram, low, high);
        // Passes stop on an equal count, not an equal window.
        const bool settled = next.count == pass.count;
        pass = next;
        if (settled)
            break;
    }
    // Also reached when a pass took fewer than two values.
    if (pass.count < 4)
        return std::nullopt;
    return SampleStatistics{pass.mean, pass.sd, pass.count};
}

namespace {

// Fixed array of SeedStackCapacity points; push refuses when full instead of growing. pop on an
// empty stack is undefined, so callers test empty() first.
class SeedStack {
public:
    bool push(int x, int y) {
        if (size_ == SeedStackCapacity)
            return false;
        seeds_[size_++] = QPoint(x, y);
        return true;
    }
    QPoint pop() { return seeds_[--size_]; }
    bool empty() const { return size_ == 0; }

private:
    QPoint seeds_[SeedStackCapacity];
    size_t size_ = 0;
};

} // namespace

GrowOutcome GrowRegion(WorkImage& work, QPoint seed, int low, int high) {
    GrowOutcome outcome;
    GrownRegion& region = outcome.region;
    if (!work.contains(seed.x(), seed.y()))
        return outcome;
    const int width = work.width();
    const int height = work.height();
    // Flagged pixels are never in range: their values exceed every high.
    high = std::min(high, MaxWorkValue);
    const auto inRange = [low, high](uint16_t v) { return v >= low && v <= high; };
    // Inverted start values, so the first run sets every bound.
    int left = width, right = -1, top = height, bottom = -1;

    SeedStack stack;
    stack.push(seed.x(), seed.y());
    while (!stack.empty()) {
        const QPoint p = stack.pop();
        const int x = p.x();
        uint16_t* column = work.column(x);
        int y = p.y();
        // A seed may be covered by another run between its push and its pop; its pixel is then
        // flagged and out of range.
        if (!inRange(column[y]))
            continue; // flagged since it was pushed
        // Fetching the neighbours also converts their strips; null at the image's left or right
        // edge.
        const uint16_t* leftColumn = x > 0 ? work.column(x - 1) : nullptr;
        const uint16_t* rightColumn = x + 1 < width ? work.column(x + 1) : nullptr;
        while (y > 0 && inRange(column[y - 1]))
            --y;
        const int runTop = y;
        bool leftInRange = false, rightInRange = false;
        for (; y < height && inRange(column[y]); ++y) {
            column[y] |= RegionFlag;
            if (leftColumn) {
                const bool in = inRange(leftColumn[y]);
                // One seed per stretch: only a switch from out of range to in range pushes. Left
                // rows 5..7 and 9 in range push (x - 1, 5) and (x - 1, 9).
                if (in && !leftInRange && !stack.push(x - 1, y))
                    outcome.stackFull = true;
                leftInRange = in;
            }
            if (rightColumn) {
                const bool in = inRange(rightColumn[y]);
                if (in && !rightInRange && !stack.push(x + 1, y))
                    outcome.stackFull = true;
                rightInRange = in;
            }
            if (outcome.stackFull) {
                ++y; // this pixel is flagged: the bounds must cover it
                break;
            }
        }
        const int runBottom = y - 1;
        region.pixelCount += runBottom - runTop + 1;
        // On equal top rows the smaller x wins; the bottom row keeps the larger x below.
        if (runTop < top || (runTop == top && x < region.topLeft.x()))
            region.topLeft = QPoint(x, runTop);
        if (runBottom > bottom || (runBottom == bottom && x > region.bottomRight.x()))
            region.bottomRight = QPoint(x, runBottom);
        top = std::min(top, runTop);
        bottom = std::max(bottom, runBottom);
        left = std::min(left, x);
        right = std::max(right, x);
        if (outcome.stackFull)
            break;
    }
    // Nothing grown, for example a seed out of range, leaves bounds a null rectangle.
    if (region.pixelCount > 0)
        region.bounds = QRect(QPoint(left, top), QPoint(right, bottom));
    return outcome;
}
