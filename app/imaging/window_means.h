// The real-valued window means: geometric, harmonic, contraharmonic and Yp.
//
// Each folds a 256-entry table of the sample values (powers or reciprocals,
// in double precision) over the window: first down each column of n rows,
// then across n column results, so moving the window costs 2 n table terms.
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
