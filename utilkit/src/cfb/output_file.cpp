#include "cfb/output_file.h"

#include "cfb/posix_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace utilkit::cfb {

namespace {
constexpr size_t kBufferSize = size_t{4} << 20;
// Pieces at least this large bypass the buffer.
constexpr size_t kDirectSize = size_t{256} << 10;
// A gap up to this size between buffered pieces is filled with zeros rather
// than splitting the write (the padding between small streams).
constexpr size_t kMaxGap = 4096;
// Write-back is started after every so many bytes.
constexpr uint64_t kWriteBackStep = uint64_t{8} << 20;
} // namespace

OutputFile::OutputFile(int fd) : fd_(fd), buffer_(new uint8_t[kBufferSize]) {}

uint8_t* OutputFile::BufferAt(uint64_t offset, size_t length) {
    if (bufferLength_ == 0) {
        bufferStart_ = offset;
    } else {
        const uint64_t end = bufferStart_ + bufferLength_;
        if (offset < end || offset - end > kMaxGap)
            return nullptr;
    }
    const uint64_t needed = offset - bufferStart_ + length;
    if (needed > kBufferSize)
        return nullptr;
    const size_t at = static_cast<size_t>(offset - bufferStart_);
    if (at > bufferLength_)
        std::memset(buffer_.get() + bufferLength_, 0, at - bufferLength_);
    bufferLength_ = static_cast<size_t>(needed);
    return buffer_.get() + at;
}

void OutputFile::Written(uint64_t length) {
    unsynced_ += length;
    if (unsynced_ >= kWriteBackStep) {
        // Only a hint: failures show up in the final fsync.
        sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
        unsynced_ = 0;
    }
}

void OutputFile::Flush() {
    if (bufferLength_ > 0 && error_ == 0) {
        if (WriteAt(fd_, buffer_.get(), bufferLength_, bufferStart_))
            Written(bufferLength_);
        else
            error_ = errno;
    }
    bufferLength_ = 0;
}

void OutputFile::Write(uint64_t offset, const void* bytes, size_t length) {
    if (error_ != 0 || length == 0)
        return;
    if (length < kDirectSize) {
        uint8_t* target = BufferAt(offset, length);
        if (!target) {
            Flush();
            target = BufferAt(offset, length);
        }
        std::memcpy(target, bytes, length);
        return;
    }
    Flush();
    if (error_ != 0)
        return;
    if (WriteAt(fd_, bytes, length, offset))
        Written(length);
    else
        error_ = errno;
}

void OutputFile::CopyThroughBuffer(int sourceFd, uint64_t sourceOffset, uint64_t offset,
                                   uint64_t length) {
    while (length > 0 && error_ == 0) {
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(length, kBufferSize / 2));
        uint8_t* target = BufferAt(offset, piece);
        if (!target) {
            Flush();
            target = BufferAt(offset, piece);
        }
        const int64_t got = ReadAt(sourceFd, target, piece, sourceOffset);
        if (got != static_cast<int64_t>(piece)) {
            // The old file shrank under us or could not be read: the new
            // file would be wrong, so the save fails.
            error_ = got < 0 ? errno : EIO;
            return;
        }
        sourceOffset += piece;
        offset += piece;
        length -= piece;
    }
}

void OutputFile::Copy(int sourceFd, uint64_t sourceOffset, uint64_t offset, uint64_t length) {
    if (error_ != 0 || length == 0)
        return;
    if (length < kDirectSize || !kernelCopy_) {
        CopyThroughBuffer(sourceFd, sourceOffset, offset, length);
        return;
    }
    Flush();
    while (length > 0 && error_ == 0) {
        loff_t in = static_cast<loff_t>(sourceOffset);
        loff_t out = static_cast<loff_t>(offset);
        const ssize_t copied = copy_file_range(
            sourceFd, &in, fd_, &out, static_cast<size_t>(std::min<uint64_t>(length, 1u << 30)), 0);
        if (copied < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                errno == EBADF) {
                // No kernel copy between these files: copy through memory.
                kernelCopy_ = false;
                CopyThroughBuffer(sourceFd, sourceOffset, offset, length);
                return;
            }
            error_ = errno;
            return;
        }
        if (copied == 0) {
            error_ = EIO;
            return;
        }
        sourceOffset += static_cast<uint64_t>(copied);
        offset += static_cast<uint64_t>(copied);
        length -= static_cast<uint64_t>(copied);
        Written(static_cast<uint64_t>(copied));
    }
}

int OutputFile::Finish() {
    Flush();
    return error_;
}

} // namespace utilkit::cfb
