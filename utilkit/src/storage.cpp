// The compound-file exports: storages and streams handed to the program as
// opaque handles over utilkit::cfb::CompoundFile. Each handle holds one
// reference to its file; the last one given back saves the file when
// anything changed. Creation and opening failures are recorded in the error
// channel; the stream functions only answer with byte counts.
#include "cfb/compound_file.h"
#include "fio_error.h"
#include "text_encoding.h"
#include "utilkit/utilkit.h"

#include <exception>
#include <new>

using utilkit::cfb::ClassId;
using utilkit::cfb::CompoundFile;
using utilkit::cfb::EntryType;
using utilkit::cfb::Node;

// A storage handle holds the shared compound file and the storage node it names. Each handle keeps
// one reference to the file, taken with Retain and given back through ReleaseFile.
struct UKStorage {
    CompoundFile* file;
    Node* node;
};

struct UKStream {
    CompoundFile* file;
    Node* node;
    // This is the byte offset of the next read or write. It starts at 0 and is moved by FIOLERead,
    // FIOLEWrite and FIOLESeek.
    uint64_t position;
};

namespace {

// Gives back one reference; the last one saves a changed file. A close
// cannot fail, so a failed save is only recorded for GetFIOErrorCode.
void ReleaseFile(CompoundFile* file) {
    // Release answers true only for the last reference, so every earlier close returns here
    // without saving.
    if (!file->Release())
        return;
    if (file->IsDirty())
        if (const int32_t error = file->Commit(CompoundFile::Usage::Closing); error != 0)
            utilkit::SetStorageError(error);
    delete file;
}

UKStorage* AdoptFile(CompoundFile::OpenResult& result) {
    if (!result.file) {
        if (result.error != 0)
            utilkit::SetStorageError(result.error);
        return nullptr;
    }
    // The handle is made while the unique_ptr still owns the file, so if this allocation throws,
    // the file is freed and the caller's catch records the memory error.
    auto* handle = new UKStorage{result.file.get(), result.file->Root()};
    handle->node->open = true;
    // Ownership passes from the OpenResult to the reference count; this Retain is the reference
    // that the root handle gives back when it closes.
    result.file.release()->Retain();
    return handle;
}

std::u16string_view NameView(const char16_t* name) {
    return std::u16string_view(name, utilkit::Utf16Length(name));
}

// Creates or opens a child element of the storage: the common part of the
// four sub-storage and stream exports.
Node* ReachElement(UKStorage* storage, const char16_t* name, EntryType type, bool create) {
    // The error channel is cleared first, so GetFIOErrorCode afterwards reports only this call.
    utilkit::ClearFIOError();
    if (!storage) {
        utilkit::SetStorageError(STG_E_INVALIDPOINTER);
        return nullptr;
    }
    if (!name) {
        utilkit::SetStorageError(STG_E_INVALIDNAME);
        return nullptr;
    }
    int32_t error = 0;
    try {
        Node* node = create
                         ? storage->file->CreateElement(storage->node, NameView(name), type, &error)
                         : storage->file->OpenElement(storage->node, NameView(name), type, &error);
        if (!node) {
            utilkit::SetStorageError(error);
            return nullptr;
        }
        return node;
    } catch (const std::exception&) {
        utilkit::SetStorageError(STG_E_INSUFFICIENTMEMORY);
        return nullptr;
    }
}

UKStorage* StorageHandle(UKStorage* parent, Node* node) {
    // A null node means ReachElement has already recorded the error; a non-null node also means
    // parent was checked and is not null.
    if (!node)
        return nullptr;
    auto* handle = new (std::nothrow) UKStorage{parent->file, node};
    if (!handle) {
        // This undoes the create or open that ReachElement performed, because no handle will exist
        // to close it.
        parent->file->CloseElement(node);
        utilkit::SetStorageError(STG_E_INSUFFICIENTMEMORY);
        return nullptr;
    }
    // This is the new handle's own reference, which CloseHandle gives back through ReleaseFile.
    parent->file->Retain();
    return handle;
}

UKStream* StreamHandle(UKStorage* parent, Node* node) {
    if (!node)
        return nullptr;
    auto* handle = new (std::nothrow) UKStream{parent->file, node, 0};
    if (!handle) {
        parent->file->CloseElement(node);
        utilkit::SetStorageError(STG_E_INSUFFICIENTMEMORY);
        return nullptr;
    }
    parent->file->Retain();
    return handle;
}

ClassId ToClassId(const UKGuid& guid) {
    // The GUID is laid out as stored: data1, data2 and data3 little-endian and data4 byte by byte,
    // so 0xD52A313D becomes 3D 31 2A D5 in bytes 0 to 3.
    ClassId bytes{};
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(guid.data1 >> (8 * i));
    for (int i = 0; i < 2; ++i) {
        bytes[4 + i] = static_cast<uint8_t>(guid.data2 >> (8 * i));
        bytes[6 + i] = static_cast<uint8_t>(guid.data3 >> (8 * i));
    }
    for (int i = 0; i < 8; ++i)
        bytes[8 + i] = guid.data4[i];
    return bytes;
}

UKGuid FromClassId(const ClassId& bytes) {
    // This is the inverse of ToClassId and rebuilds each field from its little-endian bytes.
    UKGuid guid{};
    for (int i = 0; i < 4; ++i)
        guid.data1 |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    guid.data2 = static_cast<uint16_t>(bytes[4] | (bytes[5] << 8));
    guid.data3 = static_cast<uint16_t>(bytes[6] | (bytes[7] << 8));
    for (int i = 0; i < 8; ++i)
        guid.data4[i] = bytes[8 + i];
    return guid;
}

// Gives back one handle of a stream or storage and its reference to the file
// (the last reference saves the file); the caller's pointer becomes null.
template <typename Handle>
bool CloseHandle(Handle** pointer) {
    utilkit::ClearFIOError();
    if (!pointer || !*pointer)
        return false;
    Handle* handle = *pointer;
    *pointer = nullptr;
    // The element is closed before the file reference is given back, because ReleaseFile may
    // delete the file.
    handle->file->CloseElement(handle->node);
    ReleaseFile(handle->file);
    delete handle;
    return true;
}

} // namespace

