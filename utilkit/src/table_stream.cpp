/*
 * Writes one stream of a new compound file into a staged temporary file, which reaches the target
 * path only when everything succeeded. Create begins the StagedFile, closes its descriptor and
 * lets CreateStorage and CreateStream open the temporary file by its name. Records collect in
 * pending_, and Flush writes them at offset written_. Finish flushes, commits the storage and
 * closes the handles, then either completes the staged file or discards it. After a short write
 * failed_ stays set, and Put writes nothing more.
 */
#include "table_stream.h"

#include "fio_error.h"
#include "text_encoding.h"

#include <cstring>

namespace utilkit {

RecordBytes& RecordBytes::F64(double value) {
    uint64_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    // The low word goes first, so the double is stored little-endian: 1.0 gives U32(0) and then
    // U32(0x3FF00000).
    return U32(static_cast<uint32_t>(bits)).U32(static_cast<uint32_t>(bits >> 32));
}

RecordBytes& RecordBytes::Bytes(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    out_.insert(out_.end(), bytes, bytes + size);
    return *this;
}

std::unique_ptr<TableStream> TableStream::Create(const char16_t* path, const char16_t* streamName,
                                                 const UKGuid* classId) {
    ClearFIOError();
    if (!path || !path[0]) {
        SetStorageError(STG_E_INVALIDNAME);
        return nullptr;
    }
    std::unique_ptr<TableStream> table(new TableStream);
    // Begin answers an errno, which is turned into a storage error code before it is recorded.
    if (const int error = table->staged_.Begin(Utf16ToUtf8(path)); error != 0) {
        SetStorageError(StorageErrorFromErrno(error, true));
        return nullptr;
    }
    // The compound file takes the temporary file over by its name.
    table->staged_.CloseDescriptor();
    const std::u16string temporary = Utf8ToUtf16(table->staged_.TemporaryPath());
    table->storage_ = CreateStorage(temporary.c_str());
    if (table->storage_ && classId && !WriteClassStorage(table->storage_, classId))
        SetStorageError(STG_E_INSUFFICIENTMEMORY);
    // GetFIOErrorCode is checked here because a failed WriteClassStorage has just recorded an
    // error, and then no stream is created.
    if (table->storage_ && GetFIOErrorCode() == 0)
        table->stream_ = CreateStream(table->storage_, streamName);
    if (!table->stream_) {
        // Closing would record nothing of interest; the first error stands.
        const int32_t error = GetFIOErrorCode();
        table->CloseHandles();
        SetStorageError(error != 0 ? error : STG_E_INSUFFICIENTMEMORY);
        return nullptr; // the destructor removes the temporary file
    }
    table->pending_.reserve(kFlushSize + 1024);
    return table;
}

TableStream::~TableStream() {
    CloseHandles();
}

void TableStream::CloseHandles() {
    if (stream_)
        CloseStream(&stream_);
    if (storage_)
        CloseStorage(&storage_);
}

void TableStream::Put(const uint8_t* data, size_t size) {
    while (size > 0 && !failed_) {
        // FIOLEWrite counts in 32 bits, so a large buffer goes out in pieces of at most 1 GiB; 3
        // GiB takes three calls.
        const auto piece = static_cast<uint32_t>(std::min<size_t>(size, 1u << 30));
        if (FIOLEWrite(stream_, data, piece) != piece)
            failed_ = true;
        data += piece;
        size -= piece;
    }
}

void TableStream::Flush() {
    if (pending_.empty())
        return;
    // Each flush seeks to the end of what was already flushed, since Overwrite may have left the
    // stream position elsewhere.
    FIOLESeek(stream_, static_cast<uint32_t>(written_), 0);
    Put(pending_.data(), pending_.size());
    written_ += pending_.size();
    pending_.clear();
}

void TableStream::Overwrite(uint64_t position, const std::vector<uint8_t>& bytes) {
    // Pending records are flushed first, so the patched bytes already lie in the stream when they
    // are overwritten.
    Flush();
    FIOLESeek(stream_, static_cast<uint32_t>(position), 0);
    Put(bytes.data(), bytes.size());
}

bool TableStream::Finish() {
    Flush();
    ClearFIOError();
    // Streams stop at 4 GB; a table that grew past that cannot be saved whole.
    if (written_ > 0xFFFFFFFFu)
        failed_ = true;
    if (failed_ || !CommitStorage(storage_)) {
        // The code is read before CloseHandles clears it. A short write or an oversized table
        // records no code, so STG_E_MEDIUMFULL is the fallback.
        const int32_t error = GetFIOErrorCode();
        CloseHandles();
        staged_.Discard();
        SetStorageError(error != 0 ? error : STG_E_MEDIUMFULL);
        return false;
    }
    // The last handle is closed before Complete, because releasing it lets ReleaseFile save a file
    // that is still changed before the rename.
    CloseHandles();
    if (const int error = staged_.Complete(); error != 0) {
        SetStorageError(StorageErrorFromErrno(error, true));
        return false;
    }
    return true;
}

} // namespace utilkit
