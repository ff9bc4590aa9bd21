/*
 * Implements the per-pixel colour operations on 24-bit views whose bytes run blue, green, red.
 * Each operation first turns its parameters into small tables: offsets, weighted terms, scheme
 * colours or an XOR pattern. It then makes one pass over the rows. The *Into functions check that
 * the views match and read a pixel's bytes before writing them, so source and destination may be
 * the same pixels. The QImage wrappers go through NewImageFrom, which returns a null image when
 * reading or locking fails.
 */
#include "imaging/color_operations.h"

#include "imaging/channel_tables.h"
#include "imaging/color_scheme_strip.h"
#include "imaging/neighbourhood_buffers.h"
#include "model/row_bands.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

bool SameSize(const ConstPixelView& a, const PixelView& b) {
    return a.firstRow && b.firstRow && a.width == b.width && a.height == b.height;
}

// Positions outside 0 to 512 act as the nearest end, so the offsets derived from them stay within
// -256 to 256.
int Position(int value) {
    return std::clamp(value, 0, MaxColorPosition);
}

// Adds a fixed offset and clamps: with offset 20, value 250 maps to 255 and 10 maps to 30.
LevelTable OffsetTable(int offset) {
    LevelTable table{};
    for (int v = 0; v < 256; ++v)
        table[v] = ClampByte(v + offset);
    return table;
}

// A new image of the source's size with `fill` computing its pixels.
template <typename Fill> QImage NewImageFrom(const QImage& source, Fill fill) {
    const std::optional<ConstPixelView> in = ReadPixels(source);
    if (!in)
        return QImage();
    QImage result = NewImage(in->width, in->height);
    const std::optional<PixelView> out = LockPixels(result, PixelAccess::Write);
    if (!out)
        return QImage();
    fill(*in, *out);
    return result;
}

ORVALIS_ROW_KERNEL void XorRow(uint8_t* __restrict row, size_t bytes,
                               const std::array<uint8_t, 48>& pattern) {
    // A local copy the row cannot alias, so the loop vectorises.
    uint8_t p[48];
    std::memcpy(p, pattern.data(), sizeof p);
    size_t i = 0;
    for (; i + sizeof p <= bytes; i += sizeof p)
        for (size_t j = 0; j < sizeof p; ++j)
            row[i + j] ^= p[j];
    // The tail restarts the pattern at 0. Since i is a multiple of 48, which is a multiple of 3,
    // p[j] still falls on the right channel. A row of 20 pixels is one 48-byte block plus 12 bytes
    // using p[0..11].
    for (size_t j = 0; i < bytes; ++i, ++j)
        row[i] ^= p[j];
}

} // namespace

void InvertPixels(const PixelView& pixels, ChannelMask mask) {
    // 255 - v is v XOR 255: each row is XORed with the pattern of the chosen
    // channels, 48 bytes (16 pixels) at a time.
    std::array<uint8_t, 48> pattern{};
    for (size_t i = 0; i < pattern.size(); ++i) {
        // Byte i of a pixel is blue, green or red for i % 3 = 0, 1 or 2.
        const ChannelMask channel = i % 3 == 0 ? BlueChannel : i % 3 == 1 ? GreenChannel : RedChannel;
        pattern[i] = (mask & channel) ? 0xFF : 0x00;
    }
    const auto rowBytes = static_cast<size_t>(pixels.width) * 3;
    RunInRowBands(
        pixels.height, rowBytes, [] { return 0; },
        [&](int, int firstRow, int endRow) {
            for (int y = firstRow; y < endRow; ++y)
                XorRow(pixels.row(y), rowBytes, pattern);
        });
}

void GrayscalePixels(const PixelView& pixels) {
    for (int y = 0; y < pixels.height; ++y) {
        uint8_t* p = pixels.row(y);
        for (int x = 0; x < pixels.width; ++x, p += 3) {
            // LumaGrey takes red, green, blue, so the bytes are passed in reverse order.
            const uint8_t grey = LumaGrey(p[2], p[1], p[0]);
            p[0] = grey;
            p[1] = grey;
            p[2] = grey;
        }
    }
}

