// Window median: the sample of rank N / 2 (from 0) of the n x n window.
//
// n = 3 takes the exact median of nine from sorted columns of three (the
// largest of the column minima, the median of the column medians and the
// smallest of the column maxima, then the median of those three), on whole
// rows at once. Larger windows use Perreault and Hebert's constant-time
// method: a 256-bin histogram per image column, kept for the n rows around
// the current one, and a window histogram moved along the row by adding one
// column's histogram and subtracting another's; a coarse 16-bin level finds
// the bucket of the median, whose fine bins are brought up to date lazily.
// Columns are processed in stripes so their histograms stay in the cache.
#pragma once

#include "imaging/neighbourhood_buffers.h"

// False, with the destination unchanged, for invalid buffers or window size.
bool MedianFilter(const NeighbourhoodBuffers& buffers, int n);
