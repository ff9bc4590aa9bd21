#include "cfb/stream_buffer.h"

#include <algorithm>
#include <cstring>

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
        const size_t length = std::min(total - done, kChunkSize - offset);
        const Chunk* chunk = index < chunks_.size() ? &chunks_[index] : nullptr;
        const size_t stored =
            chunk && chunk->used > offset ? std::min(length, chunk->used - offset) : 0;
        if (stored > 0)
            std::memcpy(target + done, chunk->data.get() + offset, stored);
        std::memset(target + done + stored, 0, length - stored);
        done += length;
    }
    return total;
}

void StreamBuffer::Reserve(Chunk& chunk, size_t needed) {
    if (needed <= chunk.capacity)
        return;
    // Small streams stay small; a stream written in large pieces gets whole
    // chunks at once.
    size_t capacity = std::max<size_t>({needed, chunk.capacity * 2, 256});
    capacity = std::min(capacity, kChunkSize);
    std::unique_ptr<uint8_t[]> data(new uint8_t[capacity]);
    if (chunk.used > 0)
        std::memcpy(data.get(), chunk.data.get(), chunk.used);
    chunk.data = std::move(data);
    chunk.capacity = capacity;
}

void StreamBuffer::Write(uint64_t position, const void* in, size_t count) {
    if (count == 0)
        return;
    const uint64_t end = position + count;
    const size_t lastIndex = static_cast<size_t>((end - 1) >> kChunkShift);
    if (chunks_.size() <= lastIndex)
        chunks_.resize(lastIndex + 1);
    // Reserve first so that running out of memory leaves the stream unchanged.
    for (uint64_t at = position; at < end;) {
        const size_t index = static_cast<size_t>(at >> kChunkShift);
        const size_t offset = static_cast<size_t>(at & (kChunkSize - 1));
        const size_t length =
            static_cast<size_t>(std::min<uint64_t>(end - at, kChunkSize - offset));
        Reserve(chunks_[index], offset + length);
        at += length;
    }
    const auto* source = static_cast<const uint8_t*>(in);
    for (uint64_t at = position; at < end;) {
        const size_t index = static_cast<size_t>(at >> kChunkShift);
        const size_t offset = static_cast<size_t>(at & (kChunkSize - 1));
        const size_t length =
            static_cast<size_t>(std::min<uint64_t>(end - at, kChunkSize - offset));
        Chunk& chunk = chunks_[index];
        if (offset > chunk.used)
            std::memset(chunk.data.get() + chunk.used, 0, offset - chunk.used);
        std::memcpy(chunk.data.get() + offset, source + (at - position), length);
        chunk.used = std::max(chunk.used, offset + length);
        at += length;
    }
    size_ = std::max(size_, end);
}

void StreamBuffer::Clear() {
    chunks_.clear();
    chunks_.shrink_to_fit();
    size_ = 0;
}

} // namespace utilkit::cfb
