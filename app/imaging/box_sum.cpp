#include "imaging/box_sum.h"

#include <bit>
#include <cstring>

namespace {

// Below this window size the horizontal sum adds the n shifted copies of the
// row, vectorised; above it the sums are built by doubling (DoublingRowSum).
constexpr int DirectSumLimit = 15;

constexpr int Block = 32;

template <typename Sum>
ORVALIS_INLINE_KERNEL void DirectRowSum(const uint8_t* __restrict extended, Sum* __restrict out,
                                        int count, int n, int bpp) {
    int i = 0;
    for (; i + Block <= count; i += Block) {
        Sum block[Block];
        for (int j = 0; j < Block; ++j)
            block[j] = extended[i + j];
        for (int k = 1; k < n; ++k) {
            const uint8_t* shifted = extended + i + k * bpp;
            for (int j = 0; j < Block; ++j)
                block[j] = static_cast<Sum>(block[j] + shifted[j]);
        }
        for (int j = 0; j < Block; ++j)
            out[i + j] = block[j];
    }
    for (; i < count; ++i) {
        Sum sum = 0;
        for (int k = 0; k < n; ++k)
            sum = static_cast<Sum>(sum + extended[i + k * bpp]);
        out[i] = sum;
    }
}

ORVALIS_ROW_KERNEL void DirectRowSum16(const uint8_t* extended, uint16_t* out, int count, int n,
                                       int bpp) {
    DirectRowSum(extended, out, count, n, bpp);
}

ORVALIS_ROW_KERNEL void Widen16(const uint8_t* __restrict in, uint16_t* __restrict out, int count) {
    int i = 0;
    for (; i + Block <= count; i += Block)
        for (int j = 0; j < Block; ++j)
            out[i + j] = in[i + j];
    for (; i < count; ++i)
        out[i] = in[i];
}

// Plain loops over restrict pointers: a lambda would reach the pointers
// through its closure, and the compiler could no longer prove that the
// stores do not alias the loads.
ORVALIS_ROW_KERNEL void PairSums16(const uint16_t* __restrict a, const uint16_t* __restrict b,
                                   uint16_t* __restrict out, int count) {
    int i = 0;
    for (; i + Block <= count; i += Block)
        for (int j = 0; j < Block; ++j)
            out[i + j] = static_cast<uint16_t>(a[i + j] + b[i + j]);
    for (; i < count; ++i)
        out[i] = static_cast<uint16_t>(a[i] + b[i]);
}

ORVALIS_ROW_KERNEL void Accumulate16(uint16_t* __restrict out, const uint16_t* __restrict b,
                                     int count) {
    int i = 0;
    for (; i + Block <= count; i += Block)
        for (int j = 0; j < Block; ++j)
            out[i + j] = static_cast<uint16_t>(out[i + j] + b[i + j]);
    for (; i < count; ++i)
        out[i] = static_cast<uint16_t>(out[i] + b[i]);
}

// Sums of n consecutive pixels by doubling: sums over spans of 1, 2, 4, ...
// pixels, each the pair sum of the span before, and the window sum as the
// spans of n's binary digits laid end to end. log2 n vectorised passes over
// a row in the cache, where a running sum is one serial add per byte.
// `span` and `other` hold the extended row's length.
void DoublingRowSum(const uint8_t* extended, int extendedCount, uint16_t* out, int count, int n,
                    int bpp, uint16_t* span, uint16_t* other) {
    Widen16(extended, span, extendedCount);
    int width = 1;             // pixels per span sum
    int offset = 0;            // pixels already covered
    int valid = extendedCount; // span sums that lie inside the row
    bool started = false;
    for (int bit = 1; bit <= n; bit <<= 1) {
        if (n & bit) {
            if (started)
                Accumulate16(out, span + offset * bpp, count);
            else
                std::memcpy(out, span + offset * bpp, count * sizeof(uint16_t));
            started = true;
            offset += width;
        }
        if (2 * bit <= n) {
            valid -= width * bpp;
            PairSums16(span, span + width * bpp, other, valid);
            std::swap(span, other);
            width *= 2;
        }
    }
}

template <typename Sum>
void RunningRowSum(const uint8_t* extended, Sum* out, int count, int n, int bpp) {
    for (int i = 0; i < bpp; ++i) {
        Sum sum = 0;
        for (int k = 0; k < n; ++k)
            sum = static_cast<Sum>(sum + extended[i + k * bpp]);
        out[i] = sum;
    }
    const uint8_t* entering = extended + n * bpp;
    for (int i = bpp; i < count; ++i)
        out[i] = static_cast<Sum>(out[i - bpp] + entering[i - bpp] - extended[i - bpp]);
}

// sums += entering - leaving, per byte lane.
template <typename Sum>
ORVALIS_INLINE_KERNEL void SlideColumns(uint32_t* __restrict sums, const Sum* __restrict entering,
                                        const Sum* __restrict leaving, int count) {
    int i = 0;
    for (; i + Block <= count; i += Block)
        for (int j = 0; j < Block; ++j)
            sums[i + j] += uint32_t(entering[i + j]) - uint32_t(leaving[i + j]);
    for (; i < count; ++i)
        sums[i] += uint32_t(entering[i]) - uint32_t(leaving[i]);
}

ORVALIS_ROW_KERNEL void SlideColumns16(uint32_t* sums, const uint16_t* entering,
                                       const uint16_t* leaving, int count) {
    SlideColumns(sums, entering, leaving, count);
}

ORVALIS_ROW_KERNEL void SlideColumns32(uint32_t* sums, const uint32_t* entering,
                                       const uint32_t* leaving, int count) {
    SlideColumns(sums, entering, leaving, count);
}

template <typename Sum> void AddColumns(uint32_t* sums, const Sum* row, int count, uint32_t times) {
    for (int i = 0; i < count; ++i)
        sums[i] += times * row[i];
}

ORVALIS_ROW_KERNEL void DivideRow(const uint32_t* __restrict sums, uint8_t* __restrict out,
                                  int count, uint32_t multiplier, int shift) {
    int i = 0;
    for (; i + Block <= count; i += Block)
        for (int j = 0; j < Block; ++j)
            out[i + j] = static_cast<uint8_t>((uint64_t(sums[i + j]) * multiplier) >> shift);
    for (; i < count; ++i)
        out[i] = static_cast<uint8_t>((uint64_t(sums[i]) * multiplier) >> shift);
}

} // namespace

