#include "cfb/posix_io.h"

#include <cerrno>
#include <unistd.h>

namespace utilkit::cfb {

namespace {

// One call moves at most this much; Linux caps a transfer near 2 GiB anyway.
constexpr size_t kMaxTransfer = size_t{1} << 30;

// What a call that moves nothing means: the end of the file (reading), or an
// error (writing, where it would otherwise loop for ever).
enum class ZeroMoved { End, Error };

// Calls move(done, piece) until count bytes have moved, again after a signal.
// The bytes moved, or -1 with errno set.
template <typename Move> int64_t MoveAll(size_t count, ZeroMoved zero, Move move) {
    size_t done = 0;
    while (done < count) {
        const size_t piece = count - done < kMaxTransfer ? count - done : kMaxTransfer;
        const ssize_t moved = move(done, piece);
        if (moved < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (moved == 0) {
            if (zero == ZeroMoved::End)
                break;
            errno = EIO;
            return -1;
        }
        done += static_cast<size_t>(moved);
    }
    return static_cast<int64_t>(done);
}

} // namespace

int64_t ReadAt(int fd, void* buffer, size_t count, uint64_t offset) {
    auto* target = static_cast<uint8_t*>(buffer);
    return MoveAll(count, ZeroMoved::End, [&](size_t done, size_t piece) {
        return pread(fd, target + done, piece, static_cast<off_t>(offset + done));
    });
}

bool WriteAt(int fd, const void* buffer, size_t count, uint64_t offset) {
    const auto* source = static_cast<const uint8_t*>(buffer);
    const int64_t moved = MoveAll(count, ZeroMoved::Error, [&](size_t done, size_t piece) {
        return pwrite(fd, source + done, piece, static_cast<off_t>(offset + done));
    });
    return moved >= 0;
}

bool WriteVectorAt(int fd, iovec* pieces, size_t count, uint64_t offset) {
    while (count > 0) {
        const ssize_t put =
            pwritev(fd, pieces, static_cast<int>(count), static_cast<off_t>(offset));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (put == 0) {
            errno = EIO;
            return false;
        }
        offset += static_cast<uint64_t>(put);
        // Skip what was written: whole pieces, then part of the next one.
        auto left = static_cast<size_t>(put);
        while (count > 0 && left >= pieces->iov_len) {
            left -= pieces->iov_len;
            ++pieces;
            --count;
        }
        if (count > 0) {
            pieces->iov_base = static_cast<uint8_t*>(pieces->iov_base) + left;
            pieces->iov_len -= left;
        }
    }
    return true;
}

} // namespace utilkit::cfb
