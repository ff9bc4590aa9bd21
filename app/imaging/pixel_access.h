// How image operations reach the pixels of a 24-bit image, the two grey
// values they use, and single-channel byte buffers.
//
// Pixel layout (QImage::Format_BGR888): three bytes per pixel, blue, green,
// red; rows top to bottom; pixel (x, y) at firstRow + y * stride + 3 * x. The
// stride is at least 3 * width and a multiple of 4: the bytes after a row's
// last pixel are padding that no operation reads into a result or writes.
// Every loop takes the stride from the view, never from the width.
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Selects channels by bit: 1 blue (byte 0 of a pixel), 2 green (byte 1),
// 4 red (byte 2); 7 all three.
using ChannelMask = int;
inline constexpr ChannelMask BlueChannel = 1;
inline constexpr ChannelMask GreenChannel = 2;
inline constexpr ChannelMask RedChannel = 4;
inline constexpr ChannelMask AllChannels = 7;

enum class PixelAccess { Read, Write, ReadWrite };

// The pixels of a whole image, readable only.
struct ConstPixelView {
    const uint8_t* firstRow = nullptr; // byte 0 of pixel (0, 0)
    int stride = 0;                    // bytes from one row start to the next
    int width = 0;
    int height = 0;

    const uint8_t* row(int y) const { return firstRow + static_cast<std::ptrdiff_t>(y) * stride; }
};

// The pixels of a whole image, as locked for `mode`.
struct PixelView {
    uint8_t* firstRow = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;
    PixelAccess mode = PixelAccess::ReadWrite;

    uint8_t* row(int y) const { return firstRow + static_cast<std::ptrdiff_t>(y) * stride; }
    operator ConstPixelView() const { return {firstRow, stride, width, height}; }
};

// The view of a Format_BGR888 image, valid until the image is changed or
// destroyed; a QImage is plain memory, so there is nothing to unlock
// afterwards. Nothing for a null image or another format (an operation then
// stops and changes nothing). A writable view detaches the image from the
// copies it shares its pixels with, so writing never shows through another
// QImage; that detach can fail for lack of memory, which also gives nothing.
std::optional<PixelView> LockPixels(QImage& image, PixelAccess mode);
std::optional<ConstPixelView> ReadPixels(const QImage& image);

// (222 R + 707 G + 71 B) / 1000, truncated. The weights add up to 1000, so
// white stays 255.
inline uint8_t LumaGrey(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<uint8_t>((222 * red + 707 * green + 71 * blue) / 1000);
}

// The grey value of histograms, background estimates, relief and colour
// schemes: the blue byte, which is the grey value of a grey image.
inline uint8_t FirstByteGrey(const uint8_t* pixel) {
    return pixel[0];
}

// A deep copy in Format_BGR888 that shares nothing with `image` (other
// formats are converted). Null when `image` is null or memory runs out.
QImage CopyImage(const QImage& image);

// A new Format_BGR888 image of this size; its pixels are not initialised.
// Null for a size that is not positive or when memory runs out.
QImage NewImage(int width, int height);

// One byte per pixel, row after row with no gaps (stride = width).
struct GreyBuffer {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;

    uint8_t* row(int y) { return bytes.data() + static_cast<std::ptrdiff_t>(y) * width; }
    const uint8_t* row(int y) const {
        return bytes.data() + static_cast<std::ptrdiff_t>(y) * width;
    }
};

// The blue byte of every pixel.
GreyBuffer ExtractFirstByte(const ConstPixelView& source);

// Writes each byte of `grey` into all three channels of its pixel. The buffer
// must have the view's size; nothing is written otherwise (false).
bool WriteGreyBuffer(const PixelView& destination, const GreyBuffer& grey);
