// Window sums: the integer sum of the n x n samples around every pixel, per
// byte of a pixel, for the arithmetic mean and Sharpen.
//
// Each source row is summed horizontally once (replicated edges; directly
// for small windows, by doubling for large ones) and kept in a ring of
// n + 1 rows (for n <= 257); the window sum of row y is the running vertical sum of those
// rows, updated by one entering and one leaving row. Moving the window one
// pixel costs the same for every n.
#pragma once

#include "imaging/neighbourhood_buffers.h"

#include <cstdint>
#include <vector>

// x / divisor, truncated, for 0 <= x <= largest, as a multiply and a shift
// where that is exact (every window size up to 2897), a division otherwise.
struct ExactDivider {
    uint32_t divisor = 1;
    uint32_t multiplier = 0; // 0: divide
    int shift = 0;

    ExactDivider() = default;
    ExactDivider(uint32_t divisor, uint32_t largest);
    uint32_t operator()(uint32_t x) const {
        return multiplier ? static_cast<uint32_t>((uint64_t(x) * multiplier) >> shift)
                          : x / divisor;
    }
};

// The window sums of one band's rows. Allocates everything in the
// constructor; start() and next() allocate nothing.
class WindowSumRows {
public:
    WindowSumRows(const NeighbourhoodBuffers& buffers, int n);

    // The sums of row y (restarts the running sums).
    void start(int y);
    // The sums of the next row.
    void next();
    int row() const { return y_; }
    // rowBytes() sums, one per byte of the row.
    const uint32_t* sums() const { return sums_.data(); }

private:
    // The horizontal sums of source row r: from the ring when the sums are
    // narrow, else computed into `wideSlot` (0 or 1) unless already there.
    const void* horizontal(int r, int wideSlot);
    void sumRow(int r, void* out);

    NeighbourhoodBuffers buffers_;
    int n_ = 1;
    int half_ = 0;
    bool narrow_ = true; // horizontal sums fit 16 bits (n <= 257)
    int slots_ = 1;
    int y_ = 0;
    std::vector<uint8_t> extended_;
    std::vector<uint16_t> span_, otherSpan_; // doubling sums of large windows
    std::vector<uint16_t> ring16_;
    std::vector<uint32_t> ring32_;
    std::vector<int> slotRow_; // source row held by each slot, -1 none
    std::vector<uint32_t> sums_;
};

// Walks every row's window sums in row bands over the cores and stores what
// `compute(y, sums, outputRow)` writes into the output row.
template <typename Compute>
void ForEachWindowSumRow(const NeighbourhoodBuffers& buffers, int n, Compute compute) {
    RunInRowBands(
        buffers.height, buffers.rowBytes(),
        [&] {
            struct Workspace {
                WindowSumRows sums;
                std::vector<uint8_t> row;
            };
            return Workspace{WindowSumRows(buffers, n), std::vector<uint8_t>(buffers.rowBytes())};
        },
        [&](auto& work, int firstRow, int endRow) {
            for (int y = firstRow; y < endRow; ++y) {
                if (y == firstRow)
                    work.sums.start(y);
                else
                    work.sums.next();
                uint8_t* row = OutputRow(buffers, y, work.row.data());
                compute(y, work.sums.sums(), row);
                StoreRow(buffers, y, row);
            }
        });
}

// Arithmetic mean: the window sum divided by n and again by n, both
// truncating (the sum divided by n x n, truncated). False, with the
// destination unchanged, for invalid buffers or window size.
bool MeanFilter(const NeighbourhoodBuffers& buffers, int n);
