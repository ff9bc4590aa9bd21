#include "cfb/staging_area.h"

#include "cfb/cfb_format.h"
#include "cfb/posix_io.h"

#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace utilkit::cfb {

namespace {
// The 4096-byte sector holding the range-lock bytes of a version 4 file.
constexpr uint64_t kRangeLockSectorStart = kRangeLockOffset & ~uint64_t{4095};
constexpr uint64_t kRangeLockSectorEnd = kRangeLockSectorStart + 4096;
constexpr uint64_t kWriteBackStep = uint64_t{8} << 20;
} // namespace

void StagingArea::Enable(const std::string& target, unsigned mode) {
    target_ = target;
    mode_ = mode;
    enabled_ = true;
}

SafeReplace* StagingArea::File() {
    if (!file_ && enabled_)
        file_ = std::make_unique<SafeReplace>(target_, mode_);
    return file_.get();
}

std::optional<uint64_t> StagingArea::AllocateBlock() {
    SafeReplace* file = File();
    if (!file || file->Descriptor() < 0 || file->Error() != 0)
        return std::nullopt;
    uint64_t offset = next_;
    if (offset < kRangeLockSectorEnd && offset + kBlockSize > kRangeLockSectorStart)
        offset += kBlockSize;
    // Extending the file makes the whole block read as zeros.
    if (ftruncate(file->Descriptor(), static_cast<off_t>(offset + kBlockSize)) != 0)
        return std::nullopt;
    next_ = offset + kBlockSize;
    return offset;
}

void StagingArea::Written(uint64_t length) {
    unsynced_ += length;
    if (unsynced_ >= kWriteBackStep && Descriptor() >= 0) {
        // Only a hint; the save's fsync reports any failure.
        sync_file_range(Descriptor(), 0, 0, SYNC_FILE_RANGE_WRITE);
        unsynced_ = 0;
    }
}

void StagingArea::Discard(uint64_t block) {
    const int fd = Descriptor();
    if (fd < 0)
        return;
    if (fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(block),
                  static_cast<off_t>(kBlockSize)) == 0)
        return;
    // No holes on this file system: overwrite with zeros instead.
    static const std::vector<uint8_t> zeros(kBlockSize, 0);
    WriteAt(fd, zeros.data(), zeros.size(), block);
}

void StagingArea::Reset() {
    file_.reset();
    next_ = kFirstBlock;
    unsynced_ = 0;
}

} // namespace utilkit::cfb
