// The mini stream of the file a model was read from: where its bytes lie in
// the file, and a cache of them in 64 KiB blocks. Files of many small
// streams keep them all in the mini stream, one chain that is usually
// contiguous, so a block read serves dozens of streams instead of a small
// read per stream, both when streams are read and when a save copies them.
//
// The cache starts at a few blocks whose memory is reused, which keeps a
// pass in file order (the usual one) inside the processor's cache. A block
// read a second time means the reads jump about; the cache then doubles,
// up to the whole mini stream, so no access order reads much more than
// the mini stream once. Its size was checked against the file's when the
// file was parsed.
//
// A block that cannot be read (or held) leaves its reads to the file,
// piece by piece, as if there were no cache.
#pragma once

#include "cfb/file_ranges.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace utilkit::cfb {

class MiniStream {
public:
    static constexpr uint64_t kBlockSize = uint64_t{64} << 10;

    // The mini stream is size bytes laid out as ranges (in logical order)
    // in a file of fileSize bytes; the part of a last sector that lies past
    // the file's end holds no stream's bytes and reads as zeros. Drops what
    // was cached before.
    void Reset(std::vector<FileRange> ranges, uint64_t size, uint64_t fileSize);

    // Bytes copied from [position, position + count) of the mini stream in
    // the file fd: short only when the file cannot be read.
    uint64_t Read(int fd, uint64_t position, void* out, uint64_t count);

private:
    struct Slot {
        std::unique_ptr<uint8_t[]> bytes; // kBlockSize
        uint64_t block = 0;
        bool used = false;
    };

    // The cached block, read now when it is not; null when it cannot be.
    const uint8_t* Block(int fd, uint64_t index);
    // A slot for a new block: a new one while the cache may grow, else the
    // oldest. Null when no memory can be had.
    Slot* FreeSlot();
    bool Load(int fd, uint64_t index, uint8_t* target) const;
    // Reads [position, position + count) straight from the file.
    uint64_t ReadFromFile(int fd, uint64_t position, uint8_t* out, uint64_t count) const;

    std::vector<FileRange> ranges_;
    uint64_t size_ = 0;
    uint64_t fileSize_ = 0;
    std::vector<uint32_t> slotOf_;   // per block: its slot plus one, or 0
    std::vector<bool> loadedBefore_; // per block
    std::vector<Slot> slots_;
    size_t capacity_ = 0; // slots the cache may have now
    size_t oldest_ = 0;   // the slot replaced next once the cache is full
};

} // namespace utilkit::cfb
