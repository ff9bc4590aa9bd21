// The bytes of a stream that has been written since the file was opened,
// in 1 MiB chunks. A chunk is held in memory until it is full; a full chunk
// moves to the staging area (see staging_area.h) when there is one, so a
// large stream is written to the disk as it is written, and a whole chunk
// written in one call goes there directly. Chunks are sparse: what lies past
// the written part of a chunk reads as zeros without taking memory, so a
// write far past the end costs only the chunk it lands in.
//
// Most streams are small: the first chunk is part of the buffer itself, and
// while it holds at most SmallBlocks::kLargest bytes it is a block of the
// file's pool of small blocks (see small_blocks.h), when there is one.
#pragma once

#include "cfb/small_blocks.h"
#include "cfb/staging_area.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace utilkit::cfb {

class StreamBuffer {
public:
    static constexpr unsigned kChunkShift = 20;
    static constexpr uint64_t kChunkSize = uint64_t{1} << kChunkShift;
    static_assert(kChunkSize == StagingArea::kBlockSize);

    StreamBuffer() = default;
    // Full chunks go to staging (null: memory only); small chunks come from
    // blocks (null: the heap).
    StreamBuffer(StagingArea* staging, SmallBlocks* blocks) : staging_(staging), blocks_(blocks) {}
    ~StreamBuffer() { Clear(); }
    StreamBuffer(StreamBuffer&& other) noexcept;
    StreamBuffer& operator=(StreamBuffer&& other) noexcept;
    StreamBuffer(const StreamBuffer&) = delete;
    StreamBuffer& operator=(const StreamBuffer&) = delete;

    // Full chunks go to staging from now on (null: memory only).
    void SetStaging(StagingArea* staging) { staging_ = staging; }

    uint64_t Size() const { return size_; }

    // Copies up to count bytes from position; the number copied (0 at or
    // past the end, short when staged bytes cannot be read back).
    size_t Read(uint64_t position, void* out, size_t count) const;

    // Writes count bytes at position, extending the stream (a gap reads as
    // zeros). Returns the number written: short only when memory or the
    // staging file fails, and then the stream holds exactly that prefix.
    size_t Write(uint64_t position, const void* in, size_t count);

    // Forgets the contents. Staged blocks are left as they are: after a save
    // they belong to the saved file.
    void Clear();
    // Forgets the contents of a stream that is being replaced, emptying its
    // staged blocks.
    void Discard();

    // For a stream held in a small block whose slab is staged: where its
    // bytes lie in the mini stream of the next save.
    std::optional<uint64_t> StagedInMiniStream() const {
        return first_.block != kNoBlock ? blocks_->StagedPosition(first_.block) : std::nullopt;
    }

    struct ChunkView {
        uint64_t position;              // of the chunk in the stream
        uint64_t length;                // of the stream covered by the chunk
        const uint8_t* bytes;           // the stored part in memory, or null
        size_t stored;                  // bytes from position that are stored; the rest are zeros
        std::optional<uint64_t> staged; // offset of the chunk in the staging file
        // A small block whose slab is staged: where the stored part lies in
        // the mini stream of the next save (bytes is null).
        std::optional<uint64_t> inMiniStream;
    };
    // Calls visit(ChunkView) for every chunk of the stream, in order.
    template <typename Visit> void ForEachChunk(Visit visit) const {
        for (uint64_t position = 0, index = 0; position < size_; position += kChunkSize, ++index) {
            ChunkView view{position,     std::min(kChunkSize, size_ - position),
                           nullptr,      0,
                           std::nullopt, std::nullopt};
            if (const Chunk* chunk = ChunkAt(static_cast<size_t>(index))) {
                view.bytes = Memory(*chunk);
                view.stored = static_cast<size_t>(std::min<uint64_t>(chunk->used, view.length));
                view.staged = chunk->staged;
                if (chunk->block != kNoBlock)
                    view.inMiniStream = blocks_->StagedPosition(chunk->block);
            }
            visit(view);
        }
    }

private:
    static constexpr uint64_t kNoBlock = UINT64_MAX;
    struct Chunk {
        uint8_t* data = nullptr;   // owned, from the heap
        uint64_t block = kNoBlock; // or a block of blocks_
        size_t capacity = 0;
        size_t used = 0; // bytes from the chunk's start that are stored
        std::optional<uint64_t> staged;
    };
    // The chunk's memory; null for a small block whose slab is staged.
    const uint8_t* Memory(const Chunk& chunk) const {
        return chunk.block != kNoBlock ? blocks_->Memory(chunk.block) : chunk.data;
    }
    const Chunk* ChunkAt(size_t index) const {
        return index == 0 ? &first_ : index <= rest_.size() ? &rest_[index - 1] : nullptr;
    }
    Chunk* ChunkAt(size_t index) {
        return index == 0 ? &first_ : index <= rest_.size() ? &rest_[index - 1] : nullptr;
    }
    void FreeData(Chunk& chunk);
    bool Reserve(Chunk& chunk, size_t needed);
    // Copies the stored part of one chunk into another with room for it.
    bool CopyStored(const Chunk& from, Chunk& to);
    bool Stage(Chunk& chunk, const uint8_t* bytes);

    StagingArea* staging_ = nullptr;
    SmallBlocks* blocks_ = nullptr;
    Chunk first_;
    std::vector<Chunk> rest_; // chunks from the second on, as far as written
    uint64_t size_ = 0;
};

} // namespace utilkit::cfb
