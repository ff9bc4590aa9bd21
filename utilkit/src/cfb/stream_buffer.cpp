/*
 * Keeps a stream's bytes as an inline first chunk plus a vector of later chunks, each held on the
 * heap, in a small block of the pool, or at an offset in the staging file. Write first grows rest_
 * to reach the last chunk it touches, then handles each chunk: it writes through to a staged
 * block, stages a whole chunk directly, or reserves memory, copies the bytes in and stages the
 * chunk once it is full. Read walks the same chunks and fills every unstored part with zeros.
 * Reserve, CopyStored and FreeData move a chunk's bytes between heap and small blocks.
 */
#include "cfb/stream_buffer.h"

#include "cfb/posix_io.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace utilkit::cfb {

namespace {
// The smallest chunk a write allocates; growing chunks double.
constexpr size_t kSmallestChunk = 64;
} // namespace

// Takes the other's chunks and size and leaves it empty, so its destructor's Clear frees nothing;
// rest_ is cleared explicitly because a moved-from vector is only left valid, not necessarily
// empty.
StreamBuffer::StreamBuffer(StreamBuffer&& other) noexcept
    : staging_(other.staging_), blocks_(other.blocks_), first_(std::exchange(other.first_, {})),
      rest_(std::move(other.rest_)), size_(std::exchange(other.size_, 0)) {
    other.rest_.clear();
}

