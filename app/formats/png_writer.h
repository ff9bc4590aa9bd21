// The PNG encoder of the document's image stream. Qt's writer (libpng over
// zlib) spends seconds deflating a 20-megapixel image; this one filters every
// row with PNG's Average filter and deflates all rows in one call of
// libdeflate's fastest level: several times faster, for a file a few percent
// larger. The result is a plain PNG that any reader opens: the signature,
// IHDR, pHYs when the image has a resolution, one zlib stream split into IDAT
// chunks, IEND.
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

// Takes the next piece of the file, in order; false ends the writing (the
// piece could not be written).
using PngSink = std::function<bool(std::span<const uint8_t> bytes)>;

// The most compressed bytes one IDAT chunk carries; the zlib stream is cut
// into chunks of this size, the last one shorter.
inline constexpr size_t PngIdatChunkBytes = size_t(1) << 20;

// An image filtered and compressed, with what the chunks around its pixel
// data say: a PNG waiting to be written.
struct EncodedPng {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t colourType = 0;  // 0 grey, 2 RGB, 6 RGBA; always 8 bits a sample
    int dotsPerMeterX = 0;   // a pHYs chunk when both are positive
    int dotsPerMeterY = 0;
    std::unique_ptr<uint8_t[]> zlibStream; // the data of the IDAT chunks
    size_t zlibStreamSize = 0;
};

// Filters and compresses image for an 8-bit PNG:
// - Format_Grayscale8 and Format_Grayscale16 as grey (colour type 0; 16-bit
//   grey keeps its high byte, rounded);
// - a format with an alpha channel as RGBA, not premultiplied (colour type 6);
// - every other format as RGB (colour type 2).
// Text and colour-space metadata are not kept. Nothing for a null image or
// when memory runs out; then nothing needs undoing, as nothing was written.
std::optional<EncodedPng> EncodePng(const QImage& image);

// Writes the PNG file to the sink piece by piece; false as soon as the sink
// refuses a piece (nothing more is offered), and what it took is then an
// incomplete file.
bool WritePng(const EncodedPng& png, const PngSink& sink);