QImage AdjustColors(const QImage& source, int red, int green, int blue) {
    const LevelTable blueTable = OffsetTable(Position(blue) - NeutralColorPosition);
    const LevelTable greenTable = OffsetTable(Position(green) - NeutralColorPosition);
    // Example: red at 300 gives offset 44, so a red value of 220 becomes 255 and 100 becomes 144.
    const LevelTable redTable = OffsetTable(Position(red) - NeutralColorPosition);
    return MappedImage(source, blueTable, greenTable, redTable);
}

bool SelectiveColorBrightnessInto(const ConstPixelView& source, const PixelView& destination,
                                  int red, int green, int blue) {
    if (!SameSize(source, destination))
        return false;
    // The three weighted terms as tables: k x v / 128 truncated toward zero,
    // which is what C++ integer division does.
    std::array<int, 256> blueTerm{}, greenTerm{}, redTerm{};
    const int kB = Position(blue) - NeutralColorPosition;
    const int kG = Position(green) - NeutralColorPosition;
    const int kR = Position(red) - NeutralColorPosition;
    // Red at 384 gives kR = 128, so redTerm[v] = v. With kR = -1 and v = 100, truncation gives
    // -100 / 128 = 0.
    for (int v = 0; v < 256; ++v) {
        blueTerm[v] = kB * v / 128;
        greenTerm[v] = kG * v / 128;
        redTerm[v] = kR * v / 128;
    }
    for (int y = 0; y < source.height; ++y) {
        const uint8_t* in = source.row(y);
        uint8_t* out = destination.row(y);
        for (int x = 0; x < source.width; ++x, in += 3, out += 3) {
            const int b = in[0], g = in[1], r = in[2];
            // One shift serves all three channels. Pixel (b, g, r) = (10, 20, 100) with only red
            // at 384 gets u = 100 and becomes (110, 120, 200).
            const int u = blueTerm[b] + greenTerm[g] + redTerm[r];
            out[0] = ClampByte(b + u);
            out[1] = ClampByte(g + u);
            out[2] = ClampByte(r + u);
        }
    }
    return true;
}

QImage SelectiveColorBrightness(const QImage& source, int red, int green, int blue) {
    return NewImageFrom(source, [&](const ConstPixelView& in, const PixelView& out) {
        SelectiveColorBrightnessInto(in, out, red, green, blue);
    });
}

bool ConvertToColorInto(const ConstPixelView& source, const PixelView& destination, int scheme,
                        int shift) {
    if (!SameSize(source, destination))
        return false;
    scheme = std::clamp(scheme, 0, ColorSchemeCount - 1);
    // % keeps the sign of the dividend, so a shift of -10 stays -10 and is lifted to 990.
    shift %= ColorSchemePositions;
    if (shift < 0)
        shift += ColorSchemePositions;
    // The colour of each grey value, as the three bytes of a pixel.
    std::array<std::array<uint8_t, 3>, 256> colors{};
    for (int grey = 0; grey < 256; ++grey) {
        // Grey 255 gives 1000, which the modulo turns into 0, the same position as grey 0. Grey
        // 128 with shift 600: 128000 / 255 = 501, plus 600 is 1101, which gives position 101.
        const int position = (grey * 1000 / 255 + shift) % ColorSchemePositions;
        const QRgb color = SchemeColor(scheme, position);
        colors[grey] = {static_cast<uint8_t>(qBlue(color)), static_cast<uint8_t>(qGreen(color)),
                        static_cast<uint8_t>(qRed(color))};
    }
    for (int y = 0; y < source.height; ++y) {
        const uint8_t* in = source.row(y);
        uint8_t* out = destination.row(y);
        for (int x = 0; x < source.width; ++x, in += 3, out += 3) {
            const std::array<uint8_t, 3>& color = colors[FirstByteGrey(in)];
            out[0] = color[0];
            out[1] = color[1];
            out[2] = color[2];
        }
    }
    return true;
}

QImage ConvertToColor(const QImage& source, int scheme, int shift) {
    return NewImageFrom(source, [&](const ConstPixelView& in, const PixelView& out) {
        ConvertToColorInto(in, out, scheme, shift);
    });
}
