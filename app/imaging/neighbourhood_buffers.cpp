/*
 * Builds the shared calling form for neighbourhood routines from a pair of pixel views, checks it,
 * and supplies row helpers that pad a source row with its edge pixels and store a computed row
 * under the channel mask. Routines validate their buffers with ValidBuffers first, compute each
 * row into the row OutputRow chooses, then pass it to StoreRow.
 */
#include "imaging/neighbourhood_buffers.h"

#include <cstring>

NeighbourhoodBuffers BuffersOf(const ConstPixelView& source, const PixelView& destination) {
    NeighbourhoodBuffers buffers;
    // Views of different sizes leave the defaults (null pointers, zero size), which ValidBuffers
    // rejects.
    if (source.width != destination.width || source.height != destination.height)
        return buffers;
    buffers.source = source.firstRow;
    buffers.width = source.width;
    buffers.height = source.height;
    buffers.destination = destination.firstRow;
    buffers.bytesPerPixel = 3;
    buffers.sourceStride = source.stride;
    buffers.destinationStride = destination.stride;
    buffers.mask = AllChannels;
    return buffers;
}

bool ValidBuffers(const NeighbourhoodBuffers& buffers) {
    if (!buffers.source || !buffers.destination)
        return false;
    if (buffers.bytesPerPixel < 1 || buffers.bytesPerPixel > 8)
        return false;
    if (buffers.width <= 0 || buffers.height <= 0)
        return false;
    const int64_t rowBytes = int64_t(buffers.width) * buffers.bytesPerPixel;
    // The halved INT32_MAX bound keeps rowBytes(), an int product, clear of overflow.
    return rowBytes <= INT32_MAX / 2 && buffers.sourceStride >= rowBytes &&
           buffers.destinationStride >= rowBytes;
}

bool NormaliseWindowSize(int& n) {
    if (n < 1 || n > MaxWindowSize)
        return false;
    // Setting the low bit raises an even size to the next odd one: 4 becomes 5, 4094 becomes 4095,
    // and 7 stays 7.
    n |= 1;
    return n <= MaxWindowSize;
}

void ExtendRow(const uint8_t* row, int width, int bytesPerPixel, int half, uint8_t* out) {
    const std::size_t pixel = bytesPerPixel;
    for (int k = 0; k < half; ++k)
        std::memcpy(out + k * pixel, row, pixel);
    // For width 3, one byte per pixel and half 2, the row abc becomes aaabccc.
    std::memcpy(out + half * pixel, row, width * pixel);
    const uint8_t* last = row + (width - 1) * pixel;
    uint8_t* right = out + (half + width) * pixel;
    for (int k = 0; k < half; ++k)
        std::memcpy(right + k * pixel, last, pixel);
}

void StoreRow(const NeighbourhoodBuffers& buffers, int y, const uint8_t* computed) {
    uint8_t* out = buffers.destinationRow(y);
    // OutputRow hands out the destination row itself when every byte is selected, so there is
    // nothing to copy.
    if (out == computed)
        return;
    // One bit per byte of a pixel: 7 for three bytes per pixel.
    const int all = (1 << buffers.bytesPerPixel) - 1;
    const int selected = buffers.selectedBytes();
    if (selected == all) {
        std::memcpy(out, computed, buffers.rowBytes());
        return;
    }
    if (selected == 0)
        return;
    const int bpp = buffers.bytesPerPixel;
    // Only the selected byte positions of each pixel are written; with mask 5 and three bytes per
    // pixel, bytes 0 and 2 change and byte 1 keeps its old value.
    for (int byte = 0; byte < bpp; ++byte)
        if (buffers.selects(byte))
            for (int i = byte; i < buffers.rowBytes(); i += bpp)
                out[i] = computed[i];
}
