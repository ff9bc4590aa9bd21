// What every neighbourhood routine shares: the calling form (source and
// destination bytes, 1 to 8 bytes per pixel, a channel mask with one bit per
// byte of a pixel), the window size rule, replicated row edges, masked row
// stores and the split of the output rows into bands that run on all cores.
//
// Edge rule: a window sample whose column or row lies outside the image is
// taken from the nearest edge pixel (column and row clamped independently),
// which is OpenCV's BORDER_REPLICATE.
#pragma once

#include "imaging/pixel_access.h"
#include "model/row_bands.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

// Hot row kernels are compiled twice, for AVX2 and for the baseline, and the
// loader picks one for the machine; their loops run in fixed blocks so the
// compiler vectorises them at -O2. ThreadSanitizer builds use the baseline
// only: the loader runs the choosing code before the sanitizer is ready.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define ORVALIS_ROW_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define ORVALIS_ROW_KERNEL
#endif
#define ORVALIS_INLINE_KERNEL [[gnu::always_inline]] inline

// Source and destination must not overlap: every routine reads rows around
// the one it writes.
struct NeighbourhoodBuffers {
    const uint8_t* source = nullptr;
    int width = 0;
    int height = 0;
    uint8_t* destination = nullptr;
    int bytesPerPixel = 3;
    int sourceStride = 0;
    int destinationStride = 0;
    ChannelMask mask = AllChannels; // bit k selects byte k of a pixel

    int rowBytes() const { return width * bytesPerPixel; }
    const uint8_t* sourceRow(int y) const {
        return source + static_cast<std::ptrdiff_t>(y) * sourceStride;
    }
    uint8_t* destinationRow(int y) const {
        return destination + static_cast<std::ptrdiff_t>(y) * destinationStride;
    }
    // The bytes of a pixel the mask selects.
    int selectedBytes() const { return mask & ((1 << bytesPerPixel) - 1); }
    bool selects(int byte) const { return (mask >> byte) & 1; }
};

// The view pair as routine arguments (3 bytes per pixel, all channels). Views
// of different sizes give buffers that every routine refuses.
NeighbourhoodBuffers BuffersOf(const ConstPixelView& source, const PixelView& destination);

// Largest window side. Bounds the per-window counts (32 bits) and the work a
// script can ask for; the dialog stops at 99.
inline constexpr int MaxWindowSize = 4095;

// Non-null pixels, 1 to 8 bytes per pixel, a positive size and strides that
// hold a row.
bool ValidBuffers(const NeighbourhoodBuffers& buffers);

// An even window size is raised by one. False for sizes below 1 or above
// MaxWindowSize (after raising).
bool NormaliseWindowSize(int& n);

// Row `row` widened by `half` copies of its first pixel on the left and of its
// last pixel on the right: (width + 2 half) x bytesPerPixel bytes.
void ExtendRow(const uint8_t* row, int width, int bytesPerPixel, int half, uint8_t* out);

// Writes the selected bytes of `computed` (a row of rowBytes()) into row y of
// the destination; the other bytes and the row padding stay as they are.
// Nothing to do when `computed` is that row already.
void StoreRow(const NeighbourhoodBuffers& buffers, int y, const uint8_t* computed);

// Where a routine computes row y: straight into the destination when every
// byte of a pixel is selected, into `scratch` (rowBytes()) otherwise; then
// StoreRow(buffers, y, that row).
inline uint8_t* OutputRow(const NeighbourhoodBuffers& buffers, int y, uint8_t* scratch) {
    return buffers.selectedBytes() == (1 << buffers.bytesPerPixel) - 1 ? buffers.destinationRow(y)
                                                                       : scratch;
}


// Index of the source row or column that stands for position p.
inline int ClampIndex(int p, int size) {
    return p < 0 ? 0 : (p >= size ? size - 1 : p);
}