ExactDivider::ExactDivider(uint32_t d, uint32_t largest) : divisor(d == 0 ? 1 : d) {
    // With m = ceil(2^s / d) and e = m d - 2^s < d, x m / 2^s = x / d +
    // x e / (d 2^s), and the floor is that of x / d whenever x e < 2^s; that
    // holds for all x <= largest once 2^s >= (largest + 1) d.
    const unsigned __int128 bound = (unsigned __int128)(uint64_t(largest) + 1) * divisor;
    int s = 0;
    while (s < 96 && ((unsigned __int128)1 << s) < bound)
        ++s;
    if (s >= 96)
        return;
    const unsigned __int128 m = (((unsigned __int128)1 << s) + divisor - 1) / divisor;
    // The product x m must fit 64 bits and m 32 bits (one 32 x 32 multiply).
    if (m > UINT32_MAX || m * largest > UINT64_MAX || s > 63)
        return;
    multiplier = static_cast<uint32_t>(m);
    shift = s;
}

WindowSumRows::WindowSumRows(const NeighbourhoodBuffers& buffers, int n)
    : buffers_(buffers), n_(n), half_(n / 2), narrow_(n <= 257) {
    const int height = buffers.height;
    const std::size_t rowBytes = buffers.rowBytes();
    // Narrow sums keep a ring of the n + 1 rows a window can reach, so each
    // row is summed once. Wide ones (windows above 257, only from scripts)
    // would need up to four times the image: they sum the entering and the
    // leaving row afresh into two slots.
    slots_ = narrow_ ? std::min(n + 1, height) : 2;
    extended_.resize((static_cast<std::size_t>(buffers.width) + 2 * half_) * buffers.bytesPerPixel);
    if (narrow_ && n > DirectSumLimit) {
        span_.resize(extended_.size());
        otherSpan_.resize(extended_.size());
    }
    if (narrow_)
        ring16_.resize(rowBytes * slots_);
    else
        ring32_.resize(rowBytes * slots_);
    slotRow_.assign(slots_, -1);
    sums_.resize(rowBytes);
}

