// The mini stream of the file a model was read from: where its bytes lie in
// the file and, from the first read of a stream in it on, all of them in
// memory. Files of many small streams keep them all in the mini stream, one
// chain that is usually contiguous, so one large read replaces a small read
// per stream, both when streams are read and when a save copies them. The
// mini stream's size was checked against the file's when it was parsed.
//
// Should the mini stream not be readable as a whole, every read goes to the
// file on its own, as if there were no copy in memory.
#pragma once

#include "cfb/file_ranges.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace utilkit::cfb {

class MiniStream {
public:
    // The mini stream is size bytes laid out as ranges (in logical order)
    // in a file of fileSize bytes; the part of a last sector that lies past
    // the file's end holds no stream's bytes and reads as zeros. Drops what
    // was read before.
    void Reset(std::vector<FileRange> ranges, uint64_t size, uint64_t fileSize);

    // Bytes copied from [position, position + count) of the mini stream in
    // the file fd: short only when the file cannot be read.
    uint64_t Read(int fd, uint64_t position, void* out, uint64_t count);

    // The whole mini stream in memory, read from fd now if it was not yet;
    // null when it cannot be read or held.
    const uint8_t* Bytes(int fd);

    // Calls visit(fileOffset, length) for the pieces of the file that hold
    // [position, position + count) of the mini stream, in order.
    template <typename Visit>
    void ForEachFilePiece(uint64_t position, uint64_t count, Visit visit) const {
        for (const FileRange& range : ranges_) {
            if (count == 0)
                break;
            if (position >= range.logical + range.length || position < range.logical)
                continue;
            const uint64_t within = position - range.logical;
            const uint64_t piece = std::min(count, range.length - within);
            visit(range.offset + within, piece);
            position += piece;
            count -= piece;
        }
    }

private:
    enum class State { NotRead, InMemory, Unreadable };

    std::vector<FileRange> ranges_;
    uint64_t size_ = 0;
    uint64_t fileSize_ = 0;
    State state_ = State::NotRead;
    std::unique_ptr<uint8_t[]> bytes_;
};

} // namespace utilkit::cfb
