#include "model/layer_compression.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>

namespace {
// Deflate cannot expand data by more than this factor (a 258-byte match in
// about two bits), so a claimed size above it marks a damaged stream and is
// refused before anything is allocated.
constexpr int64_t MaxInflateRatio = 1032;
} // namespace

std::optional<std::vector<uint8_t>> CompressLayer(std::span<const uint8_t> pixels) {
    if (pixels.size() > std::numeric_limits<uLong>::max() / 14)
        return std::nullopt;
    const uLong sourceLength = static_cast<uLong>(pixels.size());
    uLongf length = std::max<uLong>(sourceLength * 14 / 10, compressBound(sourceLength));
    try {
        std::vector<uint8_t> buffer(length);
        if (compress(buffer.data(), &length, pixels.data(), sourceLength) != Z_OK)
            return std::nullopt;
        buffer.resize(length);
        buffer.shrink_to_fit();
        return buffer;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<std::vector<uint8_t>> UncompressLayer(std::span<const uint8_t> compressed,
                                                    int64_t byteCount) {
    if (byteCount < 0 || compressed.empty() ||
        byteCount > static_cast<int64_t>(compressed.size()) * MaxInflateRatio ||
        static_cast<uint64_t>(byteCount) > std::numeric_limits<uLong>::max())
        return std::nullopt;
    try {
        std::vector<uint8_t> pixels(static_cast<size_t>(byteCount));
        uLongf length = static_cast<uLongf>(byteCount);
        const int status = uncompress(pixels.data(), &length, compressed.data(),
                                      static_cast<uLong>(compressed.size()));
        if (status != Z_OK || length != static_cast<uLongf>(byteCount))
            return std::nullopt;
        return pixels;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}
