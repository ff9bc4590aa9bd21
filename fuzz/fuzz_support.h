// What the round-trip fuzz targets share.
#pragma once

#include <cstdlib>

namespace fuzz {

// A property the target checks: when it fails the run ends as a crash, so
// the fuzzer keeps the input.
inline void Require(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace fuzz
