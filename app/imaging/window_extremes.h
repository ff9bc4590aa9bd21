// Window maximum and minimum, and the two filters built from both.
//
// The square window is separable: the vertical extreme of n rows by the van
// Herk / Gil-Werman method (prefix and suffix extremes over blocks of n rows,
// three comparisons per byte whatever n is), then the horizontal extreme of
// that row by doubling (extremes of 2, 4, 8, ... neighbours, one vectorised
// pass each, so log2 n passes over a row that sits in the cache).
#pragma once

#include "imaging/neighbourhood_buffers.h"

// Each writes, per selected byte of every pixel, the largest sample of its
// window, the smallest, (largest + smallest) / 2 truncated, or largest -
// smallest. False, with the destination unchanged, for invalid buffers or
// window size.
bool MaximumFilter(const NeighbourhoodBuffers& buffers, int n);
bool MinimumFilter(const NeighbourhoodBuffers& buffers, int n);
bool MidpointFilter(const NeighbourhoodBuffers& buffers, int n);
bool RangeFilter(const NeighbourhoodBuffers& buffers, int n);
