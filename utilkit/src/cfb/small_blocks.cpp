/*
 * Hands out small blocks from fixed-size slabs. A handle packs generation_ above kGenerationShift
 * and the block's byte position across all slabs below. Staged slabs are counted first and live in
 * the staging file at the offsets in stagedSlabs_; the rest are in memorySlabs_, and Memory, Read
 * and Write choose by that split. Freed blocks are zeroed and kept on per-size-class lists, which
 * Allocate uses first. NewGeneration drops all slabs and lists and changes the generation in new
 * handles.
 */
#include "cfb/small_blocks.h"

#include "cfb/posix_io.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace utilkit::cfb {

namespace {
constexpr uint64_t kGenerations = uint64_t{1} << 16;
const uint8_t kZeros[SmallBlocks::kLargest] = {};
} // namespace

uint8_t* SmallBlocks::SlabMemory(uint64_t slab) const {
    // Null for a staged slab or for one past the last.
    if (slab < stagedSlabs_.size() || slab >= SlabCount())
        return nullptr;
    return memorySlabs_[slab - stagedSlabs_.size()].get();
}

uint8_t* SmallBlocks::Memory(uint64_t block) {
    uint8_t* slab = SlabMemory(Position(block) / kSlabSize);
    return slab ? slab + Position(block) % kSlabSize : nullptr;
}

const uint8_t* SmallBlocks::Memory(uint64_t block) const {
    const uint8_t* slab = SlabMemory(Position(block) / kSlabSize);
    return slab ? slab + Position(block) % kSlabSize : nullptr;
}

std::optional<uint64_t> SmallBlocks::StagedPosition(uint64_t block) const {
    if (!Current(block) || Position(block) / kSlabSize >= stagedSlabs_.size())
        return std::nullopt;
    return Position(block);
}

bool SmallBlocks::Read(uint64_t block, size_t offset, void* out, size_t count) const {
    if (const uint8_t* memory = Memory(block)) {
        std::memcpy(out, memory + offset, count);
        return true;
    }
    const uint64_t slab = Position(block) / kSlabSize;
    // A staged block's file offset is its slab's recorded offset plus its position in the slab
    // plus offset.
    const uint64_t at = stagedSlabs_[slab] + Position(block) % kSlabSize + offset;
    return ReadAt(staging_->Descriptor(), out, count, at) == static_cast<int64_t>(count);
}

bool SmallBlocks::Write(uint64_t block, size_t offset, const void* in, size_t count) {
    if (uint8_t* memory = Memory(block)) {
        std::memcpy(memory + offset, in, count);
        return true;
    }
    const uint64_t slab = Position(block) / kSlabSize;
    const uint64_t at = stagedSlabs_[slab] + Position(block) % kSlabSize + offset;
    if (!WriteAt(staging_->Descriptor(), in, count, at))
        return false;
    staging_->Written(count);
    return true;
}

bool SmallBlocks::NextSlab() {
    // The full last slab goes to staging when every slab before it has, and
    // its memory serves the next slab.
    if (memorySlabs_.size() == 1 && staging_ && !stagingFailed_) {
        const std::optional<uint64_t> offset = staging_->AllocateBlock();
        // Only the used_ bytes are written; the rest of the slab was never handed out.
        bool staged = offset && WriteAt(staging_->Descriptor(), memorySlabs_[0].get(),
                                        static_cast<size_t>(used_), *offset);
        if (staged) {
            try {
                // If the offset cannot be recorded, the slab keeps its memory and a second memory
                // slab is added below.
                stagedSlabs_.push_back(*offset);
            } catch (const std::bad_alloc&) {
                staged = false;
            }
        }
        if (staged) {
            staging_->Written(used_);
            used_ = 0;
            // memorySlabs_[0] now serves as the new last slab, starting empty.
            return true;
        }
        stagingFailed_ = true;
    }
    std::unique_ptr<uint8_t[]> slab(new (std::nothrow) uint8_t[kSlabSize]);
    if (!slab)
        return false;
    try {
        memorySlabs_.push_back(std::move(slab));
    } catch (const std::bad_alloc&) {
        return false;
    }
    used_ = 0;
    return true;
}

std::optional<uint64_t> SmallBlocks::Allocate(size_t size) {
    const size_t rounded = RoundUp(size);
    std::vector<uint64_t>& list = free_[ClassOf(size)];
    if (!list.empty()) {
        const uint64_t block = list.back();
        list.pop_back();
        return block; // zeroed when it was freed
    }
    // A block that does not fit in the rest of the slab starts a new slab, and the old slab's tail
    // stays unused.
    if (SlabCount() == 0 || used_ + rounded > kSlabSize) {
        if (!NextSlab())
            return std::nullopt;
    }
    // Example: with 3 slabs and used_ at 96, the position is 2 * kSlabSize + 96.
    const uint64_t position = (SlabCount() - 1) * kSlabSize + used_;
    used_ += rounded;
    const uint64_t block = (generation_ << kGenerationShift) | position;
    // The memory of a slab is reused: what it held before must not reach
    // the staging file with this block.
    std::memset(Memory(block), 0, rounded);
    return block;
}

void SmallBlocks::Release(uint64_t block, size_t size) {
    // Releases while closing_ is set, or of a handle for which Current is false, change nothing.
    if (closing_ || !Current(block))
        return;
    const size_t rounded = RoundUp(size);
    // A block in memory is cleared in place, and a staged one is overwritten with zeros in the
    // file. Either way, a later Allocate from the list gets zeros.
    if (uint8_t* memory = Memory(block))
        std::memset(memory, 0, rounded);
    else if (!Write(block, 0, kZeros, rounded))
        return; // the staging file fails: the save will too
    try {
        free_[ClassOf(size)].push_back(block);
    } catch (const std::bad_alloc&) {
        // The block is lost for reuse, and stays zero.
    }
}

void SmallBlocks::NewGeneration() {
    // Generations run from 0 to 65535 and then start again.
    generation_ = (generation_ + 1) % kGenerations;
    // Only the records are dropped; the staging file's contents are not touched here.
    stagedSlabs_.clear();
    memorySlabs_.clear();
    used_ = 0;
    stagingFailed_ = false;
    for (std::vector<uint64_t>& list : free_)
        list.clear();
}

} // namespace utilkit::cfb
