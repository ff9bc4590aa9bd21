// The binary layer as one zlib stream, as the undo stack and the document file
// keep it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Compresses bytes with zlib's compress (default level). The work buffer is
// the larger of 1.4 times the input and compressBound: the 1.4 rule alone is
// too small for tiny or incompressible layers. Returns nothing when memory
// runs out.
std::optional<std::vector<uint8_t>> CompressLayer(std::span<const uint8_t> pixels);

// Inflates a stream made by CompressLayer into exactly byteCount bytes.
// Returns nothing for a damaged stream, one that inflates to another size, a
// negative byteCount, or when memory runs out.
std::optional<std::vector<uint8_t>> UncompressLayer(std::span<const uint8_t> compressed,
                                                    int64_t byteCount);
