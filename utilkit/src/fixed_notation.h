// Fixed-notation digits of a double, exactly as std::to_chars writes them
// with a given precision (the exact binary value rounded half to even), but
// without its general multi-precision path for the values tables are full of.
#pragma once

#include <cstddef>

namespace utilkit {

// Room FormatFixed needs: sign, the integer digits of any double, the point
// and `precision` decimals.
constexpr size_t FixedNotationRoom(int precision) {
    return 1 + 309 + 1 + static_cast<size_t>(precision);
}

// Writes `value` with `precision` decimals (0 or more) into `text`, which
// holds FixedNotationRoom(precision) characters, and returns the length; no
// terminator. Infinities and NaN come out as to_chars spells them.
size_t FormatFixed(char* text, double value, int precision);

} // namespace utilkit