extern "C" {

UKStorage* CreateStorage(const char16_t* path) {
    utilkit::ClearFIOError();
    if (!path) {
        utilkit::SetStorageError(STG_E_INVALIDNAME);
        return nullptr;
    }
    try {
        CompoundFile::OpenResult result = CompoundFile::Create(utilkit::Utf16ToUtf8(path));
        return AdoptFile(result);
    } catch (const std::exception&) {
        utilkit::SetStorageError(STG_E_INSUFFICIENTMEMORY);
        return nullptr;
    }
}

UKStorage* OpenStorage(const char16_t* path, bool* isStorage) {
    utilkit::ClearFIOError();
    // The flag is reset first, so a null path or an exception leaves it false.
    if (isStorage)
        *isStorage = false;
    if (!path)
        return nullptr;
    try {
        CompoundFile::OpenResult result = CompoundFile::Open(utilkit::Utf16ToUtf8(path));
        // The flag is set before AdoptFile, so it is reported even when no handle is returned.
        if (isStorage)
            *isStorage = result.isCompoundFile;
        return AdoptFile(result);
    } catch (const std::exception&) {
        utilkit::SetStorageError(STG_E_INSUFFICIENTMEMORY);
        return nullptr;
    }
}

UKStorage* CreateSubStorage(UKStorage* storage, const char16_t* name) {
    return StorageHandle(storage, ReachElement(storage, name, EntryType::Storage, true));
}

UKStorage* OpenSubStorage(UKStorage* storage, const char16_t* name) {
    return StorageHandle(storage, ReachElement(storage, name, EntryType::Storage, false));
}

UKStream* CreateStream(UKStorage* storage, const char16_t* name) {
    return StreamHandle(storage, ReachElement(storage, name, EntryType::Stream, true));
}

UKStream* OpenStream(UKStorage* storage, const char16_t* name) {
    return StreamHandle(storage, ReachElement(storage, name, EntryType::Stream, false));
}

bool CloseStream(UKStream** stream) {
    return CloseHandle(stream);
}

bool CloseStorage(UKStorage** storage) {
    return CloseHandle(storage);
}

bool DiscardStorage(UKStorage** storage) {
    // Abandon runs while this handle still holds its reference, before CloseHandle can give back
    // the last one and ReleaseFile decides whether to save.
    if (storage && *storage)
        (*storage)->file->Abandon();
    return CloseHandle(storage);
}

bool CommitStorage(UKStorage* storage) {
    utilkit::ClearFIOError();
    if (!storage)
        return false;
    // A file with no changes is not written at all and counts as success.
    if (!storage->file->IsDirty())
        return true;
    // This commits with KeepUsing because the handles stay open; ReleaseFile commits with Closing.
    if (const int32_t error = storage->file->Commit(CompoundFile::Usage::KeepUsing); error != 0) {
        utilkit::SetStorageError(error);
        return false;
    }
    return true;
}

bool WriteClassStorage(UKStorage* storage, const UKGuid* classId) {
    utilkit::ClearFIOError();
    if (!storage || !classId)
        return false;
    // The class is set on the node this handle names, which for a handle from CreateStorage or
    // OpenStorage is the root.
    storage->file->SetClassId(*storage->node, ToClassId(*classId));
    return true;
}

bool ReadClassStorage(UKStorage* storage, UKGuid* classId) {
    utilkit::ClearFIOError();
    if (!storage || !classId)
        return false;
    *classId = FromClassId(storage->node->classId);
    return true;
}

uint32_t FIOLEWrite(UKStream* stream, const void* buffer, uint32_t count) {
    utilkit::ClearFIOError();
    if (!stream || !buffer)
        return 0;
    try {
        // The write starts at the stream's own position, and the position advances only by the
        // bytes actually written.
        const uint64_t written =
            stream->file->Write(*stream->node, stream->position, buffer, count);
        stream->position += written;
        return static_cast<uint32_t>(written);
    } catch (const std::exception&) {
        // Any exception answers 0 bytes and records no error.
        return 0;
    }
}

uint32_t FIOLERead(UKStream* stream, void* buffer, uint32_t count) {
    utilkit::ClearFIOError();
    if (!stream || !buffer)
        return 0;
    // Like FIOLEWrite, this reads at the stream's own position and advances it by the count
    // returned.
    const uint64_t read = stream->file->Read(*stream->node, stream->position, buffer, count);
    stream->position += read;
    return static_cast<uint32_t>(read);
}

uint32_t FIOLESeek(UKStream* stream, uint32_t offset, int32_t origin) {
    utilkit::ClearFIOError();
    if (!stream)
        return 0;
    // Origin 0 counts from the start, 1 from the current position and 2 from the end. For a size
    // of 100, offset 5 from origin 2 gives position 105.
    switch (origin) {
    case 0:
        stream->position = offset;
        break;
    case 1:
        stream->position += offset;
        break;
    case 2:
        stream->position = stream->node->size + offset;
        break;
    default:
        // An unknown origin leaves the position unchanged and answers 0.
        return 0;
    }
    return static_cast<uint32_t>(stream->position);
}

uint32_t FIOLEFileSize(UKStream* stream) {
    utilkit::ClearFIOError();
    if (!stream)
        return 0;
    // The size is truncated to 32 bits, like the answer of FIOLESeek.
    return static_cast<uint32_t>(stream->node->size);
}

} // extern "C"
