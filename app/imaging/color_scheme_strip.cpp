/*
 * Builds the colour scheme strip once from the sampled colours and answers lookups into it.
 * BuildStrip fills the first row of each 12-row band by interpolating between neighbouring sample
 * columns. It copies that row to the rest of the band and repeats the second-last row in the last
 * one. SchemeColor reads from the built strip and SchemeSwatch goes through SchemeColor, so both
 * share the same rounding. SchemeSample returns the raw samples, made opaque.
 */
#include "imaging/color_scheme_strip.h"

#include "imaging/pixel_access.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

using SampleRow = std::array<uint32_t, ColorSchemeSamples>;

// Colours as RRGGBB at the sampled columns.
constexpr std::array<SampleRow, ColorSchemeCount> Samples = {{
    {0xFFFFFF, 0xD4D4D4, 0xA9A9A9, 0x7F7F7F, 0x3F3F3F, 0x000000, 0x3F3F3F, 0x7F7F7F, 0xAAAAAA,
     0xD5D5D5, 0xFFFFFF},
    {0x000001, 0x000063, 0x0000C4, 0x002DD2, 0x009C63, 0x0CF400, 0x7B8400, 0xE91600, 0xFF4A4A,
     0xFFA5A5, 0xFFFEFE},
    {0x000001, 0x000063, 0x0000C4, 0x2D00D2, 0x9C0063, 0xF30D00, 0x7F8000, 0x0BF400, 0x50FF50,
     0xA8FFA8, 0xFFFFFF},
    {0x000100, 0x006300, 0x00C400, 0x00D22D, 0x00639C, 0x0D00F3, 0x80007F, 0xF4000B, 0xFF5050,
     0xFFA8A8, 0xFFFFFF},
    {0x000100, 0x006300, 0x00C400, 0x2DD200, 0x9C6300, 0xF3000D, 0x7F0080, 0x0B00F4, 0x5050FF,
     0xA8A8FF, 0xFFFFFF},
    {0x010000, 0x630000, 0xC40000, 0xD22D00, 0x639C00, 0x00F30D, 0x007F80, 0x000BF4, 0x5050FF,
     0xA8A8FF, 0xFFFFFF},
    {0x010000, 0x630000, 0xC40000, 0xD2002D, 0x63009C, 0x000DF3, 0x00807F, 0x00F40B, 0x50FF50,
     0xA8FFA8, 0xFFFFFF},
    {0x000015, 0x260094, 0x7300E1, 0xAC0099, 0xD0103C, 0xF45600, 0xFF8C00, 0xFFBA00, 0xFFE900,
     0xFFFFA7, 0xFFFFFF},
    {0x0000FF, 0x0033CC, 0x006799, 0x009966, 0x00CC33, 0x00FF00, 0x34CC00, 0x679800, 0x996600,
     0xCC3300, 0xFF0000},
    {0xFF0100, 0xFFAB00, 0xC1FF00, 0x48FF00, 0x2AF356, 0x70C7FF, 0x3258FF, 0x1F00FF, 0xB500FF,
     0xFF00A9, 0xFF0001},
    {0xFF0001, 0x9C0063, 0x3B00C4, 0x0028D7, 0x008A75, 0x00EC14, 0x56FF00, 0xC0FF00, 0xFFD400,
     0xFF6A00, 0xFF0100},
    {0x010000, 0x670000, 0xCC0000, 0xFF1800, 0xFF4601, 0xFF7401, 0xFF4401, 0xFF1300, 0xC30000,
     0x620000, 0x010000},
    {0x000100, 0x006700, 0x00CC00, 0x1FFF0A, 0x5CFF1F, 0x99FF33, 0x5CFF1E, 0x1EFF0A, 0x00CB00,
     0x006600, 0x000100},
    {0x000000, 0x000040, 0x000180, 0x1133AB, 0x2266D5, 0x3399FF, 0x2266EA, 0x1132D5, 0x0000BF,
     0x000060, 0x000001},
    {0x010100, 0x676700, 0xCCCC00, 0xFFFF29, 0xFFFF7B, 0xFFFFCC, 0xFFFF7A, 0xFFFF28, 0xCBCB00,
     0x666600, 0x010100},
}};

// (1 - t) a + t b with t = offset / length, rounded half up, exactly in
// integers (both terms are non-negative).
int Interpolate(int a, int b, int offset, int length) {
    const int numerator = a * (length - offset) + b * offset;
    // Adding length before dividing by 2 x length rounds halves up. From 0 to 255 at offset 50 of
    // 100, the numerator is 12750 and (25500 + 100) / 200 = 128. At offset == length the result is
    // exactly b.
    return (2 * numerator + length) / (2 * length);
}

