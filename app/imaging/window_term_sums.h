// Exact window sums of per-value terms: every sample value v (0..255) stands
// for an integer term[v], and the sum of the terms over the n x n window of
// every pixel is kept in 128-bit integers, so running sums that add the
// entering samples and subtract the leaving ones never drift, and moving the
// window costs the same for every n.
//
// Each band keeps one running sum per column of the row (the terms of the n
// rows around it, updated by one entering and one leaving row) and walks a
// running sum across those column sums for every row (one entering and one
// leaving column per pixel). Edges are replicated as everywhere else.
//
// The real-valued means build their terms as fixed-point numbers
// (fixed_point_terms.h); the sums themselves are exact, so the results do not
// depend on the order of the additions, the row bands or the thread count.
#pragma once

#include "imaging/neighbourhood_buffers.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Two's complement arithmetic on the unsigned type wraps by definition; a
// window sum read back as WideSum is exact whenever its true value lies in
// the signed range, which the term builders guarantee.
using WideSum = __int128;
using WideTerms = std::array<unsigned __int128, 256>;

template <int tableCount> struct TermSumWorkspace {
    // Per table: the column sums of one row, widened by `half` copies of the
    // edge columns on both sides, one per byte of a pixel.
    std::array<std::vector<unsigned __int128>, tableCount> columns;
    std::vector<uint8_t> row; // the output row when the mask leaves bytes out
};

namespace term_sums_detail {

// columns[i] = sum over the window rows of row y of term[byte i].
inline void StartColumns(const NeighbourhoodBuffers& buffers, int half, int y,
                         const WideTerms& term, unsigned __int128* columns) {
    const int count = buffers.rowBytes();
    std::fill(columns, columns + count, 0);
    const int height = buffers.height;
    const int first = y - half, last = y + half;
    // Rows beyond the top and the bottom repeat the edge rows: each distinct
    // row once, times its repetitions.
    for (int r = std::max(first, 0); r <= std::min(last, height - 1); ++r) {
        unsigned __int128 times = 1;
        if (r == 0)
            times += static_cast<unsigned>(std::max(0, -first));
        if (r == height - 1)
            times += static_cast<unsigned>(std::max(0, last - (height - 1)));
        const uint8_t* source = buffers.sourceRow(r);
        for (int i = 0; i < count; ++i)
            columns[i] += times * term[source[i]];
    }
}

// columns += term[entering] - term[leaving], byte by byte.
inline void SlideColumns(const uint8_t* __restrict entering, const uint8_t* __restrict leaving,
                         int count, const WideTerms& term, unsigned __int128* __restrict columns) {
    for (int i = 0; i < count; ++i)
        columns[i] += term[entering[i]] - term[leaving[i]];
}

// Copies the first and last pixel's column results `half` times outwards,
// into the `half` extra columns on either side of `width` pixels.
template <typename Value> void ReplicateEdges(Value* columns, int width, int bpp, int half) {
    Value* first = columns + static_cast<std::ptrdiff_t>(half) * bpp;
    Value* last = first + static_cast<std::ptrdiff_t>(width - 1) * bpp;
    for (int k = 1; k <= half; ++k)
        for (int b = 0; b < bpp; ++b) {
            first[-k * bpp + b] = first[b];
            last[k * bpp + b] = last[b];
        }
}

} // namespace term_sums_detail

// For every pixel and every byte the mask selects, hands the window sums of
// the `tableCount` term tables to finish(sums) (a const WideSum*) and stores
// the byte it returns. Everything is allocated before the first row is
// written; the sums need n <= MaxWindowSize and terms whose window sums stay
// inside the signed 128-bit range.
template <int tableCount, typename Finish>
void ForEachWindowTermSum(const NeighbourhoodBuffers& buffers, int n,
                          const std::array<const WideTerms*, tableCount>& terms, Finish finish) {
    using namespace term_sums_detail;
    const int half = n / 2;
    const int width = buffers.width, height = buffers.height;
    const int bpp = buffers.bytesPerPixel;
    const int count = buffers.rowBytes();
    const std::size_t extended = (static_cast<std::size_t>(width) + 2 * half) * bpp;
    RunInRowBands(
        height, buffers.rowBytes(),
        [&] {
            TermSumWorkspace<tableCount> work;
            for (auto& columns : work.columns)
                columns.resize(extended);
            work.row.resize(count);
            return work;
        },
        [&](TermSumWorkspace<tableCount>& work, int firstRow, int endRow) {
            for (int y = firstRow; y < endRow; ++y) {
                for (int t = 0; t < tableCount; ++t) {
                    unsigned __int128* columns = work.columns[t].data() + half * bpp;
                    if (y == firstRow) {
                        StartColumns(buffers, half, y, *terms[t], columns);
                    } else {
                        const int leaving = ClampIndex(y - 1 - half, height);
                        const int entering = ClampIndex(y + half, height);
                        if (leaving != entering)
                            SlideColumns(buffers.sourceRow(entering), buffers.sourceRow(leaving),
                                         count, *terms[t], columns);
                    }
                    ReplicateEdges(work.columns[t].data(), width, bpp, half);
                }
                uint8_t* out = OutputRow(buffers, y, work.row.data());
                for (int lane = 0; lane < bpp; ++lane) {
                    if (!buffers.selects(lane))
                        continue;
                    // Running sums across the extended column sums: the window
                    // of pixel x covers extended columns x .. x + n - 1.
                    unsigned __int128 sums[tableCount];
                    for (int t = 0; t < tableCount; ++t) {
                        const unsigned __int128* columns = work.columns[t].data() + lane;
                        unsigned __int128 sum = 0;
                        for (int k = 0; k < n; ++k)
                            sum += columns[static_cast<std::ptrdiff_t>(k) * bpp];
                        sums[t] = sum;
                    }
                    for (int x = 0; x < width; ++x) {
                        WideSum values[tableCount];
                        for (int t = 0; t < tableCount; ++t)
                            values[t] = static_cast<WideSum>(sums[t]);
                        out[x * bpp + lane] = finish(static_cast<const WideSum*>(values));
                        if (x + 1 < width)
                            for (int t = 0; t < tableCount; ++t) {
                                const unsigned __int128* columns =
                                    work.columns[t].data() + lane +
                                    static_cast<std::ptrdiff_t>(x) * bpp;
                                sums[t] +=
                                    columns[static_cast<std::ptrdiff_t>(n) * bpp] - columns[0];
                            }
                    }
                }
                StoreRow(buffers, y, out);
            }
        });
}
