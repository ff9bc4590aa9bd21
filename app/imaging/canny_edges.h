// The Canny edge detector on one grey byte per pixel: Gaussian smoothing,
// central-difference gradients, non-maximum suppression with interpolated
// neighbours, and hysteresis thresholds chosen from the magnitude histogram.
//
// Every number is fixed so that results are reproducible bit for bit: the
// kernel 2.71828^(-x^2 / 2 sigma^2) / (sigma sqrt(6.2831853)) over
// n = 1 + 2 ceil(2.5 sigma) samples, normalised in single precision; near the borders each sum is
// divided by the weights that fell inside the image; the smoothed values are scaled by 90 and kept
// as 16-bit integers. Unlike OpenCV's Canny, the thresholds are not grey
// levels: `high` is the share of candidate edge pixels whose magnitude lies
// below the high threshold, and `low` is the low threshold as a fraction of
// the high one.
#pragma once

#include <cstdint>

// Parameters of the detector as the dialog offers them.
struct CannyParameters {
    double sigma = 1.2; // standard deviation of the smoothing, pixels
    double low = 0.2;   // low threshold / high threshold
    double high = 0.7;  // share of candidates below the high threshold
};

// Byte codes of the result.
inline constexpr uint8_t CannyEdge = 0;
inline constexpr uint8_t CannyNoEdge = 255;

// The largest sigma the detector accepts: the window then spans 501 pixels,
// which already blurs away every detail of a camera image; beyond it the
// cost (window x pixels) would grow without giving anything.
inline constexpr double MaxCannySigma = 100.0;

// Fills `output` (width x height bytes, row after row with no gaps) with
// CannyEdge and CannyNoEdge from `grey` (the same layout). The outermost
// rows and columns are never edges. False, with `output` unspecified, for a
// null buffer, a size that is not positive, a sigma outside (0,
// MaxCannySigma], a low or high that is not a positive finite number, or
// when memory for the working buffers runs out.
bool CannyEdges(const uint8_t* grey, int width, int height, uint8_t* output, double sigma,
                double low, double high);