QImage BuildStrip() {
    QImage strip(ColorSchemePositions, ColorSchemeStripHeight, QImage::Format_BGR888);
    strip.fill(Qt::black);
    // This gives (193 - 1) / 12 = 16 bands. Band 15 reuses the last scheme's samples through the
    // std::min below, and row 192 is left for the spare copy.
    const int bands = (ColorSchemeStripHeight - 1) / ColorSchemeBandHeight; // 16
    for (int band = 0; band < bands; ++band) {
        const SampleRow& samples = Samples[std::min(band, ColorSchemeCount - 1)];
        uint8_t* row = strip.scanLine(band * ColorSchemeBandHeight);
        for (int sample = 0; sample + 1 < ColorSchemeSamples; ++sample) {
            const int start = SchemeSampleColumn(sample);
            const int end = SchemeSampleColumn(sample + 1);
            const QRgb from = samples[sample];
            const QRgb to = samples[sample + 1];
            // Column end gets exactly the next sample, and the next segment writes that same value
            // again as its start, so the shared columns agree. The last segment runs from 900 to
            // 999, a length of 99.
            for (int column = start; column <= end; ++column) {
                const int offset = column - start;
                const int length = end - start;
                row[3 * column] =
                    static_cast<uint8_t>(Interpolate(qBlue(from), qBlue(to), offset, length));
                row[3 * column + 1] =
                    static_cast<uint8_t>(Interpolate(qGreen(from), qGreen(to), offset, length));
                row[3 * column + 2] =
                    static_cast<uint8_t>(Interpolate(qRed(from), qRed(to), offset, length));
            }
        }
        for (int line = 1; line < ColorSchemeBandHeight; ++line)
            std::copy_n(row, 3 * ColorSchemePositions,
                        strip.scanLine(band * ColorSchemeBandHeight + line));
    }
    // The spare last row repeats the one above it.
    std::copy_n(strip.constScanLine(ColorSchemeStripHeight - 2), 3 * ColorSchemePositions,
                strip.scanLine(ColorSchemeStripHeight - 1));
    return strip;
}

} // namespace

int SchemeSampleColumn(int sample) {
    // The last sample sits on column 999 rather than 1000, so it stays inside the strip.
    return sample >= ColorSchemeSamples - 1 ? ColorSchemePositions - 1 : sample * 100;
}

QRgb SchemeSample(int scheme, int sample) {
    scheme = std::clamp(scheme, 0, ColorSchemeCount - 1);
    sample = std::clamp(sample, 0, ColorSchemeSamples - 1);
    // The table holds RRGGBB without alpha; setting the top byte makes the colour opaque.
    return Samples[scheme][sample] | 0xFF000000u;
}

const QImage& ColorSchemeStrip() {
    // A function-local static is built on the first call only. C++ makes that initialisation
    // happen once even when first calls run concurrently.
    static const QImage strip = BuildStrip();
    return strip;
}

QRgb SchemeColor(int scheme, int column) {
    const QImage& strip = ColorSchemeStrip();
    const int bands = (ColorSchemeStripHeight - 1) / ColorSchemeBandHeight;
    // The clamp goes to 15, not 14, so scheme 15 reads the repeated band. Row 6 of the band is
    // read, and every row of a band is the same copy.
    scheme = std::clamp(scheme, 0, bands - 1);
    column = std::clamp(column, 0, ColorSchemePositions - 1);
    const uint8_t* pixel = strip.constScanLine(scheme * ColorSchemeBandHeight + 6) + 3 * column;
    return qRgb(pixel[2], pixel[1], pixel[0]);
}

QImage SchemeSwatch(int scheme, int shift, int width, int height) {
    if (width <= 0 || height <= 0)
        return QImage();
    QImage swatch = NewImage(width, height);
    if (swatch.isNull())
        return QImage();
    shift %= ColorSchemePositions;
    if (shift < 0)
        shift += ColorSchemePositions;
    uint8_t* first = swatch.scanLine(0);
    for (int i = 0; i < width; ++i) {
        // The 64-bit product keeps wide swatches from overflowing. With width 250 and shift 10,
        // column 1 shows position 10 + 4 = 14.
        const int position = static_cast<int>((shift + int64_t(i) * ColorSchemePositions / width) %
                                              ColorSchemePositions);
        const QRgb color = SchemeColor(scheme, position);
        first[3 * i] = static_cast<uint8_t>(qBlue(color));
        first[3 * i + 1] = static_cast<uint8_t>(qGreen(color));
        first[3 * i + 2] = static_cast<uint8_t>(qRed(color));
    }
    // Every row of the swatch is alike, so only the first is computed and the others are copies.
    for (int y = 1; y < height; ++y)
        std::copy_n(first, 3 * width, swatch.scanLine(y));
    return swatch;
}
