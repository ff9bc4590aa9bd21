// Conversions from double pixel coordinates to integers that never overflow:
// objects read from files or made by scripts may hold any double.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Towards zero, like a C cast, but NaN gives 0 and values beyond 32 bits are
// clamped to the int range.
inline int TruncatedToInt(double value) {
    if (!(value == value))
        return 0;
    constexpr double low = std::numeric_limits<int>::min();
    constexpr double high = std::numeric_limits<int>::max();
    if (value <= low)
        return std::numeric_limits<int>::min();
    if (value >= high)
        return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

inline int ClampedToInt(int64_t value) {
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}
