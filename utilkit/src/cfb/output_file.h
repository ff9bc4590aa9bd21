// Positional output for the writer: small pieces are gathered into one
// buffer and written as large sequential calls; large pieces go straight to
// the file; bytes kept from the old file are copied inside the kernel where
// it can (copy_file_range). The first error sticks and stops all later work.
// Write-back to the disk is started while the file is still being written,
// so the final fsync has little left to wait for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace utilkit::cfb {

class OutputFile {
public:
    explicit OutputFile(int fd);

    void Write(uint64_t offset, const void* bytes, size_t length);
    // Copies length bytes from sourceOffset of the source file to offset.
    void Copy(int sourceFd, uint64_t sourceOffset, uint64_t offset, uint64_t length);
    // Writes what is still buffered; the errno of the first failure, or 0.
    int Finish();

private:
    // Room for length bytes at offset inside the buffer, or null when the
    // piece does not continue what is buffered (then the caller flushes).
    uint8_t* BufferAt(uint64_t offset, size_t length);
    void Flush();
    void CopyThroughBuffer(int sourceFd, uint64_t sourceOffset, uint64_t offset, uint64_t length);
    void Written(uint64_t length);

    int fd_;
    int error_ = 0;
    std::unique_ptr<uint8_t[]> buffer_;
    uint64_t bufferStart_ = 0;
    size_t bufferLength_ = 0;
    bool kernelCopy_ = true;
    uint64_t unsynced_ = 0;
};

} // namespace utilkit::cfb
