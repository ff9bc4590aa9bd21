#include "imaging/window_extremes.h"

#include <cstring>
#include <vector>

namespace {

constexpr int Block = 32;

enum class Extreme { Max, Min };

template <Extreme e> ORVALIS_INLINE_KERNEL uint8_t Pick(uint8_t a, uint8_t b) {
    if constexpr (e == Extreme::Max)
        return a > b ? a : b;
    else
        return a < b ? a : b;
}

// out[i] = pick(a[i], b[i]) for i < count.
template <Extreme e>
ORVALIS_INLINE_KERNEL void PickRows(const uint8_t* __restrict a, const uint8_t* __restrict b,
                                    uint8_t* __restrict out, int count) {
    int i = 0;
    for (; i + Block <= count; i += Block)
        for (int j = 0; j < Block; ++j)
            out[i + j] = Pick<e>(a[i + j], b[i + j]);
    for (; i < count; ++i)
        out[i] = Pick<e>(a[i], b[i]);
}

ORVALIS_ROW_KERNEL void MaxRows(const uint8_t* a, const uint8_t* b, uint8_t* out, int count) {
    PickRows<Extreme::Max>(a, b, out, count);
}

ORVALIS_ROW_KERNEL void MinRows(const uint8_t* a, const uint8_t* b, uint8_t* out, int count) {
    PickRows<Extreme::Min>(a, b, out, count);
}

template <Extreme e> void PickInto(const uint8_t* a, const uint8_t* b, uint8_t* out, int count) {
    if constexpr (e == Extreme::Max)
        MaxRows(a, b, out, count);
    else
        MinRows(a, b, out, count);
}

ORVALIS_ROW_KERNEL void MidpointRows(const uint8_t* __restrict high, const uint8_t* __restrict low,
                                     uint8_t* __restrict out, int count) {
    int i = 0;
    for (; i + Block <= count; i += Block)
        for (int j = 0; j < Block; ++j)
            out[i + j] = static_cast<uint8_t>((high[i + j] + low[i + j]) >> 1);
    for (; i < count; ++i)
        out[i] = static_cast<uint8_t>((high[i] + low[i]) >> 1);
}

ORVALIS_ROW_KERNEL void RangeRows(const uint8_t* __restrict high, const uint8_t* __restrict low,
                                  uint8_t* __restrict out, int count) {
    int i = 0;
    for (; i + Block <= count; i += Block)
        for (int j = 0; j < Block; ++j)
            out[i + j] = static_cast<uint8_t>(high[i + j] - low[i + j]);
    for (; i < count; ++i)
        out[i] = static_cast<uint8_t>(high[i] - low[i]);
}

// The extreme of one kind over the window of every output row of a band.
template <Extreme e> class ExtremeRows {
public:
    ExtremeRows(const NeighbourhoodBuffers& buffers, int n)
        : buffers_(buffers), n_(n), half_(n / 2),
          extendedBytes_((static_cast<std::size_t>(buffers.width) + 2 * half_) *
                         buffers.bytesPerPixel),
          suffixStorage_(static_cast<std::size_t>(std::min(n, buffers.height)) *
                         buffers.rowBytes()),
          prefixStorage_(static_cast<std::size_t>(std::min(n, buffers.height)) *
                         buffers.rowBytes()),
          vertical_(buffers.rowBytes()), ping_(extendedBytes_), pong_(extendedBytes_) {}

    // Starts a band whose first output row is y.
    void start(int y) {
        bandStart_ = y;
        block_ = -1;
    }

    // The window extremes of output row y (rows in increasing order from the
    // band's start) into out (rowBytes() bytes).
    void row(int y, uint8_t* out) {
        verticalRow(y);
        horizontal(out);
    }

private:
    // Block entries are kept for image rows only: a position above the top
    // holds the same extreme as row 0 of its block (that row repeats it), one
    // below the bottom the same as the last row. So a block takes at most
    // min(n, height) rows of memory, however large n is.
    struct BlockRows {
        int first = 0; // image rows [first, last] are stored
        int last = 0;
        std::vector<uint8_t>* storage = nullptr;
        int rowBytes = 0;

        uint8_t* at(int imageRow) const {
            const int r = std::clamp(imageRow, first, last);
            return storage->data() + std::size_t(r - first) * rowBytes;
        }
    };

    BlockRows blockRows(int firstExtended, std::vector<uint8_t>& storage) const {
        const int height = buffers_.height;
        return BlockRows{ClampIndex(firstExtended, height),
                         ClampIndex(firstExtended + n_ - 1, height), &storage, buffers_.rowBytes()};
    }

    // Blocks of n extended rows start at bandStart - half. Block k's suffix
    // extremes and block k + 1's prefix extremes answer every output row
    // whose window starts in block k.
    void fillBlocks(int k) {
        const int count = buffers_.rowBytes();
        const int first = bandStart_ - half_ + k * n_;
        suffix_ = blockRows(first, suffixStorage_);
        std::memcpy(suffix_.at(suffix_.last), buffers_.sourceRow(suffix_.last), count);
        for (int r = suffix_.last - 1; r >= suffix_.first; --r)
            PickInto<e>(buffers_.sourceRow(r), suffix_.at(r + 1), suffix_.at(r), count);
        prefix_ = blockRows(first + n_, prefixStorage_);
        std::memcpy(prefix_.at(prefix_.first), buffers_.sourceRow(prefix_.first), count);
        for (int r = prefix_.first + 1; r <= prefix_.last; ++r)
            PickInto<e>(buffers_.sourceRow(r), prefix_.at(r - 1), prefix_.at(r), count);
        blockStart_ = first;
        block_ = k;
    }

    void verticalRow(int y) {
        const int offset = y - bandStart_; // window start minus block origin
        const int k = offset / n_, j = offset % n_;
        if (k != block_)
            fillBlocks(k);
        const int count = buffers_.rowBytes();
        const int start = blockStart_ + j; // the window's first extended row
        if (j == 0)
            std::memcpy(vertical_.data(), suffix_.at(start), count);
        else
            PickInto<e>(suffix_.at(start), prefix_.at(start + n_ - 1), vertical_.data(), count);
    }

    // out[x] = extreme of vertical[x - half .. x + half], edges replicated.
    void horizontal(uint8_t* out) {
        const int bpp = buffers_.bytesPerPixel;
        const int count = buffers_.rowBytes();
        ExtendRow(vertical_.data(), buffers_.width, bpp, half_, ping_.data());
        uint8_t* current = ping_.data();
        uint8_t* other = pong_.data();
        // current[i] holds the extreme of `span` pixels starting at i.
        int span = 1;
        int valid = static_cast<int>(extendedBytes_);
        while (2 * span <= n_) {
            valid -= span * bpp;
            PickInto<e>(current, current + span * bpp, other, valid);
            std::swap(current, other);
            span *= 2;
        }
        if (span == n_)
            std::memcpy(out, current, count);
        else
            PickInto<e>(current, current + (n_ - span) * bpp, out, count);
    }

    NeighbourhoodBuffers buffers_;
    int n_;
    int half_;
    std::size_t extendedBytes_;
    std::vector<uint8_t> suffixStorage_;
    std::vector<uint8_t> prefixStorage_;
    std::vector<uint8_t> vertical_;
    std::vector<uint8_t> ping_;
    std::vector<uint8_t> pong_;
    BlockRows suffix_;
    BlockRows prefix_;
    int bandStart_ = 0;
    int blockStart_ = 0;
    int block_ = -1;
};

template <Extreme e> bool SingleExtremeFilter(const NeighbourhoodBuffers& buffers, int n) {
    if (!ValidBuffers(buffers) || !NormaliseWindowSize(n))
        return false;
    RunInRowBands(
        buffers.height, buffers.rowBytes(),
        [&] {
            struct Workspace {
                ExtremeRows<e> rows;
                std::vector<uint8_t> out;
            };
            return Workspace{ExtremeRows<e>(buffers, n), std::vector<uint8_t>(buffers.rowBytes())};
        },
        [&](auto& work, int firstRow, int endRow) {
            work.rows.start(firstRow);
            for (int y = firstRow; y < endRow; ++y) {
                uint8_t* row = OutputRow(buffers, y, work.out.data());
                work.rows.row(y, row);
                StoreRow(buffers, y, row);
            }
        });
    return true;
}

// Midpoint and range: both extremes, combined per byte by `combine`.
template <typename Combine>
bool BothExtremesFilter(const NeighbourhoodBuffers& buffers, int n, Combine combine) {
    if (!ValidBuffers(buffers) || !NormaliseWindowSize(n))
        return false;
    RunInRowBands(
        buffers.height, buffers.rowBytes(),
        [&] {
            struct Workspace {
                ExtremeRows<Extreme::Max> high;
                ExtremeRows<Extreme::Min> low;
                std::vector<uint8_t> highRow, lowRow, out;
            };
            const std::size_t bytes = buffers.rowBytes();
            return Workspace{ExtremeRows<Extreme::Max>(buffers, n),
                             ExtremeRows<Extreme::Min>(buffers, n), std::vector<uint8_t>(bytes),
                             std::vector<uint8_t>(bytes), std::vector<uint8_t>(bytes)};
        },
        [&](auto& work, int firstRow, int endRow) {
            work.high.start(firstRow);
            work.low.start(firstRow);
            for (int y = firstRow; y < endRow; ++y) {
                work.high.row(y, work.highRow.data());
                work.low.row(y, work.lowRow.data());
                uint8_t* row = OutputRow(buffers, y, work.out.data());
                combine(work.highRow.data(), work.lowRow.data(), row, buffers.rowBytes());
                StoreRow(buffers, y, row);
            }
        });
    return true;
}

} // namespace

bool MaximumFilter(const NeighbourhoodBuffers& buffers, int n) {
    return SingleExtremeFilter<Extreme::Max>(buffers, n);
}

bool MinimumFilter(const NeighbourhoodBuffers& buffers, int n) {
    return SingleExtremeFilter<Extreme::Min>(buffers, n);
}

bool MidpointFilter(const NeighbourhoodBuffers& buffers, int n) {
    return BothExtremesFilter(buffers, n, MidpointRows);
}

bool RangeFilter(const NeighbourhoodBuffers& buffers, int n) {
    return BothExtremesFilter(buffers, n, RangeRows);
}
