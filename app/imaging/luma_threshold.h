// The luma threshold that makes a binary layer from a 24-bit image: the
// kernel, and the document's layer replaced by it. The Binarization commands
// (binary/binarize.h) and Straighten, which thresholds the straightened image
// again, use it.
#pragma once

#include "imaging/pixel_access.h"

#include <QImage>

#include <cstdint>
#include <optional>
#include <vector>

// The layer bytes of `source`: 255 where lower <= LumaGrey <= upper, else 0,
// width x height bytes with no gaps. `setCount` receives the number of 255s.
// Thresholds outside 0..255 work as written (lower 200, upper 100 sets
// nothing).
std::vector<uint8_t> ThresholdLuma(const ConstPixelView& source, int lower, int upper,
                                   int64_t& setCount);
// The same into `layer`, whose buffer is reused when it already has the size
// (a dialog thresholding again and again allocates nothing then). Returns the
// number of 255s.
int64_t ThresholdLumaInto(const ConstPixelView& source, int lower, int upper,
                          std::vector<uint8_t>& layer);

// Replaces the document's layer by the threshold of `source` (24-bit, the
// size of the document's image) and returns the set pixels as a percentage of
// all pixels. The thresholds stored with the layer are left alone: they
// belong to the last committed binarization. Nothing (and the old layer kept)
// for a null source, one of another size, or when memory runs out.
std::optional<double> Binarize(const QImage& source, int lower, int upper);
