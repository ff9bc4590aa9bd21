// GIF writing for flattened image exports (Qt reads GIF but cannot write it).
#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <optional>
#include <vector>

enum class GifDithering { None, FloydSteinberg };

// An image reduced to at most 256 colours: one palette index per pixel.
struct PalettedImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> palette; // 0xRRGGBB
    std::vector<uint8_t> indexes;  // row after row, no padding
};

// Images of at most 256 colours keep them exactly; others get a median-cut
// palette (boxes split at the median of their longest side, weighted by
// pixel counts) and each pixel the nearest palette colour, optionally with
// Floyd-Steinberg error diffusion.
PalettedImage QuantiseColours(const QImage& image, GifDithering dithering);

// The image as a GIF89a file of one frame. nullopt when the image is empty or
// larger than GIF's 65535 x 65535 pixels, or giflib fails.
std::optional<QByteArray> EncodeGif(const QImage& image,
                                    GifDithering dithering = GifDithering::None);
