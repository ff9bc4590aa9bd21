// Deterministic noise images for tests that compare a fast path with a plain
// one: every result then depends on exactly which pixels were read.
#pragma once

#include <QImage>

#include <cstdint>
#include <random>

namespace test_support {

// A Format_BGR888 image of random bytes; the row padding stays as QImage
// leaves it.
inline QImage RandomBgrImage(int width, int height, uint32_t seed) {
    QImage image(width, height, QImage::Format_BGR888);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int i = 0; i < 3 * width; ++i)
            row[i] = static_cast<uchar>(random());
    }
    return image;
}

// The same with the row padding random too: a fast path that reads past a
// row's last pixel then changes the result.
inline QImage RandomBgrImageWithPadding(int width, int height, uint32_t seed) {
    QImage image(width, height, QImage::Format_BGR888);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (qsizetype i = 0; i < image.bytesPerLine(); ++i)
            row[i] = static_cast<uchar>(random());
    }
    return image;
}

} // namespace test_support
