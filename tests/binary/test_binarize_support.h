// Layers for the binary-layer tests: random ones, one thresholded from the
// sample micrograph, and views of them as OpenCV matrices.
#pragma once

#include "binary/binarize.h"
#include "imaging/pixel_access.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <QImage>
#include <QString>

#include <cstdint>
#include <random>
#include <vector>

namespace binary_test {

struct Layer {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    cv::Mat mat() { return cv::Mat(height, width, CV_8UC1, pixels.data()); }
};

inline Layer Empty(int width, int height) {
    return {width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, 0)};
}

// Each pixel set with probability `density`.
inline Layer Random(int width, int height, double density, uint32_t seed) {
    Layer layer = Empty(width, height);
    std::mt19937 random(seed);
    std::bernoulli_distribution set(density);
    for (uint8_t& pixel : layer.pixels)
        pixel = set(random) ? 255 : 0;
    return layer;
}

inline QImage Micrograph() {
    QImage image(
        QStringLiteral(ORVALIS_SOURCE_DIR "/app/resources/sample-images/ihc-micrograph.jpg"));
    return image.convertToFormat(QImage::Format_BGR888);
}

// The micrograph thresholded at 0 and its automatic upper threshold, as the
// Binarization dialog starts.
inline Layer MicrographLayer() {
    const QImage image = Micrograph();
    EXPECT_FALSE(image.isNull());
    const ConstPixelView view = *ReadPixels(image);
    int64_t setCount = 0;
    Layer layer{view.width, view.height, {}};
    layer.pixels =
        ThresholdLuma(view, 0, AutomaticUpperThreshold(FirstByteHistogram(view)), setCount);
    return layer;
}

} // namespace binary_test
