#include "cfb/mini_stream.h"

#include "cfb/posix_io.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace utilkit::cfb {

void MiniStream::Reset(std::vector<FileRange> ranges, uint64_t size, uint64_t fileSize) {
    ranges_ = std::move(ranges);
    size_ = size;
    fileSize_ = fileSize;
    state_ = State::NotRead;
    bytes_.reset();
}

const uint8_t* MiniStream::Bytes(int fd) {
    if (state_ == State::NotRead) {
        state_ = State::Unreadable;
        if (size_ == 0 || size_ > SIZE_MAX)
            return nullptr;
        std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[static_cast<size_t>(size_)]);
        if (!bytes)
            return nullptr;
        uint64_t covered = 0;
        for (const FileRange& range : ranges_) {
            const int64_t got = ReadAt(fd, bytes.get() + range.logical,
                                       static_cast<size_t>(range.length), range.offset);
            // Past the file's end (a last sector cut short) no stream has
            // its bytes; those read as zeros. A file that has shrunk since
            // is read piece by piece, so that reads come back short.
            const uint64_t expected =
                range.offset >= fileSize_ ? 0 : std::min(range.length, fileSize_ - range.offset);
            if (got < 0 || static_cast<uint64_t>(got) < expected)
                return nullptr;
            std::memset(bytes.get() + range.logical + got, 0,
                        static_cast<size_t>(range.length) - static_cast<size_t>(got));
            covered = std::max(covered, range.logical + range.length);
        }
        if (covered < size_)
            std::memset(bytes.get() + covered, 0, static_cast<size_t>(size_ - covered));
        bytes_ = std::move(bytes);
        state_ = State::InMemory;
    }
    return state_ == State::InMemory ? bytes_.get() : nullptr;
}

uint64_t MiniStream::Read(int fd, uint64_t position, void* out, uint64_t count) {
    if (position >= size_)
        return 0;
    count = std::min(count, size_ - position);
    if (const uint8_t* bytes = Bytes(fd)) {
        std::memcpy(out, bytes + position, static_cast<size_t>(count));
        return count;
    }
    auto* target = static_cast<uint8_t*>(out);
    uint64_t done = 0;
    bool failed = false;
    ForEachFilePiece(position, count, [&](uint64_t offset, uint64_t length) {
        if (failed)
            return;
        const int64_t got = ReadAt(fd, target + done, static_cast<size_t>(length), offset);
        if (got > 0)
            done += static_cast<uint64_t>(got);
        failed = got != static_cast<int64_t>(length);
    });
    return done;
}

} // namespace utilkit::cfb
