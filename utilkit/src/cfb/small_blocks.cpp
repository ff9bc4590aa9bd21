#include "cfb/small_blocks.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace utilkit::cfb {

namespace {
// Slabs start small, so a file with a handful of streams costs little, and
// double up to this size.
constexpr size_t kFirstSlab = size_t{16} << 10;
constexpr size_t kLargestSlab = size_t{1} << 20;
} // namespace

uint8_t* SmallBlocks::Allocate(size_t size) {
    const size_t rounded = RoundUp(size);
    uint8_t*& list = free_[ClassOf(size)];
    if (list) {
        uint8_t* block = list;
        std::memcpy(&list, block, sizeof(uint8_t*));
        ++live_;
        return block;
    }
    if (left_ < rounded) {
        const size_t slabSize =
            std::min(kLargestSlab, kFirstSlab << std::min<size_t>(slabs_.size(), 6));
        std::unique_ptr<uint8_t[]> slab(new (std::nothrow) uint8_t[slabSize]);
        if (!slab)
            return nullptr;
        try {
            slabs_.push_back(std::move(slab));
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        // The rest of the previous slab is left unused: under one block.
        next_ = slabs_.back().get();
        left_ = slabSize;
    }
    uint8_t* block = next_;
    next_ += rounded;
    left_ -= rounded;
    ++live_;
    return block;
}

void SmallBlocks::Release(uint8_t* block, size_t size) {
    if (closing_)
        return;
    if (--live_ == 0) {
        // Nothing in use: return every slab rather than keep them for a
        // stream that may never come.
        free_.fill(nullptr);
        slabs_.clear();
        next_ = nullptr;
        left_ = 0;
        return;
    }
    uint8_t*& list = free_[ClassOf(size)];
    std::memcpy(block, &list, sizeof(uint8_t*));
    list = block;
}

} // namespace utilkit::cfb