StreamBuffer& StreamBuffer::operator=(StreamBuffer&& other) noexcept {
    if (this != &other) {
        // This buffer's own memory is freed first, but its staged blocks are kept, as in Clear; a
        // self-move changes nothing.
        Clear();
        staging_ = other.staging_;
        blocks_ = other.blocks_;
        first_ = std::exchange(other.first_, {});
        rest_ = std::move(other.rest_);
        other.rest_.clear();
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

size_t StreamBuffer::Read(uint64_t position, void* out, size_t count) const {
    if (position >= size_)
        return 0;
    // The count is clipped to the stream's end: with size_ 100, position 90 and count 50, only 10
    // bytes are copied.
    const size_t total = static_cast<size_t>(std::min<uint64_t>(count, size_ - position));
    auto* target = static_cast<uint8_t*>(out);
    size_t done = 0;
    while (done < total) {
        const uint64_t at = position + done;
        // Chunk index and offset of the piece: position 1,048,600 is chunk 1, offset 24.
        const size_t index = static_cast<size_t>(at >> kChunkShift);
        const size_t offset = static_cast<size_t>(at & (kChunkSize - 1));
        const size_t length =
            static_cast<size_t>(std::min<uint64_t>(total - done, kChunkSize - offset));
        // A chunk past rest_ was never written, so ChunkAt gives null and the whole piece reads as
        // zeros.
        const Chunk* chunk = ChunkAt(index);
        if (chunk && chunk->staged) {
            // A short read of staged bytes ends the copy and returns what was copied before it.
            if (ReadAt(staging_->Descriptor(), target + done, length, *chunk->staged + offset) !=
                static_cast<int64_t>(length))
                return done;
        } else {
            // Only the first used bytes of a chunk are stored; the rest of the piece is
            // zero-filled below.
            const size_t stored =
                chunk && chunk->used > offset ? std::min(length, chunk->used - offset) : 0;
            if (stored > 0) {
                if (chunk->block == kNoBlock)
                    std::memcpy(target + done, chunk->data + offset, stored);
                else if (!blocks_->Read(chunk->block, offset, target + done, stored))
                    return done;
            }
            std::memset(target + done + stored, 0, length - stored);
        }
        done += length;
    }
    return total;
}

// Gives back heap or small-block memory but leaves used and staged as they are; callers set those.
void StreamBuffer::FreeData(Chunk& chunk) {
    if (chunk.block != kNoBlock)
        blocks_->Release(chunk.block, chunk.capacity);
    delete[] chunk.data;
    chunk.data = nullptr;
    chunk.block = kNoBlock;
    chunk.capacity = 0;
}

// Example: capacity 64 and needed 100 give max(100, 128, 64) = 128, which fits a small block, so
// with a pool the chunk becomes a 128-byte block; without a pool, or when needed exceeds kLargest,
// it goes to the heap.
bool StreamBuffer::Reserve(Chunk& chunk, size_t needed) {
    if (needed <= chunk.capacity)
        return true;
    // Small streams stay small; a growing one doubles its chunk, staying a
    // small block as long as it fits one.
    size_t capacity = std::max<size_t>({needed, chunk.capacity * 2, kSmallestChunk});
    capacity = std::min<size_t>(capacity, kChunkSize);
    Chunk grown;
    if (blocks_ && needed <= SmallBlocks::kLargest) {
        // Clamped so that Allocate gets a valid size even when doubling overshot: needed 4000 with
        // capacity 3000 gives 6000, then 4032.
        capacity = SmallBlocks::RoundUp(std::min(capacity, SmallBlocks::kLargest));
        const std::optional<uint64_t> block = blocks_->Allocate(capacity);
        if (!block)
            return false;
        grown.block = *block;
    } else {
        grown.data = new (std::nothrow) uint8_t[capacity];
        if (!grown.data)
            return false;
    }
    grown.capacity = capacity;
    grown.used = chunk.used;
    // The old memory is given back only after the copy.
    if (chunk.used > 0 && !CopyStored(chunk, grown)) {
        // On a failed copy the new memory goes back and the chunk is left untouched.
        FreeData(grown);
        return false;
    }
    FreeData(chunk);
    chunk = grown;
    return true;
}

bool StreamBuffer::CopyStored(const Chunk& from, Chunk& to) {
    if (from.block == kNoBlock && to.block == kNoBlock) {
        std::memcpy(to.data, from.data, from.used);
        return true;
    }
    if (to.block == kNoBlock) // a small block grows onto the heap
        return blocks_->Read(from.block, 0, to.data, from.used);
    // From one small block to another: through memory when either is staged.
    uint8_t bytes[SmallBlocks::kLargest];
    // Both are small blocks: the bytes (at most kLargest) pass through a stack buffer, because
    // either slab may be staged and then has no memory.
    return blocks_->Read(from.block, 0, bytes, from.used) &&
           blocks_->Write(to.block, 0, bytes, from.used);
}

// Places a full chunk's bytes in a new staging block. False leaves the
// chunk as it was.
bool StreamBuffer::Stage(Chunk& chunk, const uint8_t* bytes) {
    // Without staging the full chunk stays in memory.
    if (!staging_)
        return false;
    const std::optional<uint64_t> block = staging_->AllocateBlock();
    if (!block || !WriteAt(staging_->Descriptor(), bytes, kChunkSize, *block))
        return false;
    staging_->Written(kChunkSize);
    chunk.staged = block;
    // used becomes the whole chunk, so Read and ForEachChunk treat all of it as stored.
    FreeData(chunk);
    chunk.used = kChunkSize;
    return true;
}

size_t StreamBuffer::Write(uint64_t position, const void* in, size_t count) {
    if (count == 0)
        return 0;
    // rest_ must hold lastIndex entries for chunks 1 to lastIndex: 10 bytes at 2,097,150 end at
    // byte 2,097,159, in chunk 2. If resizing fails, 0 is returned before any byte changes.
    const size_t lastIndex = static_cast<size_t>((position + count - 1) >> kChunkShift);
    if (lastIndex > rest_.size()) {
        try {
            rest_.resize(lastIndex);
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }
    const auto* source = static_cast<const uint8_t*>(in);
    size_t done = 0;
    while (done < count) {
        const uint64_t at = position + done;
        const size_t index = static_cast<size_t>(at >> kChunkShift);
        const size_t offset = static_cast<size_t>(at & (kChunkSize - 1));
        const size_t length =
            static_cast<size_t>(std::min<uint64_t>(count - done, kChunkSize - offset));
        Chunk& chunk = *ChunkAt(index);
        // A staged chunk is overwritten in place in the staging file.
        if (chunk.staged) {
            if (!WriteAt(staging_->Descriptor(), source + done, length, *chunk.staged + offset))
                break;
            staging_->Written(length);
        } else if (length == kChunkSize && chunk.used == 0 && Stage(chunk, source + done)) {
            // A whole chunk in one call: straight to the staging file.
        } else {
            // Room for offset + length bytes; a gap before offset is zeroed below for heap memory
            // and is already zero in a small block.
            if (!Reserve(chunk, offset + length))
                break;
            if (chunk.block != kNoBlock) {
                // A small block is zero past what it stores.
                if (!blocks_->Write(chunk.block, offset, source + done, length))
                    break;
            } else {
                if (offset > chunk.used)
                    std::memset(chunk.data + chunk.used, 0, offset - chunk.used);
                std::memcpy(chunk.data + offset, source + done, length);
            }
            chunk.used = std::max(chunk.used, offset + length);
            // A chunk that has just become full is staged; if that fails, it stays in memory with
            // all its bytes.
            if (chunk.used == kChunkSize)
                Stage(chunk, chunk.data); // or stays in memory
        }
        done += length;
        // size_ grows only past pieces actually written, so a break leaves it at the end of the
        // written prefix.
        size_ = std::max(size_, at + length);
    }
    return done;
}

// Empties the staged blocks in the staging file, which Clear alone would keep, before releasing
// memory.
void StreamBuffer::Discard() {
    if (first_.staged)
        staging_->Discard(*first_.staged);
    for (const Chunk& chunk : rest_)
        if (chunk.staged)
            staging_->Discard(*chunk.staged);
    Clear();
}

// Small blocks return to the pool; shrink_to_fit also gives back the vector's own memory, and the
// staged offsets are dropped.
void StreamBuffer::Clear() {
    FreeData(first_);
    first_ = Chunk{};
    for (Chunk& chunk : rest_)
        FreeData(chunk);
    rest_.clear();
    rest_.shrink_to_fit();
    size_ = 0;
}

} // namespace utilkit::cfb
