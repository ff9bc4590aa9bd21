// Where written streams go before the save. The file that a commit renames
// over the original is created at the first block needed, and every full
// 1 MiB piece of a written stream (and every full slab of small streams,
// see small_blocks.h) is placed in it at once, at a block the save then
// leaves where it is. A large stream is so written to the disk
// once, while the program writes it, instead of being held in memory and
// copied at the save. The blocks lie on 4096-byte boundaries, so they are
// whole sectors whichever sector size the save chooses, and never on the
// range-lock sector of files past 2 GB.
#pragma once

#include "cfb/safe_replace.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace utilkit::cfb {

class StagingArea {
public:
    static constexpr uint64_t kBlockSize = uint64_t{1} << 20;
    static constexpr uint64_t kFirstBlock = 4096;

    // Staging starts only once a target is known; without one, written
    // streams stay in memory.
    void Enable(const std::string& target, unsigned mode);

    // A new block that reads as zeros; nullopt when no file can be made.
    std::optional<uint64_t> AllocateBlock();
    // The descriptor blocks are read and written through.
    int Descriptor() const { return file_ ? file_->Descriptor() : -1; }
    // Starts write-back of what was written, every few megabytes.
    void Written(uint64_t length);
    // Empties a block that is no longer used (its stream was replaced), so
    // the saved file keeps none of the old bytes in its free sectors.
    void Discard(uint64_t block);

    // The end of the last block; 0 when none was given out.
    uint64_t End() const { return next_ == kFirstBlock ? 0 : next_; }
    // The file a save writes (created now when no block was needed), or null.
    SafeReplace* File();
    // After a save renamed the file into place: start over with a new one.
    void Reset();

private:
    std::string target_;
    unsigned mode_ = 0644;
    bool enabled_ = false;
    std::unique_ptr<SafeReplace> file_;
    uint64_t next_ = kFirstBlock;
    uint64_t unsynced_ = 0;
};

} // namespace utilkit::cfb
