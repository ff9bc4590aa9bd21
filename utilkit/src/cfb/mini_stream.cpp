/*
 * Serves mini stream reads by cutting each request at 64 KiB block boundaries and copying from
 * cached blocks, which Block fetches through FreeSlot and Load. Reset must come first, because it
 * sizes slotOf_ and loadedBefore_, which Block indexes by block number. Slots are handed out in
 * turn through oldest_. slotOf_ is the link back from block to slot, and FreeSlot clears it when a
 * slot is taken back. When a block cannot be cached, ReadFromFile walks the ranges directly for
 * the rest of the request.
 */
#include "cfb/mini_stream.h"

#include "cfb/posix_io.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace utilkit::cfb {

namespace {
// 256 KiB: a window over a pass in file order that stays in the processor's
// cache.
constexpr size_t kFirstCapacity = 4;
} // namespace

void MiniStream::Reset(std::vector<FileRange> ranges, uint64_t size, uint64_t fileSize) {
    // Rounds up so a partial last block counts: 70000 bytes give (70000 + 65535) / 65536 = 2
    // blocks.
    const uint64_t blocks = (size + kBlockSize - 1) / kBlockSize;
    // Allocated before anything changes, so that a failure leaves the old
    // state whole.
    std::vector<uint32_t> slotOf(blocks, 0);
    std::vector<bool> loadedBefore(blocks, false);
    ranges_ = std::move(ranges);
    size_ = size;
    fileSize_ = fileSize;
    slotOf_ = std::move(slotOf);
    loadedBefore_ = std::move(loadedBefore);
    slots_.clear();
    // Never more slots than blocks, so a 2-block mini stream gets a capacity of 2 rather than 4.
    capacity_ = static_cast<size_t>(std::min<uint64_t>(kFirstCapacity, blocks));
    oldest_ = 0;
}

uint64_t MiniStream::ReadFromFile(int fd, uint64_t position, uint8_t* out, uint64_t count) const {
    uint64_t done = 0;
    bool failed = false;
    // Each range is visited once, so this relies on ranges being in logical order, with the next
    // unread position always in a later range.
    for (const FileRange& range : ranges_) {
        if (failed || done == count)
            break;
        const uint64_t at = position + done;
        // A position that no range covers ends the walk with a short count.
        if (at < range.logical || at >= range.logical + range.length)
            continue;
        const uint64_t within = at - range.logical;
        const uint64_t piece = std::min(count - done, range.length - within);
        const int64_t got =
            ReadAt(fd, out + done, static_cast<size_t>(piece), range.offset + within);
        if (got > 0)
            done += static_cast<uint64_t>(got);
        failed = got != static_cast<int64_t>(piece);
    }
    return done;
}

bool MiniStream::Load(int fd, uint64_t index, uint8_t* target) const {
    const uint64_t start = index * kBlockSize;
    // The last block may be partial: with size 70000, block 1 starts at 65536 and holds 4464
    // bytes.
    const uint64_t length = std::min(kBlockSize, size_ - start);
    for (const FileRange& range : ranges_) {
        // Intersects the block [start, start + length) with each range. A range that misses it
        // gives from >= to.
        const uint64_t from = std::max(start, range.logical);
        const uint64_t to = std::min(start + length, range.logical + range.length);
        if (from >= to)
            continue;
        const uint64_t offset = range.offset + (from - range.logical);
        const auto count = static_cast<size_t>(to - from);
        const int64_t got = ReadAt(fd, target + (from - start), count, offset);
        // Past the file's end (a last sector cut short) no stream has its
        // bytes; those read as zeros. A file that has shrunk since it was
        // parsed is read piece by piece, so that reads come back short.
        const uint64_t expected =
            offset >= fileSize_ ? 0 : std::min<uint64_t>(count, fileSize_ - offset);
        // A read short of what lies inside the file fails the load, so Read falls back to the file
        // instead of caching a wrong block.
        if (got < 0 || static_cast<uint64_t>(got) < expected)
            return false;
        // Only the tail not read is zeroed, which is the part past the file's end.
        std::memset(target + (from - start) + got, 0, count - static_cast<size_t>(got));
    }
    return true;
}

MiniStream::Slot* MiniStream::FreeSlot() {
    if (slots_.size() < capacity_) {
        std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[kBlockSize]);
        if (bytes) {
            try {
                slots_.push_back(Slot{std::move(bytes), 0, false});
                return &slots_.back();
            } catch (const std::bad_alloc&) {
            }
        }
        // No memory for more: make do with the slots there are.
        capacity_ = slots_.size();
    }
    if (slots_.empty())
        return nullptr;
    // Replacement goes round the slots: with 4 slots they are reused as 0, 1, 2, 3, 0.
    Slot* slot = &slots_[oldest_];
    oldest_ = (oldest_ + 1) % slots_.size();
    // The evicted block loses its mapping, so a later Block call reloads it instead of returning
    // another block's bytes.
    if (slot->used)
        slotOf_[slot->block] = 0;
    slot->used = false;
    return slot;
}

const uint8_t* MiniStream::Block(int fd, uint64_t index) {
    // slotOf_ holds slot + 1, so 0 means not cached and slot 0 is stored as 1.
    if (const uint32_t slot = slotOf_[index])
        return slots_[slot - 1].bytes.get();
    // A block loaded before but no longer cached was evicted. Capacity then doubles, for example
    // from 4 to 8, and is capped at the block count.
    if (loadedBefore_[index]) // reads jump about: hold more
        capacity_ = static_cast<size_t>(std::min<uint64_t>(2 * capacity_, slotOf_.size()));
    Slot* slot = FreeSlot();
    // A failed load leaves the slot unused and no mapping set, so a later call tries again.
    if (!slot || !Load(fd, index, slot->bytes.get()))
        return nullptr;
    slot->block = index;
    slot->used = true;
    // Positions are stored instead of pointers because slots_ may reallocate as it grows. The
    // block bytes stay where they are, held by unique_ptr.
    slotOf_[index] = static_cast<uint32_t>(slot - slots_.data()) + 1;
    loadedBefore_[index] = true;
    return slot->bytes.get();
}

uint64_t MiniStream::Read(int fd, uint64_t position, void* out, uint64_t count) {
    if (position >= size_)
        return 0;
    // Clamps to the stream's end: position 100 with count 500 in a 300-byte stream copies 200
    // bytes.
    count = std::min(count, size_ - position);
    auto* target = static_cast<uint8_t*>(out);
    uint64_t done = 0;
    while (done < count) {
        const uint64_t at = position + done;
        const uint64_t index = at / kBlockSize;
        const uint64_t within = at % kBlockSize;
        const uint64_t piece = std::min(count - done, kBlockSize - within);
        const uint8_t* block = Block(fd, index);
        // After one block fails, the remainder comes straight from the file and no further blocks
        // are tried.
        if (!block)
            return done + ReadFromFile(fd, at, target + done, count - done);
        std::memcpy(target + done, block + within, static_cast<size_t>(piece));
        done += piece;
    }
    return done;
}

} // namespace utilkit::cfb
