#include "measure/region_grow.h"

#include <algorithm>
#include <cmath>
#include <new>

bool WorkImage::inRegion(int x, int y) const {
    return contains(x, y) && at(x, y) == RegionMarker;
}

WorkImage BuildWorkImage(const QImage& bgrImage) {
    WorkImage work;
    if (bgrImage.isNull() || bgrImage.format() != QImage::Format_BGR888)
        return work;
    const int width = bgrImage.width();
    const int height = bgrImage.height();
    try {
        work.values.resize(static_cast<size_t>(width) * height);
    } catch (const std::bad_alloc&) {
        return WorkImage();
    }
    work.width = width;
    work.height = height;
    for (int y = 0; y < height; ++y) {
        const uint8_t* source = bgrImage.constScanLine(y);
        uint16_t* target = work.row(y);
        for (int x = 0; x < width; ++x, source += 3)
            target[x] = WorkValue(source);
    }
    return work;
}

void ClearRegion(WorkImage& work, const QImage& bgrImage, const QRect& bounds, QPoint seed,
                 uint16_t seedValue) {
    const QRect area = bounds & QRect(0, 0, work.width, work.height);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uint8_t* source = bgrImage.constScanLine(y);
        uint16_t* target = work.row(y);
        for (int x = area.left(); x <= area.right(); ++x)
            if (target[x] == RegionMarker)
                target[x] = WorkValue(source + 3 * x);
    }
    if (work.contains(seed.x(), seed.y()))
        work.at(seed.x(), seed.y()) = seedValue;
}

std::vector<int64_t> SampleHistogram(const WorkImage& work, const QRect& rectangle) {
    std::vector<int64_t> histogram(MaxWorkValue + 1, 0);
    const QRect sampled = rectangle & QRect(1, 1, work.width - 1, work.height - 1);
    for (int y = sampled.top(); y <= sampled.bottom(); ++y) {
        const uint16_t* row = work.row(y);
        for (int x = sampled.left(); x <= sampled.right(); ++x)
            ++histogram[row[x]];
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
    if (count < 2)
        return pass;
    pass.mean = static_cast<double>(sum) / static_cast<double>(count);
    // (sum v^2 - (sum v)^2 / n) / (n - 1), with one division at the end.
    const __int128 spread =
        static_cast<__int128>(count) * sumOfSquares - static_cast<__int128>(sum) * sum;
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
        const int64_t low = static_cast<int64_t>(std::ceil(pass.mean - 4 * pass.sd));
        const int64_t high = static_cast<int64_t>(std::floor(pass.mean + 4 * pass.sd));
        const Pass next = PassOver(histogram, low, high);
        const bool settled = next.count == pass.count;
        pass = next;
        if (settled)
            break;
    }
    if (pass.count < 4)
        return std::nullopt;
    return SampleStatistics{pass.mean, pass.sd, pass.count};
}

namespace {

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
    const int width = work.width;
    const int height = work.height;
    const auto inRange = [low, high](uint16_t v) { return v >= low && v <= high; };
    int left = width, right = -1, top = height, bottom = -1;

    SeedStack stack;
    stack.push(seed.x(), seed.y());
    while (!stack.empty()) {
        const QPoint p = stack.pop();
        const int x = p.x();
        uint16_t* column = &work.at(x, 0);
        const auto value = [column, width](int y) -> uint16_t& {
            return column[static_cast<size_t>(y) * width];
        };
        int y = p.y();
        if (!inRange(value(y)))
            continue; // marked since it was pushed
        while (y > 0 && inRange(value(y - 1)))
            --y;
        const int runTop = y;
        bool leftInRange = false, rightInRange = false;
        for (; y < height && inRange(value(y)); ++y) {
            value(y) = RegionMarker;
            if (x > 0) {
                const bool in = inRange(column[static_cast<size_t>(y) * width - 1]);
                if (in && !leftInRange && !stack.push(x - 1, y))
                    outcome.stackFull = true;
                leftInRange = in;
            }
            if (x + 1 < width) {
                const bool in = inRange(column[static_cast<size_t>(y) * width + 1]);
                if (in && !rightInRange && !stack.push(x + 1, y))
                    outcome.stackFull = true;
                rightInRange = in;
            }
            if (outcome.stackFull) {
                ++y; // this pixel is marked: the bounds must cover it
                break;
            }
        }
        const int runBottom = y - 1;
        region.pixelCount += runBottom - runTop + 1;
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
    if (region.pixelCount > 0)
        region.bounds = QRect(QPoint(left, top), QPoint(right, bottom));
    return outcome;
}
