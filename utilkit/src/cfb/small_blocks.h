// Where the bytes of small written streams live. A file of thousands of
// streams of a few hundred bytes would otherwise make an allocation per
// stream and hold all their bytes in memory until the save; here they are
// carved out of 1 MiB slabs, and every slab that fills up moves to a block
// of the staging area (see staging_area.h) and its memory is reused, so
// those bytes reach the disk once, while they are written, and the memory
// held stays at one slab.
//
// A block is known by its position in the pool: slab number * kSlabSize +
// offset. Staged slabs keep their positions, and the save makes them the
// start of the new file's mini stream, in order, so a block's position is
// where its stream's bytes lie in the mini stream (blocks are whole mini
// sectors). Every block is smaller than the mini stream cutoff, so a
// stream held in a block goes to the mini stream; one written far past
// its block keeps its start there, and the save copies it out.
//
// Freed blocks are zeroed, in memory or in the staging file, and kept per
// size for reuse: the saved file keeps no bytes of a replaced stream.
#pragma once

#include "cfb/staging_area.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace utilkit::cfb {

class SmallBlocks {
public:
    static constexpr size_t kGranule = 64; // a mini sector
    // The largest block, below the mini stream cutoff of 4096 bytes.
    static constexpr size_t kLargest = 4096 - kGranule;
    static constexpr uint64_t kSlabSize = StagingArea::kBlockSize;

    SmallBlocks() = default;
    SmallBlocks(const SmallBlocks&) = delete;
    SmallBlocks& operator=(const SmallBlocks&) = delete;

    // Full slabs go to staging from now on (null: they stay in memory).
    void SetStaging(StagingArea* staging) { staging_ = staging; }

    // The size a request is served with: a multiple of kGranule.
    static size_t RoundUp(size_t size) { return (size + kGranule - 1) & ~(kGranule - 1); }

    // A block of RoundUp(size) zero bytes (0 < size <= kLargest): its
    // handle, or nullopt when no memory can be had.
    std::optional<uint64_t> Allocate(size_t size);
    // Gives back a block from Allocate(size), zeroing its bytes. Blocks of
    // an earlier generation (see NewGeneration) are ignored.
    void Release(uint64_t block, size_t size);

    // The block's bytes in memory, or null when its slab is staged.
    uint8_t* Memory(uint64_t block);
    const uint8_t* Memory(uint64_t block) const;
    // Copies between a block (from offset within it) and memory, in memory
    // or through the staging file; false when the staging file fails.
    bool Read(uint64_t block, size_t offset, void* out, size_t count) const;
    bool Write(uint64_t block, size_t offset, const void* in, size_t count);

    // Where a block lies in the mini stream of the next save, when its slab
    // is staged.
    std::optional<uint64_t> StagedPosition(uint64_t block) const;
    // Offsets of the staged slabs in the staging file, in order.
    const std::vector<uint64_t>& StagedSlabs() const { return stagedSlabs_; }

    // After a save the staged slabs belong to the saved file: starts over
    // with no slab, and from now on ignores the release of any older block.
    void NewGeneration();
    // The pool goes away with all its blocks, so the owners of blocks need
    // not give them back one by one: from now on Release does nothing.
    void Closing() { closing_ = true; }

private:
    // A handle carries its generation above its position.
    static constexpr unsigned kGenerationShift = 48;
    static constexpr uint64_t kPositionMask = (uint64_t{1} << kGenerationShift) - 1;
    static size_t ClassOf(size_t size) { return RoundUp(size) / kGranule - 1; }
    uint64_t Position(uint64_t block) const { return block & kPositionMask; }
    bool Current(uint64_t block) const { return block >> kGenerationShift == generation_; }
    uint64_t SlabCount() const { return stagedSlabs_.size() + memorySlabs_.size(); }
    // The memory of a slab; null when it is staged.
    uint8_t* SlabMemory(uint64_t slab) const;
    // Moves the full last slab to staging when it can, and starts a new one.
    bool NextSlab();

    StagingArea* staging_ = nullptr;
    uint64_t generation_ = 0;
    // Slabs [0, stagedSlabs_.size()) are staged, the rest are in memory.
    std::vector<uint64_t> stagedSlabs_;
    std::vector<std::unique_ptr<uint8_t[]>> memorySlabs_; // for slabs from stagedSlabs_.size() on
    uint64_t used_ = 0;                                   // of the last slab
    bool stagingFailed_ = false; // once, so that the staged slabs stay a prefix
    std::array<std::vector<uint64_t>, kLargest / kGranule> free_; // freed blocks, by size
    bool closing_ = false;
};

} // namespace utilkit::cfb
