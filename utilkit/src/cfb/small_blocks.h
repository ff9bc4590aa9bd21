// Memory for the bytes of small written streams. A file of thousands of
// streams of a few hundred bytes would otherwise make thousands of heap
// allocations on the way in and as many frees when it is closed; here they
// are carved out of large slabs, freed blocks are kept per size for reuse,
// and the slabs go back in one piece once no block is in use (after every
// save, when written streams move to the file).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace utilkit::cfb {

class SmallBlocks {
public:
    static constexpr size_t kGranule = 64;
    static constexpr size_t kLargest = 4096;

    SmallBlocks() = default;
    SmallBlocks(const SmallBlocks&) = delete;
    SmallBlocks& operator=(const SmallBlocks&) = delete;

    // The size a request is served with: a multiple of kGranule.
    static size_t RoundUp(size_t size) { return (size + kGranule - 1) & ~(kGranule - 1); }

    // A block of RoundUp(size) bytes (0 < size <= kLargest); null when out
    // of memory.
    uint8_t* Allocate(size_t size);
    // Gives back a block from Allocate(size).
    void Release(uint8_t* block, size_t size);
    // The pool goes away with all its blocks, so the owners of blocks need
    // not give them back one by one: from now on Release does nothing.
    void Closing() { closing_ = true; }

private:
    static size_t ClassOf(size_t size) { return RoundUp(size) / kGranule - 1; }

    std::array<uint8_t*, kLargest / kGranule> free_{}; // linked through each block's first bytes
    std::vector<std::unique_ptr<uint8_t[]>> slabs_;
    uint8_t* next_ = nullptr; // unused part of the newest slab
    size_t left_ = 0;
    size_t live_ = 0; // blocks handed out and not given back
    bool closing_ = false;
};

} // namespace utilkit::cfb
