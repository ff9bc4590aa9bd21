// The common ground of the Excel and ".sm1" writers: a compound file with one
// stream, written under a temporary name beside the target and renamed into
// place by Finish (see staged_file.h), and little-endian records gathered in
// memory and handed to the stream in large pieces.
#pragma once

#include "staged_file.h"
#include "utilkit/utilkit.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace utilkit {

// Little-endian fields appended to a byte buffer.
class RecordBytes {
public:
    explicit RecordBytes(std::vector<uint8_t>& out) : out_(out) {}
    RecordBytes& U8(uint8_t value) {
        out_.push_back(value);
        return *this;
    }
    RecordBytes& U16(uint16_t value) { return U8(value & 0xFF).U8(value >> 8); }
    RecordBytes& U32(uint32_t value) { return U16(value & 0xFFFF).U16(value >> 16); }
    RecordBytes& I32(int32_t value) { return U32(static_cast<uint32_t>(value)); }
    RecordBytes& F64(double value);
    RecordBytes& Bytes(const void* data, size_t size);

private:
    std::vector<uint8_t>& out_;
};

class TableStream {
public:
    // Creates the staged compound file (with the root class id when given)
    // and its stream. Null with the reason in the error channel; nothing is
    // left on the disk then.
    static std::unique_ptr<TableStream> Create(const char16_t* path, const char16_t* streamName,
                                               const UKGuid* classId);
    ~TableStream();
    TableStream(const TableStream&) = delete;
    TableStream& operator=(const TableStream&) = delete;

    // Where the next byte goes in the stream.
    uint64_t Position() const { return written_ + pending_.size(); }
    // The buffer the next record is appended to; Flush hands it on when large.
    std::vector<uint8_t>& Pending() { return pending_; }
    void RecordDone() {
        if (pending_.size() >= kFlushSize)
            Flush();
    }
    // Writes bytes over earlier ones at position (which must lie before the
    // end of the stream).
    void Overwrite(uint64_t position, const std::vector<uint8_t>& bytes);

    // Saves the file and renames it over the target. False when any write
    // failed or the save did (the target is then left as it was, with the
    // reason in the error channel).
    bool Finish();

private:
    static constexpr size_t kFlushSize = 64 * 1024;

    TableStream() = default;
    void Flush();
    void Put(const uint8_t* data, size_t size);
    void CloseHandles();

    StagedFile staged_;
    UKStorage* storage_ = nullptr;
    UKStream* stream_ = nullptr;
    std::vector<uint8_t> pending_;
    uint64_t written_ = 0;
    bool failed_ = false;
};

} // namespace utilkit
