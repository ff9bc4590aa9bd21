/*
 * Batches output into pwritev calls. Write and WriteFilled add pieces through Gather, which joins
 * a piece to the pending batch when Continues allows; otherwise Flush writes the batch and a new
 * one starts. Pieces placed by WriteFilled live in copyBuffer_, whose fill count resets only in
 * Flush, so the buffer is reused only after its bytes are written. Direct writes and kernel copies
 * flush first, so bytes reach the file in call order. error_ keeps the first errno, and Finish
 * flushes and returns it.
 */
#include "cfb/output_file.h"

#include "cfb/posix_io.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace utilkit::cfb {

namespace {
// Room flushes whenever the next piece would not fit, so after a flush any piece up to kMaxFilled
// fits.
constexpr size_t kCopyBufferSize = 2 * OutputFile::kMaxFilled;
// A gap up to this size between gathered pieces is filled with zeros rather
// than splitting the write (the padding between small streams).
constexpr size_t kMaxGap = 4096;
// One write gathers at most this many pieces (IOV_MAX on Linux) and at
// most this many bytes.
constexpr size_t kMaxPieces = 1024;
// Checked before a piece joins, so a batch can exceed this by one piece.
constexpr uint64_t kMaxGathered = uint64_t{16} << 20;
// Write-back is started after every so many bytes.
constexpr uint64_t kWriteBackStep = uint64_t{8} << 20;

const uint8_t kZeros[kMaxGap] = {};
} // namespace

OutputFile::OutputFile(int fd) : fd_(fd) {
    pieces_.reserve(kMaxPieces);
}

bool OutputFile::Continues(uint64_t offset) const {
    // Room for two pieces is needed because a gap adds a zero piece before the data. Example: with
    // the batch ending at 1000, a piece at 1500 joins behind 500 zero bytes. A piece at 6000 does
    // not (the gap is over 4096), and neither does one at 900, which lies behind the end.
    return offset >= pendingEnd_ && offset - pendingEnd_ <= kMaxGap &&
           pieces_.size() + 2 <= kMaxPieces && pendingEnd_ - pendingStart_ < kMaxGathered;
}

void OutputFile::Gather(uint64_t offset, const void* bytes, size_t length) {
    if (pieces_.empty()) {
        pendingStart_ = pendingEnd_ = offset;
    } else if (!Continues(offset)) {
        Flush();
        pendingStart_ = pendingEnd_ = offset;
    }
    // The gap becomes a zero piece, so the batch stays contiguous from pendingStart_.
    if (offset > pendingEnd_)
        pieces_.push_back(
            {const_cast<uint8_t*>(kZeros), static_cast<size_t>(offset - pendingEnd_)});
    pieces_.push_back({const_cast<void*>(bytes), length});
    pendingEnd_ = offset + length;
}

void OutputFile::Written(uint64_t length) {
    unsynced_ += length;
    // Counts bytes since the last hint. The range 0, 0 asks for write-back of the whole file.
    if (unsynced_ >= kWriteBackStep) {
        // Only a hint: failures show up in the final fsync.
        sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
        unsynced_ = 0;
    }
}

void OutputFile::Flush() {
    // After an error, pending pieces are dropped unwritten. They are still cleared so that
    // copyUsed_ can restart.
    if (!pieces_.empty() && error_ == 0) {
        if (WriteVectorAt(fd_, pieces_.data(), pieces_.size(), pendingStart_))
            Written(pendingEnd_ - pendingStart_);
        else
            error_ = errno;
    }
    pieces_.clear();
    // Only here do no gathered pieces point into the copy buffer, so only here may it be reused
    // from the start.
    copyUsed_ = 0;
}

void OutputFile::Write(uint64_t offset, const void* bytes, size_t length) {
    if (error_ != 0 || length == 0)
        return;
    if (length < kDirectSize) {
        Gather(offset, bytes, length);
        return;
    }
    // Gathered pieces go out before the direct write, keeping the order of calls.
    Flush();
    if (error_ != 0)
        return;
    if (WriteAt(fd_, bytes, length, offset))
        Written(length);
    else
        error_ = errno;
}

uint8_t* OutputFile::Room(uint64_t offset, size_t length) {
    if (!copyBuffer_) {
        copyBuffer_.reset(new (std::nothrow) uint8_t[kCopyBufferSize]);
        if (!copyBuffer_) {
            error_ = ENOMEM;
            return nullptr;
        }
    }
    // Also flushes when the piece will not join the batch. Otherwise Gather's own flush would
    // reset copyUsed_ after this target was handed out, and a later fill could overwrite it while
    // it waits unwritten.
    if (copyUsed_ + length > kCopyBufferSize || (!pieces_.empty() && !Continues(offset)))
        Flush();
    if (error_ != 0)
        return nullptr;
    uint8_t* target = copyBuffer_.get() + copyUsed_;
    copyUsed_ += length;
    return target;
}

void OutputFile::CopyThroughMemory(int sourceFd, uint64_t sourceOffset, uint64_t offset,
                                   uint64_t length) {
    while (length > 0 && error_ == 0) {
        // Works in pieces of at most kMaxFilled: 5 MiB is copied as 2, 2 and 1 MiB.
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(length, kMaxFilled));
        WriteFilled(offset, piece, [&](uint8_t* target) {
            // A short read gives EIO and a failed read gives its errno. Either one becomes error_
            // through WriteFilled.
            const int64_t got = ReadAt(sourceFd, target, piece, sourceOffset);
            // The old file shrank under us or could not be read: the new
            // file would be wrong, so the save fails.
            return got == static_cast<int64_t>(piece) ? 0 : got < 0 ? errno : EIO;
        });
        sourceOffset += piece;
        offset += piece;
        length -= piece;
    }
}

void OutputFile::Copy(int sourceFd, uint64_t sourceOffset, uint64_t offset, uint64_t length) {
    if (error_ != 0 || length == 0)
        return;
    // Small copies, and every copy once the kernel refused, go through memory and so join the
    // gathered batch.
    if (length < kDirectSize || !kernelCopy_) {
        CopyThroughMemory(sourceFd, sourceOffset, offset, length);
        return;
    }
    // copy_file_range writes straight to fd_, so the batch must be on disk first.
    Flush();
    while (length > 0 && error_ == 0) {
        loff_t in = static_cast<loff_t>(sourceOffset);
        loff_t out = static_cast<loff_t>(offset);
        // At most 1 GiB per call. The loop resumes from the advanced offsets.
        const ssize_t copied = copy_file_range(
            sourceFd, &in, fd_, &out, static_cast<size_t>(std::min<uint64_t>(length, 1u << 30)), 0);
        if (copied < 0) {
            if (errno == EINTR)
                continue;
            // kernelCopy_ stays false for later Copy calls as well. The memory copy resumes after
            // what earlier calls in this loop already copied.
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                errno == EBADF) {
                // No kernel copy between these files: copy through memory.
                kernelCopy_ = false;
                CopyThroughMemory(sourceFd, sourceOffset, offset, length);
                return;
            }
            error_ = errno;
            return;
        }
        // Zero bytes copied means the source ended early, which would leave the new file short.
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
