#include "cfb/stream_buffer.h"

#include "cfb/posix_io.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace utilkit::cfb {

size_t StreamBuffer::Read(uint64_t position, void* out, size_t count) const {
    if (position >= size_)
        return 0;
    const size_t total = static_cast<size_t>(std::min<uint64_t>(count, size_ - position));
    auto* target = static_cast<uint8_t*>(out);
    size_t done = 0;
    while (done < total) {
        const uint64_t at = position + done;
        const size_t index = static_cast<size_t>(at >> kChunkShift);
        const size_t offset = static_cast<size_t>(at & (kChunkSize - 1));
        const size_t length =
            static_cast<size_t>(std::min<uint64_t>(total - done, kChunkSize - offset));
        const Chunk* chunk = index < chunks_.size() ? &chunks_[index] : nullptr;
        if (chunk && chunk->staged) {
            if (ReadAt(staging_->Descriptor(), target + done, length, *chunk->staged + offset) !=
                static_cast<int64_t>(length))
                return done;
        } else {
            const size_t stored =
                chunk && chunk->used > offset ? std::min(length, chunk->used - offset) : 0;
            if (stored > 0)
                std::memcpy(target + done, chunk->data.get() + offset, stored);
            std::memset(target + done + stored, 0, length - stored);
        }
        done += length;
    }
    return total;
}

bool StreamBuffer::Reserve(Chunk& chunk, size_t needed) {
    if (needed <= chunk.capacity)
        return true;
    // Small streams stay small; a growing one doubles its chunk.
    size_t capacity = std::max<size_t>({needed, chunk.capacity * 2, 256});
    capacity = std::min<size_t>(capacity, kChunkSize);
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[capacity]);
    if (!data)
        return false;
    if (chunk.used > 0)
        std::memcpy(data.get(), chunk.data.get(), chunk.used);
    chunk.data = std::move(data);
    chunk.capacity = capacity;
    return true;
}

// Places a full chunk's bytes in a new staging block. False leaves the
// chunk as it was.
bool StreamBuffer::Stage(Chunk& chunk, const uint8_t* bytes) {
    if (!staging_)
        return false;
    const std::optional<uint64_t> block = staging_->AllocateBlock();
    if (!block || !WriteAt(staging_->Descriptor(), bytes, kChunkSize, *block))
        return false;
    staging_->Written(kChunkSize);
    chunk.staged = block;
    chunk.data.reset();
    chunk.capacity = 0;
    chunk.used = kChunkSize;
    return true;
}

size_t StreamBuffer::Write(uint64_t position, const void* in, size_t count) {
    if (count == 0)
        return 0;
    const size_t lastIndex = static_cast<size_t>((position + count - 1) >> kChunkShift);
    if (chunks_.size() <= lastIndex) {
        try {
            chunks_.resize(lastIndex + 1);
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
        Chunk& chunk = chunks_[index];
        if (chunk.staged) {
            if (!WriteAt(staging_->Descriptor(), source + done, length, *chunk.staged + offset))
                break;
            staging_->Written(length);
        } else if (length == kChunkSize && chunk.used == 0 && Stage(chunk, source + done)) {
            // A whole chunk in one call: straight to the staging file.
        } else {
            if (!Reserve(chunk, offset + length))
                break;
            if (offset > chunk.used)
                std::memset(chunk.data.get() + chunk.used, 0, offset - chunk.used);
            std::memcpy(chunk.data.get() + offset, source + done, length);
            chunk.used = std::max(chunk.used, offset + length);
            if (chunk.used == kChunkSize)
                Stage(chunk, chunk.data.get()); // or stays in memory
        }
        done += length;
        size_ = std::max(size_, at + length);
    }
    return done;
}

void StreamBuffer::Discard() {
    for (const Chunk& chunk : chunks_)
        if (chunk.staged)
            staging_->Discard(*chunk.staged);
    Clear();
}

void StreamBuffer::Clear() {
    chunks_.clear();
    chunks_.shrink_to_fit();
    size_ = 0;
}

} // namespace utilkit::cfb
