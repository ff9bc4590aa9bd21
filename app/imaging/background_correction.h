// Background Correction: flat-field division of the image by a smoothed
// estimate of its background, the blue channel blurred with a wide Gaussian.
#pragma once

#include "imaging/pixel_access.h"

#include <vector>

// The integer Gaussian kernel for a w x h buffer: sigma = min(w, h) / 20
// (single precision), length n = floor(5 sigma + 1.5) made odd, half = n / 2;
// with c = 2 sigma^2 and f = exp(half^2 / c), the weight at distance i is
// floor(exp(-i^2 / c) f + 0.5), so the outermost weights are 1. Weights are
// capped at 2^20, which only the centre weight of sides 2 and 3 reaches and
// which changes no result.
struct GaussianKernel {
    std::vector<int> weights; // n weights, centre at index half
    int half = 0;
    int sum = 0;
};
GaussianKernel BackgroundKernel(int width, int height);

// Blurs the buffer in place with the kernel of its size, first along rows,
// then along columns. At each position the weighted sum of the samples is
// divided (truncating) by the sum of the weights used: all of them inside
// the line, only those of samples inside it within `half` of either end.
void GaussianBackground(GreyBuffer& buffer);

// The size the background is estimated at: the image itself unless both
// sides reach 500, then scaled so that the longer side is 500 (the other
// truncated, at least 1).
struct BackgroundSize {
    int width = 0;
    int height = 0;
};
BackgroundSize BackgroundEstimateSize(int width, int height);

// The blue bytes reduced to width x height: each reduced pixel is the mean,
// rounded half up, of the block [X W / w, (X + 1) W / w) x [Y H / h,
// (Y + 1) H / h) of the pixels it covers (W x H the view's size, w x h the
// reduced one, at most W x H).
GreyBuffer ReduceFirstByte(const ConstPixelView& pixels, int width, int height);

// `small` enlarged to width x height (at least its own size) bilinearly, in
// 8-bit fixed point: pixel centres aligned, the edge samples repeated.
GreyBuffer EnlargeGrey(const GreyBuffer& small, int width, int height);

// The background of an image: its blue bytes, reduced to the estimate size
// (each reduced pixel the rounded mean of the block of pixels it covers),
// blurred, and enlarged back to the image size bilinearly (pixel centres
// aligned, edges repeated).
GreyBuffer EstimateBackground(const ConstPixelView& pixels);

// Divides every channel byte by the background s of its pixel (0 counting as
// 1) and rescales: with T the channel bytes and p = T x 5 / 1000 (at least 1), j is the
// largest value with at least p bytes at or above it, u the largest ratio
// v x 16 / s with at least p ratios at or above it (at least 1), and every
// byte v becomes clamp(v x j x 16 / s / u), truncating each division. The
// background must have the view's size (false otherwise, nothing written).
bool DivideByBackground(const PixelView& pixels, const GreyBuffer& background);

// The whole correction, in place.
void CorrectBackground(const PixelView& pixels);
