/*
 * Computes, for every pixel, the median of its n x n neighbourhood and writes it to the
 * destination. MedianFilter rejects invalid buffers or window sizes, copies rows unchanged for n =
 * 1, and otherwise picks one of two kernels. For n = 3 the kernel sorts columns of three on rows
 * extended by one pixel on each side. For larger n it keeps per-column histograms, sliding them
 * down one row band at a time. Each band is handled separately, so all state lives in per-band
 * work objects.
 */
#include "imaging/window_median.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

// Inner loop length of MedianOfNineRow: full blocks of 32 bytes, then a scalar tail for the
// remaining count % 32 bytes.
constexpr int Block = 32;

// --- n = 3 ------------------------------------------------------------------------

ORVALIS_INLINE_KERNEL void Sort2(uint8_t& a, uint8_t& b) {
    // Compare-swap: afterwards a <= b, and equal values are left as they are.
    const uint8_t low = a < b ? a : b;
    const uint8_t high = a < b ? b : a;
    a = low;
    b = high;
}

// After Sort2, a <= b, so b becomes min(max, c) and the result is max(min, that). For example (7,
// 2, 5): a = 2, b = 7, then b = min(7, 5) = 5, and the result is max(2, 5) = 5.
ORVALIS_INLINE_KERNEL uint8_t Median3(uint8_t a, uint8_t b, uint8_t c) {
    Sort2(a, b);
    b = b < c ? b : c; // min(max(a, b), c)
    return a > b ? a : b;
}

// The median of nine for every byte of a row, from three extended rows: each
// of the three columns of a window is sorted (low, middle, high), then the
// median is that of the largest low, the median middle and the smallest high.
// Everything stays in registers; sorting each column once per window instead
// of once per row costs fewer cycles than storing and reloading the sorted
// rows.
ORVALIS_INLINE_KERNEL void SortColumn(const uint8_t* __restrict r0, const uint8_t* __restrict r1,
                                      const uint8_t* __restrict r2, int k, uint8_t& low,
                                      uint8_t& middle, uint8_t& high) {
    // Three compare-swaps on (a,b), (b,c), (a,b) sort the column ascending. For example 9, 1, 5
    // gives 1,9 then 5,9 then 1,5, so the column becomes 1, 5, 9.
    uint8_t a = r0[k], b = r1[k], c = r2[k];
    Sort2(a, b);
    Sort2(b, c);
    Sort2(a, b);
    low = a;
    middle = b;
    high = c;
}

// k is a byte offset into the extended rows, and the three columns k, k + bpp and k + 2 * bpp are
// the same byte lane of three neighbouring pixels. Because the extended rows start one pixel
// early, output byte k is centred on extended byte k + bpp.
ORVALIS_INLINE_KERNEL uint8_t MedianOfNineAt(const uint8_t* __restrict r0,
                                             const uint8_t* __restrict r1,
                                             const uint8_t* __restrict r2, int k, int bpp) {
    uint8_t l0, m0, h0, l1, m1, h1, l2, m2, h2;
    SortColumn(r0, r1, r2, k, l0, m0, h0);
    SortColumn(r0, r1, r2, k + bpp, l1, m1, h1);
    SortColumn(r0, r1, r2, k + 2 * bpp, l2, m2, h2);
    uint8_t lowest = l0 > l1 ? l0 : l1;
    lowest = lowest > l2 ? lowest : l2;
    uint8_t highest = h0 < h1 ? h0 : h1;
    highest = highest < h2 ? highest : h2;
    return Median3(lowest, Median3(m0, m1, m2), highest);
}

ORVALIS_ROW_KERNEL void MedianOfNineRow(const uint8_t* __restrict r0, const uint8_t* __restrict r1,
                                        const uint8_t* __restrict r2, uint8_t* __restrict out,
                                        int count, int bpp) {
    // count is the row's byte count, so every byte of every pixel gets a median, always taken over
    // its own lane only.
    int i = 0;
    for (; i + Block <= count; i += Block)
        for (int j = 0; j < Block; ++j)
            out[i + j] = MedianOfNineAt(r0, r1, r2, i + j, bpp);
    for (; i < count; ++i)
        out[i] = MedianOfNineAt(r0, r1, r2, i, bpp);
}

