// Per-pixel colour operations of the Image menu: Invert and Negative, Convert
// to Grayscale, Adjust Colors, Selective Color Brightness and Convert to
// Color. Each works on pixels and parameters only; image_commands.h applies
// them to the document.
#pragma once

#include "imaging/pixel_access.h"

#include <QImage>

// v -> 255 - v in the channels of `mask` (1 to 7); the others stay.
void InvertPixels(const PixelView& pixels, ChannelMask mask);

// Every pixel's three channels become its LumaGrey.
void GrayscalePixels(const PixelView& pixels);

// Slider positions of Adjust Colors and Selective Color Brightness: 0 to 512,
// 256 changing nothing. Positions outside are taken as the nearest end.
inline constexpr int NeutralColorPosition = 256;
inline constexpr int MaxColorPosition = 512;

// red' = clamp(red + r - 256), and so on for green and blue: a new image
// (null for a null source or when memory runs out).
QImage AdjustColors(const QImage& source, int red, int green, int blue);

// With kR = r - 256, kG = g - 256, kB = b - 256, every channel of a pixel
// moves by u = kB x blue / 128 + kG x green / 128 + kR x red / 128 (each
// division truncating toward zero), clamped: a brightness change weighted by
// the pixel's own colour. Source and destination may be the same pixels.
bool SelectiveColorBrightnessInto(const ConstPixelView& source, const PixelView& destination,
                                  int red, int green, int blue);
QImage SelectiveColorBrightness(const QImage& source, int red, int green, int blue);

// Each pixel takes the colour of position (FirstByteGrey x 1000 / 255 + shift)
// modulo 1000 of the scheme's band of the colour scheme strip. Scheme 0 to 14
// and shift 0 to 1000; values outside are taken as the nearest scheme and
// modulo 1000 for the shift.
bool ConvertToColorInto(const ConstPixelView& source, const PixelView& destination, int scheme,
                        int shift);
QImage ConvertToColor(const QImage& source, int scheme, int shift);
