// The bytes of a stream that has been written since the file was opened,
// in 1 MiB chunks. A chunk is held in memory until it is full; a full chunk
// moves to the staging area (see staging_area.h) when there is one, so a
// large stream is written to the disk as it is written, and a whole chunk
// written in one call goes there directly. Chunks are sparse: what lies past
// the written part of a chunk reads as zeros without taking memory, so a
// write far past the end costs only the chunk it lands in.
#pragma once

#include "cfb/staging_area.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace utilkit::cfb {

class StreamBuffer {
public:
    static constexpr unsigned kChunkShift = 20;
    static constexpr uint64_t kChunkSize = uint64_t{1} << kChunkShift;
    static_assert(kChunkSize == StagingArea::kBlockSize);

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

    struct ChunkView {
        uint64_t position;              // of the chunk in the stream
        uint64_t length;                // of the stream covered by the chunk
        const uint8_t* bytes;           // the stored part in memory, or null
        size_t stored;                  // bytes from position that are stored; the rest are zeros
        std::optional<uint64_t> staged; // offset of the chunk in the staging file
    };
    // Calls visit(ChunkView) for every chunk of the stream, in order.
    template <typename Visit> void ForEachChunk(Visit visit) const {
        for (uint64_t position = 0, index = 0; position < size_; position += kChunkSize, ++index) {
            ChunkView view{position, std::min(kChunkSize, size_ - position), nullptr, 0,
                           std::nullopt};
            if (index < chunks_.size()) {
                const Chunk& chunk = chunks_[index];
                view.bytes = chunk.data.get();
                view.stored = static_cast<size_t>(std::min<uint64_t>(chunk.used, view.length));
                view.staged = chunk.staged;
            }
            visit(view);
        }
    }

private:
    struct Chunk {
        std::unique_ptr<uint8_t[]> data;
        size_t capacity = 0;
        size_t used = 0; // bytes from the chunk's start that are stored
        std::optional<uint64_t> staged;
    };
    bool Reserve(Chunk& chunk, size_t needed);
    bool Stage(Chunk& chunk, const uint8_t* bytes);

    StagingArea* staging_ = nullptr;
    std::vector<Chunk> chunks_;
    uint64_t size_ = 0;
};

} // namespace utilkit::cfb
