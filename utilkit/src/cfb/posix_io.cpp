#include "cfb/posix_io.h"

#include <cerrno>
#include <unistd.h>

namespace utilkit::cfb {

namespace {
// One call moves at most this much; Linux caps a transfer near 2 GiB anyway.
constexpr size_t kMaxTransfer = size_t{1} << 30;
} // namespace

int64_t ReadAt(int fd, void* buffer, size_t count, uint64_t offset) {
    auto* target = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        const size_t piece = count - done < kMaxTransfer ? count - done : kMaxTransfer;
        const ssize_t got = pread(fd, target + done, piece, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
}

bool WriteAt(int fd, const void* buffer, size_t count, uint64_t offset) {
    const auto* source = static_cast<const uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        const size_t piece = count - done < kMaxTransfer ? count - done : kMaxTransfer;
        const ssize_t put = pwrite(fd, source + done, piece, static_cast<off_t>(offset + done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (put == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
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
