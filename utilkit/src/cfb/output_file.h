// Positional output for the writer. Pieces are not copied: consecutive
// pieces (with the small gaps between them filled from a block of zeros)
// are gathered and written with one pwritev, straight from where the
// caller holds them, so a save of thousands of small streams costs a few
// large writes and no copy in memory. Bytes kept from the old file are
// copied inside the kernel where it can (copy_file_range), small ones
// through memory. The first error sticks and stops all later work.
// Write-back to the disk is started while the file is still being written,
// so the final fsync has little left to wait for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sys/uio.h>
#include <vector>

namespace utilkit::cfb {

class OutputFile {
public:
    // Pieces at least this long are written at once rather than gathered,
    // so their memory may be reused as soon as Write returns.
    static constexpr size_t kDirectSize = size_t{256} << 10;

    explicit OutputFile(int fd);

    // Writes length bytes at offset. Unless length is at least kDirectSize,
    // the bytes must stay valid and unchanged until Finish.
    void Write(uint64_t offset, const void* bytes, size_t length);
    // Copies length bytes from sourceOffset of the source file to offset.
    void Copy(int sourceFd, uint64_t sourceOffset, uint64_t offset, uint64_t length);
    // Writes length bytes (at most kMaxFilled) at offset that fill(target)
    // places in memory the output provides. fill answers 0, or the errno
    // that stops the save.
    static constexpr size_t kMaxFilled = size_t{2} << 20;
    template <typename Fill> void WriteFilled(uint64_t offset, size_t length, Fill fill) {
        if (error_ != 0 || length == 0)
            return;
        uint8_t* target = Room(offset, length);
        if (!target)
            return;
        if (const int error = fill(target); error != 0) {
            error_ = error;
            return;
        }
        Gather(offset, target, length);
    }
    // Writes what is still gathered; the errno of the first failure, or 0.
    int Finish();

private:
    // True when a piece at offset continues what is gathered closely
    // enough (and there is room) to join it.
    bool Continues(uint64_t offset) const;
    void Gather(uint64_t offset, const void* bytes, size_t length);
    // Memory for length bytes that will be gathered at offset; null after
    // an error.
    uint8_t* Room(uint64_t offset, size_t length);
    void Flush();
    void CopyThroughMemory(int sourceFd, uint64_t sourceOffset, uint64_t offset, uint64_t length);
    void Written(uint64_t length);

    int fd_;
    int error_ = 0;
    std::vector<iovec> pieces_; // gathered, from pendingStart_ on without holes
    uint64_t pendingStart_ = 0;
    uint64_t pendingEnd_ = 0;
    // Bytes placed by WriteFilled, until they are written.
    std::unique_ptr<uint8_t[]> copyBuffer_;
    size_t copyUsed_ = 0;
    bool kernelCopy_ = true;
    uint64_t unsynced_ = 0;
};

} // namespace utilkit::cfb