void WindowSumRows::sumRow(int r, void* out) {
    const int bpp = buffers_.bytesPerPixel;
    const int count = buffers_.rowBytes();
    ExtendRow(buffers_.sourceRow(r), buffers_.width, bpp, half_, extended_.data());
    if (narrow_) {
        uint16_t* sums = static_cast<uint16_t*>(out);
        if (n_ <= DirectSumLimit)
            DirectRowSum16(extended_.data(), sums, count, n_, bpp);
        else
            DoublingRowSum(extended_.data(), static_cast<int>(extended_.size()), sums, count, n_,
                           bpp, span_.data(), otherSpan_.data());
    } else {
        RunningRowSum(extended_.data(), static_cast<uint32_t*>(out), count, n_, bpp);
    }
}

const void* WindowSumRows::horizontal(int r, int wideSlot) {
    const int slot = narrow_ ? r % slots_ : wideSlot;
    const std::size_t offset = static_cast<std::size_t>(slot) * buffers_.rowBytes();
    void* data = narrow_ ? static_cast<void*>(ring16_.data() + offset)
                         : static_cast<void*>(ring32_.data() + offset);
    if (slotRow_[slot] != r) {
        sumRow(r, data);
        slotRow_[slot] = r;
    }
    return data;
}

void WindowSumRows::start(int y) {
    y_ = y;
    const int count = buffers_.rowBytes();
    std::fill(sums_.begin(), sums_.end(), 0u);
    // Rows above the top and below the bottom repeat the edge rows: add
    // each distinct row once, times its repetitions.
    const int height = buffers_.height;
    const int first = y - half_, last = y + half_;
    for (int r = std::max(first, 0); r <= std::min(last, height - 1); ++r) {
        uint32_t times = 1;
        if (r == 0)
            times += static_cast<uint32_t>(std::max(0, -first));
        if (r == height - 1)
            times += static_cast<uint32_t>(std::max(0, last - (height - 1)));
        if (narrow_)
            AddColumns(sums_.data(), static_cast<const uint16_t*>(horizontal(r, 0)), count, times);
        else
            AddColumns(sums_.data(), static_cast<const uint32_t*>(horizontal(r, 0)), count, times);
    }
}

void WindowSumRows::next() {
    const int height = buffers_.height;
    const int leaving = ClampIndex(y_ - half_, height);
    const int entering = ClampIndex(y_ + 1 + half_, height);
    ++y_;
    if (leaving == entering)
        return;
    const int count = buffers_.rowBytes();
    // The entering row first: its slot never holds the leaving row.
    const void* in = horizontal(entering, 0);
    const void* out = horizontal(leaving, 1);
    if (narrow_)
        SlideColumns16(sums_.data(), static_cast<const uint16_t*>(in),
                       static_cast<const uint16_t*>(out), count);
    else
        SlideColumns32(sums_.data(), static_cast<const uint32_t*>(in),
                       static_cast<const uint32_t*>(out), count);
}

bool MeanFilter(const NeighbourhoodBuffers& buffers, int n) {
    if (!ValidBuffers(buffers) || !NormaliseWindowSize(n))
        return false;
    const uint32_t area = static_cast<uint32_t>(n) * static_cast<uint32_t>(n);
    const ExactDivider divide(area, 255u * area);
    const int count = buffers.rowBytes();
    ForEachWindowSumRow(buffers, n, [&](int, const uint32_t* sums, uint8_t* row) {
        if (divide.multiplier) {
            DivideRow(sums, row, count, divide.multiplier, divide.shift);
        } else {
            for (int i = 0; i < count; ++i)
                row[i] = static_cast<uint8_t>(divide(sums[i]));
        }
    });
    return true;
}
