// The per-row steps of the Canny edge detector after smoothing: gradient
// magnitudes and non-maximum suppression. Each works on whole rows so that
// the detector can hand bands of rows to several threads, and each computes
// exactly what the one-pixel-at-a-time definition computes (the same single
// precision operations in the same order, never fused).
#pragma once

#include <cstdint>

// Magnitudes of one row: M = sqrt(gx^2 + gy^2) + 0.5, truncated, with gx the
// central difference along `row` (one-sided at its ends, 0 for a row of one
// pixel) and gy = below[x] - above[x]. The caller passes the neighbouring
// rows of the smoothed values, or the row itself where there is none, which
// gives the one-sided differences at the first and last row.
void CannyMagnitudeRow(const int16_t* above, const int16_t* row, const int16_t* below, int width,
                       int16_t* magnitude);

// Non-maximum suppression of the inner pixels 1 .. width - 2 of one row that
// is not the first or last: out[x] becomes `candidate` where the magnitude is
// a maximum along the gradient, `noEdge` otherwise (out[0] and
// out[width - 1] are left alone). s* are the rows above, at and below of the
// smoothed values (for the gradients), m* those of the magnitudes. Every
// candidate's magnitude is counted in `histogram` (32768 bins).
void CannySuppressRow(const int16_t* sAbove, const int16_t* s, const int16_t* sBelow,
                      const int16_t* mAbove, const int16_t* m, const int16_t* mBelow, int width,
                      uint8_t candidate, uint8_t noEdge, uint8_t* out, long long* histogram);
