// The colour schemes of Convert to Color: a strip image of 1000 x 193 pixels.
// Scheme s (0 to 14) is the band of rows 12 s to 12 s + 11, every row of a band
// alike; column c of a band is the colour of position c (0 to 999). A
// sixteenth band repeats the fifteenth, and one spare row follows; only the
// first fifteen are offered.
//
// Each scheme is known by its colours at the columns 0, 100, ..., 900 and
// 999; the columns between are interpolated linearly per channel between the
// two neighbouring samples and rounded to the nearest integer (halves up).
// The strip is built from that table when first used, so no image file ships
// with the program.
#pragma once

#include <QImage>
#include <QRgb>

inline constexpr int ColorSchemeCount = 15;
inline constexpr int ColorSchemePositions = 1000; // columns
inline constexpr int ColorSchemeBandHeight = 12;
inline constexpr int ColorSchemeStripHeight = 193;

// The strip, Format_BGR888, built once.
const QImage& ColorSchemeStrip();

// The colour of `column` (0 to 999) of `scheme` (0 to 15): row 12 scheme + 6.
QRgb SchemeColor(int scheme, int column);

// A scheme as the Convert to Color dialog lists it: an entry `width` pixels
// wide whose column i shows position (shift + i x 1000 / width) modulo 1000.
// Format_BGR888; null for an empty size.
QImage SchemeSwatch(int scheme, int shift, int width, int height);

// The sampled colours (0xRRGGBB) of a scheme at columns 0, 100, ..., 900, 999.
inline constexpr int ColorSchemeSamples = 11;
int SchemeSampleColumn(int sample);
QRgb SchemeSample(int scheme, int sample);