void MedianOfNine(const NeighbourhoodBuffers& buffers) {
    const int bpp = buffers.bytesPerPixel;
    // One source row widened by two pixels, one extra on each side, as ExtendRow is called with 1.
    const std::size_t extended = static_cast<std::size_t>(buffers.width + 2) * bpp;
    RunInRowBands(
        buffers.height, buffers.rowBytes(),
        [&] {
            // Three extended source rows and the output.
            return std::vector<uint8_t>(extended * 3 + buffers.rowBytes());
        },
        [&](std::vector<uint8_t>& work, int firstRow, int endRow) {
            uint8_t* rows[3] = {work.data(), work.data() + extended, work.data() + 2 * extended};
            uint8_t* out = work.data() + 3 * extended;
            // Slot of row r is r mod 3, so the three consecutive rows of a window never share a
            // slot. -2 matches no row, so the first window loads everything. For example, moving
            // from y = 5 (rows 4, 5, 6 in slots 1, 2, 0) to y = 6 loads only row 7, into slot 1.
            // At clamped edges a repeated row is found already held and is not reloaded.
            int held[3] = {-2, -2, -2}; // source row in each slot
            for (int y = firstRow; y < endRow; ++y) {
                const uint8_t* window[3];
                for (int k = 0; k < 3; ++k) {
                    const int r = ClampIndex(y - 1 + k, buffers.height);
                    const int slot = (r + 3) % 3;
                    if (held[slot] != r) {
                        ExtendRow(buffers.sourceRow(r), buffers.width, bpp, 1, rows[slot]);
                        held[slot] = r;
                    }
                    window[k] = rows[slot];
                }
                // The median row is written wherever OutputRow points, either the destination or
                // the band's scratch `out`, and is then handed to StoreRow.
                uint8_t* row = OutputRow(buffers, y, out);
                MedianOfNineRow(window[0], window[1], window[2], row, buffers.rowBytes(), bpp);
                StoreRow(buffers, y, row);
            }
        });
}

// --- constant-time histograms -----------------------------------------------------

// Columns per stripe: their histograms (544 bytes each) stay within about
// 256 KB.
constexpr int StripeColumns = 448;

// Counts of one image column's samples over the current n rows: coarse[b] counts values whose high
// nibble is b, and fine[v] counts each value v.
struct ColumnHistogram {
    std::array<uint16_t, 16> coarse;
    std::array<uint16_t, 256> fine;
};

// The unsigned wrap of add - remove is harmless: the window count never drops below the removed
// count, so the sum stays exact modulo 2^32.
ORVALIS_INLINE_KERNEL void AddCounts16(uint32_t* __restrict window, const uint16_t* __restrict add,
                                       const uint16_t* __restrict remove) {
    for (int b = 0; b < 16; ++b)
        window[b] += uint32_t(add[b]) - uint32_t(remove[b]);
}

// The median of one byte lane for the output columns [x0, x1) of rows
// [y0, y1). Column histograms cover [c0, c1), every column any of those
// windows reads.
class StripeMedian {
public:
    // Histograms are needed for one stripe plus half columns on each side, capped at the image
    // width.
    explicit StripeMedian(const NeighbourhoodBuffers& buffers, int n)
        : buffers_(buffers), n_(n), half_(n / 2),
          columns_(std::min(buffers.width, StripeColumns + 2 * half_)) {}

    // Builds the column histograms for row y0 from scratch, then slides them down one row per
    // output row.
    void run(int lane, int x0, int x1, int y0, int y1) {
        const int width = buffers_.width, height = buffers_.height;
        const int bpp = buffers_.bytesPerPixel;
        c0_ = std::max(0, x0 - half_);
        const int c1 = std::min(width, x1 + half_);
        const int count = c1 - c0_;
        // Column histograms of rows y0 - half .. y0 + half.
        for (int c = 0; c < count; ++c) {
            ColumnHistogram& h = columns_[c];
            h.coarse.fill(0);
            h.fine.fill(0);
        }
        // Rows are clamped, so edge rows count several times. For example, y0 = 0 and n = 5 count
        // rows 0, 0, 0, 1, 2.
        for (int k = -half_; k <= half_; ++k) {
            const uint8_t* row = buffers_.sourceRow(ClampIndex(y0 + k, height)) + lane;
            for (int c = 0; c < count; ++c) {
                const uint8_t v = row[(c0_ + c) * bpp];
                ++columns_[c].coarse[v >> 4];
                ++columns_[c].fine[v];
            }
        }
        // Zero-based rank of the median. For example, n = 5 gives 25 / 2 = 12, the 13th smallest
        // of 25.
        const uint32_t rank = static_cast<uint32_t>(n_) * static_cast<uint32_t>(n_) / 2;
        for (int y = y0; y < y1; ++y) {
            if (y > y0) {
                const int leaving = ClampIndex(y - half_ - 1, height);
                const int entering = ClampIndex(y + half_, height);
                // When clamping maps the leaving and the entering row to the same row, the
                // histograms would not change, so the update is skipped.
                if (leaving != entering) {
                    const uint8_t* out = buffers_.sourceRow(leaving) + lane;
                    const uint8_t* in = buffers_.sourceRow(entering) + lane;
                    for (int c = 0; c < count; ++c) {
                        const uint8_t o = out[(c0_ + c) * bpp], i = in[(c0_ + c) * bpp];
                        ColumnHistogram& h = columns_[c];
                        --h.coarse[o >> 4];
                        --h.fine[o];
                        ++h.coarse[i >> 4];
                        ++h.fine[i];
                    }
                }
            }
            medianRow(lane, x0, x1, y, rank);
        }
    }

private:
    // x may lie up to half outside [x0, x1); clamping to the image keeps the index inside [c0_,
    // c1).
    const ColumnHistogram& column(int x) const {
        return columns_[ClampIndex(x, buffers_.width) - c0_];
    }

