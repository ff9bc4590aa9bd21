// Large pixel buffers, kept for the next command that needs one of the same
// size.
//
// An image command on a 20-megapixel photograph allocates and frees buffers
// of 20 to 60 MB (working copies, results, layer copies). The C library maps
// each from the system afresh and unmaps it when freed, so every first write
// to each of its thousands of pages takes a page fault: on a virtual machine
// that cost more than the median filter itself. Buffers made here come from a
// few spares that stay mapped instead; what they hold is never read, only
// overwritten.
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <memory>

struct SpareBufferReturn {
    void operator()(uint8_t* data) const;
};
using PixelBuffer = std::unique_ptr<uint8_t[], SpareBufferReturn>;

// `bytes` uninitialised bytes, from the spares when one has that size; null
// when there is no memory. Small buffers come straight from the heap.
PixelBuffer TakePixelBuffer(std::size_t bytes);

// A new image whose pixels are uninitialised (like QImage's own constructor),
// with the stride QImage would give it, its buffer taken as above. A null
// image when there is no memory.
QImage PooledImage(int width, int height, QImage::Format format);

// Gives `to` what QImage::copy() keeps of `from` besides the pixels:
// resolution, offset, device pixel ratio, colour space and text.
void CopyImageMetadata(const QImage& from, QImage& to);

// Frees the spare buffers (a document closes, memory runs short).
void ReleaseSpareImageBuffers();

// Bytes held by spare buffers now.
std::size_t SpareImageBufferBytes();
