// The binary layer: one byte per image pixel (0 or 255), row after row with no
// gaps, and the thresholds of the binarization that made it.
#pragma once

#include <cstdint>
#include <vector>

struct BinaryLayer {
    std::vector<uint8_t> pixels; // empty: the document has no layer
    int32_t lowerThreshold = 0;
    int32_t upperThreshold = 0;

    bool exists() const { return !pixels.empty(); }
    int32_t byteCount() const { return static_cast<int32_t>(pixels.size()); }
};
