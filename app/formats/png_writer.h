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
#include <span>

// Takes the next piece of the file, in order; false ends the encoding (the
// piece could not be written).
using PngSink = std::function<bool(std::span<const uint8_t> bytes)>;

enum class PngWriteResult {
    Written,
    NoImage,     // a null image: nothing went to the sink
    OutOfMemory, // a buffer could not be allocated: nothing went to the sink
    SinkFailed,  // the sink refused a piece: what it took is an incomplete file
};

// The most compressed bytes one IDAT chunk carries; the zlib stream is cut
// into chunks of this size, the last one shorter.
inline constexpr size_t PngIdatChunkBytes = size_t(1) << 20;

// Writes image as an 8-bit PNG:
// - Format_Grayscale8 and Format_Grayscale16 as grey (colour type 0; 16-bit
//   grey keeps its high byte, rounded);
// - a format with an alpha channel as RGBA, not premultiplied (colour type 6);
// - every other format as RGB (colour type 2).
// Every row is compressed before the first byte goes to the sink, so a lack
// of memory leaves the sink untouched. Positive dots per metre in both
// directions go into a pHYs chunk; text and colour-space metadata are not
// written.
PngWriteResult WritePng(const QImage& image, const PngSink& sink);
