// The bytes of a stream that has been written since the file was opened.
// Held in 1 MiB chunks so that a growing stream never copies what it already
// holds, and sparsely: the part of a chunk past what was ever written reads
// as zeros without being allocated, so a write far past the end costs only
// the chunk it lands in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace utilkit::cfb {

class StreamBuffer {
public:
    static constexpr unsigned kChunkShift = 20;
    static constexpr size_t kChunkSize = size_t{1} << kChunkShift;

    uint64_t Size() const { return size_; }

    // Copies up to count bytes from position; returns the number copied
    // (0 at or past the end).
    size_t Read(uint64_t position, void* out, size_t count) const;

    // Writes count bytes at position, extending the stream (the gap reads as
    // zeros). Throws std::bad_alloc when memory runs out; then nothing of
    // this call is visible in Size().
    void Write(uint64_t position, const void* in, size_t count);

    void Clear();

    // Calls visit(position, bytes, length) for every stored run in order.
    // Parts of the stream not covered by a run are zeros.
    template <typename Visit> void ForEachRun(Visit visit) const {
        for (size_t i = 0; i < chunks_.size(); ++i) {
            const uint64_t start = static_cast<uint64_t>(i) << kChunkShift;
            if (start >= size_)
                break;
            const uint64_t limit = size_ - start;
            const size_t length =
                chunks_[i].used < limit ? chunks_[i].used : static_cast<size_t>(limit);
            if (length > 0)
                visit(start, chunks_[i].data.get(), length);
        }
    }

private:
    struct Chunk {
        std::unique_ptr<uint8_t[]> data;
        size_t capacity = 0;
        size_t used = 0; // bytes from the chunk's start that are stored
    };
    void Reserve(Chunk& chunk, size_t needed);

    std::vector<Chunk> chunks_;
    uint64_t size_ = 0;
};

} // namespace utilkit::cfb
