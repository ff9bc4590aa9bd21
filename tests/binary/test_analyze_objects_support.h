// Layers for the object-analysis tests: drawn from text, smooth random ones,
// a thresholded micrograph; and OpenCV's contours turned into the boundary
// our tracer must produce.
#pragma once

#include "binary/boundary_tracer.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace analysis_test {

// A layer drawn as text: '#' is set (255), anything else clear.
inline cv::Mat LayerFromArt(std::initializer_list<const char*> rows) {
    const int height = static_cast<int>(rows.size());
    const int width = height > 0 ? static_cast<int>(std::string(*rows.begin()).size()) : 0;
    cv::Mat layer(height, width, CV_8U, cv::Scalar(0));
    int y = 0;
    for (const char* row : rows) {
        for (int x = 0; x < width; ++x)
            layer.at<uint8_t>(y, x) = row[x] == '#' ? 255 : 0;
        ++y;
    }
    return layer;
}

// Blurred noise, thresholded: blobs with holes, islands, thin necks and
// corner contacts, different for every seed.
inline cv::Mat SmoothRandomLayer(int width, int height, uint32_t seed, double blur) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(0.0f, 1.0f);
    cv::Mat field(height, width, CV_32F);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            field.at<float>(y, x) = noise(random);
    cv::GaussianBlur(field, field, cv::Size(0, 0), blur);
    cv::Scalar mean, deviation;
    cv::meanStdDev(field, mean, deviation);
    cv::Mat layer;
    cv::threshold(field, layer, mean[0] + 0.3 * deviation[0], 255, cv::THRESH_BINARY);
    layer.convertTo(layer, CV_8U);
    return layer;
}

// The stained cells of the sample micrograph: grey values below 120 set.
inline cv::Mat MicrographLayer() {
    const QImage image =
        QImage(QStringLiteral(ORVALIS_SOURCE_DIR "/app/resources/sample-images/ihc-micrograph.jpg"))
            .convertToFormat(QImage::Format_Grayscale8);
    cv::Mat layer(image.height(), image.width(), CV_8U, cv::Scalar(0));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            layer.at<uint8_t>(y, x) = image.constScanLine(y)[x] < 120 ? 255 : 0;
    return layer;
}

// Clears the outer one-pixel frame, which the analysis never scans.
inline cv::Mat WithClearFrame(cv::Mat layer) {
    cv::rectangle(layer, cv::Rect(0, 0, layer.cols, layer.rows), cv::Scalar(0), 1);
    return layer;
}

inline std::vector<uint8_t> Bytes(const cv::Mat& layer) {
    std::vector<uint8_t> bytes(layer.total());
    for (int y = 0; y < layer.rows; ++y)
        for (int x = 0; x < layer.cols; ++x)
            bytes[static_cast<size_t>(y) * layer.cols + x] = layer.at<uint8_t>(y, x);
    return bytes;
}

// Contours of the layer with a clear border around it, so that regions at
// the image's edge are followed exactly; points in the layer's coordinates.
inline std::vector<std::vector<cv::Point>> Contours(const cv::Mat& layer, int mode,
                                                    std::vector<cv::Vec4i>* hierarchy = nullptr) {
    cv::Mat padded;
    cv::copyMakeBorder(layer, padded, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> links;
    cv::findContours(padded, contours, links, mode, cv::CHAIN_APPROX_NONE, cv::Point(-1, -1));
    if (hierarchy)
        *hierarchy = links;
    return contours;
}

// The boundary TraceBoundary must give for an outer contour of OpenCV's,
// which starts at the region's first pixel in raster order as ours does but
// runs the other way round: the contour reversed (keeping its start), cut at
// its first return to the start pixel, with the start appended. A lone pixel
// stays put: (start, start).
inline std::vector<QPoint> ExpectedTrace(const std::vector<cv::Point>& contour) {
    const cv::Point start = contour.front();
    std::vector<QPoint> expected{QPoint(start.x, start.y)};
    for (size_t i = contour.size() - 1; i > 0; --i) {
        expected.push_back(QPoint(contour[i].x, contour[i].y));
        if (contour[i] == start)
            return expected;
    }
    expected.push_back(QPoint(start.x, start.y));
    return expected;
}

// Whether the trace from the contour's start covers the whole contour: the
// start pixel is not passed a second time, so stopping there loses nothing.
inline bool StartPassedOnce(const std::vector<cv::Point>& contour) {
    return std::count(contour.begin(), contour.end(), contour.front()) == 1;
}

} // namespace analysis_test