    void medianRow(int lane, int x0, int x1, int y, uint32_t rank) {
        std::array<uint32_t, 16> coarse{};
        for (int k = -half_; k <= half_; ++k) {
            const ColumnHistogram& h = column(x0 + k);
            for (int b = 0; b < 16; ++b)
                coarse[b] += h.coarse[b];
        }
        // Fine bins of bucket b are those of the window at position at[b].
        std::array<int, 16> at;
        // at[b] is the window position that fine_[b] currently describes; INT32_MIN means not yet
        // built in this row.
        at.fill(INT32_MIN);
        uint8_t* out = buffers_.destinationRow(y) + lane;
        const int bpp = buffers_.bytesPerPixel;
        for (int x = x0; x < x1; ++x) {
            if (x > x0)
                AddCounts16(coarse.data(), column(x + half_).coarse.data(),
                            column(x - half_ - 1).coarse.data());
            uint32_t below = 0;
            int bucket = 0;
            // below counts the samples in lower buckets, and the loop stops at the first bucket
            // whose cumulative count exceeds rank. For example, with rank 12, coarse[0] = 10 and
            // coarse[1] = 5, it ends at bucket 1 with below = 10.
            while (below + coarse[bucket] <= rank)
                below += coarse[bucket++];
            uint32_t* fine = fine_[bucket].data();
            const int base = bucket * 16;
            // A bucket is rebuilt when it was never built or lags by more than n positions;
            // catching up would read two columns per skipped position.
            if (at[bucket] == INT32_MIN || x - at[bucket] > n_) {
                std::fill_n(fine, 16, 0u);
                for (int k = -half_; k <= half_; ++k) {
                    const uint16_t* bins = column(x + k).fine.data() + base;
                    for (int b = 0; b < 16; ++b)
                        fine[b] += bins[b];
                }
            } else {
                // Replays every skipped window move for this bucket only, so fine again matches
                // the window at x.
                for (int p = at[bucket] + 1; p <= x; ++p)
                    AddCounts16(fine, column(p + half_).fine.data() + base,
                                column(p - half_ - 1).fine.data() + base);
            }
            at[bucket] = x;
            int v = 0;
            // Continues the count from below inside the bucket. In the example above, the first v
            // where 10 plus the cumulative fine count exceeds 12 is chosen.
            while (below + fine[v] <= rank)
                below += fine[v++];
            out[x * bpp] = static_cast<uint8_t>(base + v);
        }
    }

    NeighbourhoodBuffers buffers_;
    int n_;
    int half_;
    std::vector<ColumnHistogram> columns_;
    // Fine bins per coarse bucket, reused across rows; whether they are valid is tracked only by
    // `at`.
    std::array<std::array<uint32_t, 16>, 16> fine_{};
    // First image column the histograms cover; set by run and read by column().
    int c0_ = 0;
};

// Each row band gets its own StripeMedian. Within a band, histograms are rebuilt for each stripe
// of StripeColumns output columns and for each selected lane.
void HistogramMedian(const NeighbourhoodBuffers& buffers, int n) {
    RunInRowBands(
        buffers.height, buffers.rowBytes(), [&] { return StripeMedian(buffers, n); },
        [&](StripeMedian& stripe, int firstRow, int endRow) {
            for (int x0 = 0; x0 < buffers.width; x0 += StripeColumns) {
                const int x1 = std::min(buffers.width, x0 + StripeColumns);
                for (int lane = 0; lane < buffers.bytesPerPixel; ++lane)
                    if (buffers.selects(lane))
                        stripe.run(lane, x0, x1, firstRow, endRow);
            }
        });
}

} // namespace

bool MedianFilter(const NeighbourhoodBuffers& buffers, int n) {
    if (!ValidBuffers(buffers) || !NormaliseWindowSize(n))
        return false;
    if (n == 1) {
        // A 1 x 1 window's median is the pixel itself, so source rows are stored as they are.
        for (int y = 0; y < buffers.height; ++y)
            StoreRow(buffers, y, buffers.sourceRow(y));
        return true;
    }
    if (n == 3)
        MedianOfNine(buffers);
    else
        HistogramMedian(buffers, n);
    return true;
}
