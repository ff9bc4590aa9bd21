// The real-valued window means: geometric, harmonic, contraharmonic and Yp.
//
// Each is a function of the window sums of a per-value term (ln v, 1/v,
// v^p). The terms are fixed-point integers whose window sums are exact and
// kept as running sums (fixed_point_terms.h, window_term_sums.h): moving the
// window costs the same for every n, and each sum is within 2^-60 of its
// exact value, relative. The geometric, harmonic and Yp means then compare
// the one sum with 255 thresholds computed once per call in long double
// (where the exact result reaches k - tolerance, or k - 0.5 - tolerance);
// the contraharmonic mean divides its two sums in double precision and
// decides results within 1e-11 of a rounding edge again in long double.
// Results therefore differ from the exact ones only within about 1e-16 of
// an edge, where double-precision direct sums already erred by 1e-12.
// Windows up to 5 x 5 (3 x 3 for the contraharmonic mean, none for Yp),
// and Yp powers and contraharmonic orders whose terms span too wide a range
// for 128 bits (for n = 99: powers above 13 or below -4), are folded
// directly over the window in double precision instead, at 2 n terms per
// pixel: for the small windows that is the cheaper way. Powers too large
// even for double precision (255^129 overflows, 255^-135 underflows to 0)
// are summed there relative to the window's largest sample (positive
// powers) or its smallest (negative ones), m x (sum of (v/m)^P), which keeps
// every term in [0, 1] and the sum at least 1.
//
// Rounding: these results are real numbers that are often whole in exact
// arithmetic (the geometric mean of nine samples of 125 is 125, and the
// harmonic mean of 1 and 3 is exactly 1.5) but come out a few units in the
// last place below in floating point. A result is therefore truncated after
// adding RealResultTolerance, and rounded by adding 0.5 and the tolerance, so
// a mathematically whole (or half) value is never lowered by rounding error.
#pragma once

#include "imaging/neighbourhood_buffers.h"

inline constexpr double RealResultTolerance = 1e-6;

// Truncated (and, for the rounded form, +0.5 first) after adding the
// tolerance, then clamped to 0..255; not-a-number gives 0.
uint8_t TruncateReal(double value);
uint8_t RoundReal(double value);

// Geometric mean: the product of v^(1/N) over the window, truncated; any 0
// in the window gives 0.
bool GeometricMeanFilter(const NeighbourhoodBuffers& buffers, int n);
// Harmonic mean: N / (sum of 1/v), rounded; any 0 in the window gives 0.
bool HarmonicMeanFilter(const NeighbourhoodBuffers& buffers, int n);
// Contraharmonic mean of order Q: (sum of v^(Q+1)) / (sum of v^Q), rounded;
// 0 when the denominator is 0, and when Q < 0 and the window holds a 0.
// False for an order that is not finite.
bool ContraharmonicMeanFilter(const NeighbourhoodBuffers& buffers, int n, double order);
// Yp mean of power P: ((sum of v^P) / N)^(1/P), truncated; 0 when the sum is
// 0, and when P < 0 and the window holds a 0; 1 everywhere for P = 0.
bool YpMeanFilter(const NeighbourhoodBuffers& buffers, int n, int power);
