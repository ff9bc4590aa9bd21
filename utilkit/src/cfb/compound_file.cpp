/*
 * Opens, creates and saves a compound file on disk. Open and Create get a descriptor, take an
 * exclusive lock, and then confirm that the path still names the locked file, retrying when a
 * concurrent save replaced it in between. Unwritten streams are read through their FileRanges
 * straight from the file or the mini stream. The first write pulls a stream whole into a
 * StreamBuffer that shares the staging area. Commit runs WriteCompoundFile into the staging file,
 * locks it and renames it over the original, then re-points every placed stream at the new file;
 * dirty_ tracks whether anything awaits that commit.
 */
#include "cfb/compound_file.h"

#include "cfb/compound_reader.h"
#include "cfb/compound_writer.h"
#include "cfb/file_lock.h"
#include "cfb/posix_io.h"
#include "cfb/safe_replace.h"
#include "fio_error.h"
#include "utilkit/utilkit.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace utilkit::cfb {

namespace {

// A save racing with our open may replace the file between open and lock;
// after this many such races we give up and report the file as in use.
constexpr int kOpenAttempts = 8;

// Owns at most one descriptor and closes it on destruction unless Take hands it over, so every
// early return in Open and Create releases it.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    int Take() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Holds fd instead, closing the one held; errno stays as fd's open left it.
    void Reset(int fd) {
        // close may overwrite errno; restoring it lets the caller still test the error of the open
        // that produced fd, as Create does with ENOENT.
        const int error = errno;
        if (fd_ >= 0)
            close(fd_);
        fd_ = fd;
        errno = error;
    }

private:
    int fd_;
};

// True only when all 512 header bytes can be read from offset 0 and they start with the signature;
// a shorter file gives false.
bool LooksLikeCompoundFile(int fd) {
    uint8_t bytes[kHeaderSize];
    return ReadAt(fd, bytes, kHeaderSize, 0) == static_cast<int64_t>(kHeaderSize) &&
           HasSignature(bytes, kHeaderSize);
}

// Only ReadError maps to a read fault; every other non-Ok status is reported as a corrupt file.
int32_t ParseError(ParseStatus status) {
    return status == ParseStatus::ReadError ? STG_E_READFAULT : STG_E_DOCFILECORRUPT;
}

// Full-disk, quota and file-size limits all become STG_E_MEDIUMFULL; the remaining errno values go
// through the shared mapping with its write flag set.
int32_t SaveError(int errorNumber) {
    if (errorNumber == ENOSPC || errorNumber == EDQUOT || errorNumber == EFBIG)
        return STG_E_MEDIUMFULL;
    if (errorNumber == ENOMEM)
        return STG_E_INSUFFICIENTMEMORY;
    return StorageErrorFromErrno(errorNumber, true);
}

} // namespace

CompoundFile::~CompoundFile() {
    // An abandoned new file goes again, if the name still leads to it.
    if (abandoned_ && createdHere_ && fd_ >= 0 && StillNamedBy(fd_, path_))
        unlink(path_.c_str());
    // This runs after the unlink, so StillNamedBy still had a valid descriptor to compare with.
    if (fd_ >= 0)
        close(fd_);
}

CompoundFile::OpenResult CompoundFile::Open(const std::string& path) {
    OpenResult result;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        Descriptor fd(open(path.c_str(), O_RDWR | O_CLOEXEC));
        if (fd.Get() < 0) {
            // This is saved before the read-only open below can overwrite errno.
            const int openError = errno;
            // Not writable: still tell a compound file from anything else.
            Descriptor reader(open(path.c_str(), O_RDONLY | O_CLOEXEC));
            // A path that cannot be opened at all, or is not a compound file, leaves
            // isCompoundFile false and error 0.
            if (reader.Get() >= 0 && LooksLikeCompoundFile(reader.Get())) {
                result.isCompoundFile = true;
                result.error = StorageErrorFromErrno(openError, false);
            }
            return result;
        }
        if (!LooksLikeCompoundFile(fd.Get()))
            return result;
        result.isCompoundFile = true;
        // The lock is taken before parsing. Another process using the same lock therefore cannot
        // save while the model is built.
        if (!TryLockExclusive(fd.Get())) {
            result.error =
                errno == EWOULDBLOCK ? STG_E_SHAREVIOLATION : StorageErrorFromErrno(errno, false);
            return result;
        }
        // If a save renamed a new file over the path between our open and our lock, fd holds the
        // replaced file; the loop opens the path again.
        if (!StillNamedBy(fd.Get(), path))
            continue;
        struct stat status {};
        if (fstat(fd.Get(), &status) != 0) {
            result.error = StorageErrorFromErrno(errno, false);
            return result;
        }
        // The size from fstat is the bound the parser checks sector numbers and lengths against.
        ParseResult parsed = ParseCompoundFile(fd.Get(), static_cast<uint64_t>(status.st_size));
        if (parsed.status != ParseStatus::Ok) {
            result.error = ParseError(parsed.status);
            return result;
        }
        std::unique_ptr<CompoundFile> file(new CompoundFile);
        file->model_ = std::move(parsed.model);
        file->path_ = ResolvePath(path);
        // Only the permission bits are kept, so that the saved file carries the same mode.
        file->mode_ = status.st_mode & 07777;
        file->fd_ = fd.Take();
        // The staging file lives beside the resolved path, which is where the rename in Commit
        // expects it. The block pool is pointed at it so full slabs can be written ahead.
        file->staging_.Enable(file->path_, file->mode_);
        file->model_->Blocks().SetStaging(&file->staging_);
        result.file = std::move(file);
        return result;
    }
    // Reached only when every attempt found the path replaced after locking.
    result.error = STG_E_SHAREVIOLATION;
    return result;
}

CompoundFile::OpenResult CompoundFile::Create(const std::string& path) {
    OpenResult result;
    result.isCompoundFile = true;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        // The file is created (so that it can be locked) but not truncated:
        // its old contents stay until the first commit replaces them.
        // Whether it was there before decides what abandoning it means.
        bool created = true;
        // O_EXCL tells a file made here apart from one that already existed. That difference
        // decides whether the destructor may unlink an abandoned file.
        Descriptor fd(open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd.Get() < 0 && errno == EEXIST) {
            created = false;
            fd.Reset(open(path.c_str(), O_RDWR | O_CLOEXEC));
            if (fd.Get() < 0 && errno == ENOENT)
                continue; // gone meanwhile: try creating it again
        }
        // Failures from either open end here; Reset kept errno from the second open intact.
        if (fd.Get() < 0) {
            result.error = StorageErrorFromErrno(errno, true);
            return result;
        }
        if (!TryLockExclusive(fd.Get())) {
            result.error =
                errno == EWOULDBLOCK ? STG_E_SHAREVIOLATION : StorageErrorFromErrno(errno, true);
            return result;
        }
        if (!StillNamedBy(fd.Get(), path))
            continue;
        struct stat status {};
        if (fstat(fd.Get(), &status) != 0) {
            result.error = StorageErrorFromErrno(errno, true);
            return result;
        }
        std::unique_ptr<CompoundFile> file(new CompoundFile);
        // Existing contents are never parsed: the model starts empty, and the first commit
        // replaces the file.
        file->model_ = std::make_unique<Model>();
        file->path_ = ResolvePath(path);
        file->mode_ = status.st_mode & 07777;
        file->fd_ = fd.Take();
        file->staging_.Enable(file->path_, file->mode_);
        file->model_->Blocks().SetStaging(&file->staging_);
        // createdHere_ is cleared by the first successful Commit.
        file->dirty_ = true; // a new file is written even when left empty
        file->createdHere_ = created;
        result.file = std::move(file);
        return result;
    }
    result.error = STG_E_SHAREVIOLATION;
    return result;
}

CompoundFile::OpenResult CompoundFile::FromDescriptor(int descriptor) {
    OpenResult result;
    // Duplicating the descriptor leaves the caller's descriptor in the caller's hands. No lock is
    // taken, path_ stays empty and staging is not enabled, so Commit always refuses.
    Descriptor fd(fcntl(descriptor, F_DUPFD_CLOEXEC, 0));
    struct stat status {};
    if (fd.Get() < 0 || fstat(fd.Get(), &status) != 0) {
        result.error = StorageErrorFromErrno(errno, false);
        return result;
    }
    ParseResult parsed = ParseCompoundFile(fd.Get(), static_cast<uint64_t>(status.st_size));
    // Unlike Open, the signature check happens inside the parse, and a non-compound file still
    // returns without an error.
    if (parsed.status == ParseStatus::NotCompoundFile)
        return result;
    result.isCompoundFile = true;
    if (parsed.status != ParseStatus::Ok) {
        result.error = ParseError(parsed.status);
        return result;
    }
    std::unique_ptr<CompoundFile> file(new CompoundFile);
    file->model_ = std::move(parsed.model);
    file->fd_ = fd.Take();
    result.file = std::move(file);
    return result;
}

Node* CompoundFile::CreateElement(Node* storage, std::u16string_view name, EntryType type,
                                  int32_t* error) {
    if (!IsValidEntryName(name)) {
        *error = STG_E_INVALIDNAME;
        return nullptr;
    }
    // A null result means the name is already taken under storage; that element is then replaced
    // below.
    Node* node = model_->Add(storage, type, name);
    if (!node) {
        // The element of that name is replaced, unless it or anything in it
        // is open.
        Node* existing = model_->Find(storage, name);
        // Replacing is refused when the element, or anything inside it, is open, because a handle
        // would be left pointing at a removed node.
        if (model_->HasOpenElement(existing)) {
            *error = STG_E_ACCESSDENIED;
            return nullptr;
        }
        // In-memory buffers of the old subtree are discarded before removal so that their staged
        // blocks are released.
        model_->ForEachIn(existing, [](Node& child) {
            if (child.inMemory)
                child.buffer.Discard();
        });
        model_->Remove(existing);
        node = model_->Add(storage, type, name);
    }
    // Only streams start in memory; an empty buffer means reads and writes go there, and no file
    // ranges are needed.
    node->inMemory = type == EntryType::Stream;
    node->buffer = StreamBuffer(&staging_, &model_->Blocks());
    node->open = true;
    dirty_ = true;
    return node;
}

Node* CompoundFile::OpenElement(Node* storage, std::u16string_view name, EntryType type,
                                int32_t* error) {
    if (!IsValidEntryName(name)) {
        *error = STG_E_INVALIDNAME;
        return nullptr;
    }
    Node* node = model_->Find(storage, name);
    // A name that exists with a different type is reported as not found, the same as a missing
    // name.
    if (!node || node->type != type) {
        *error = STG_E_FILENOTFOUND;
        return nullptr;
    }
    // An element can be open only once at a time; CloseElement clears the flag.
    if (node->open) {
        *error = STG_E_ACCESSDENIED;
        return nullptr;
    }
    node->open = true;
    return node;
}

uint64_t CompoundFile::Read(const Node& stream, uint64_t position, void* out, uint64_t count) {
    if (position >= stream.size)
        return 0;
    // For a stream of size 100, position 90 and count 50, at most 10 bytes are read.
    count = std::min(count, stream.size - position);
    if (stream.inMemory)
        return stream.buffer.Read(position, out, static_cast<size_t>(count));

    auto* target = static_cast<uint8_t*>(out);
    // Ranges are sorted by logical offset. upper_bound finds the first range starting after
    // position, and stepping back gives the one that holds it. For ranges at 0 and 4096 and
    // position 5000, the range at 4096 is chosen, with within = 904.
    const FileRange* range = std::upper_bound(
        stream.ranges.begin(), stream.ranges.end(), position,
        [](uint64_t value, const FileRange& candidate) { return value < candidate.logical; });
    // A position before the first range, including an empty range list, reads nothing.
    if (range == stream.ranges.begin())
        return 0;
    --range;
    MiniStream& miniStream = model_->GetMiniStream();
    uint64_t done = 0;
    for (; done < count && range != stream.ranges.end(); ++range) {
        const uint64_t within = position + done - range->logical;
        // Moving to a following range gives within = 0 when ranges are contiguous; a gap stops the
        // read.
        if (within >= range->length)
            break;
        const uint64_t piece = std::min(count - done, range->length - within);
        // Mini-stream offsets are positions inside the mini stream and go through MiniStream;
        // other streams are read at their absolute file offset.
        const int64_t got =
            stream.inMiniStream
                ? static_cast<int64_t>(
                      miniStream.Read(fd_, range->offset + within, target + done, piece))
                : ReadAt(fd_, target + done, static_cast<size_t>(piece), range->offset + within);
        if (got > 0)
            done += static_cast<uint64_t>(got);
        // A short or failed read ends the loop; done counts only the bytes that arrived.
        if (got != static_cast<int64_t>(piece))
            break;
    }
    return done;
}

// Copies the stream in kChunkSize pieces into a new buffer. On any failure the stream keeps its
// ranges and old buffer; only a complete copy replaces them.
bool CompoundFile::LoadIntoMemory(Node& stream) {
    StreamBuffer buffer(&staging_, &model_->Blocks());
    std::vector<uint8_t> piece;
    for (uint64_t done = 0; done < stream.size;) {
        const size_t length =
            static_cast<size_t>(std::min<uint64_t>(stream.size - done, StreamBuffer::kChunkSize));
        piece.resize(length);
        if (Read(stream, done, piece.data(), length) != length ||
            buffer.Write(done, piece.data(), length) != length)
            return false;
        done += length;
    }
    stream.buffer = std::move(buffer);
    stream.ranges.clear();
    stream.inMiniStream = false;
    stream.inMemory = true;
    return true;
}

uint64_t CompoundFile::Write(Node& stream, uint64_t position, const void* in, uint64_t count) {
    // Writing starting at or beyond kMaxStreamSize does nothing. Starting 10 bytes below it with
    // count 100 writes 10 bytes.
    if (count == 0 || position >= kMaxStreamSize)
        return 0;
    count = std::min(count, kMaxStreamSize - position);
    // A stream is changed as a whole in memory; one that cannot be read
    // cannot be changed.
    if (!stream.inMemory && !LoadIntoMemory(stream))
        return 0;
    const size_t written = stream.buffer.Write(position, in, static_cast<size_t>(count));
    // The size follows the buffer, which grows, zero-filled, when the write goes past the old end.
    stream.size = stream.buffer.Size();
    if (written > 0)
        dirty_ = true;
    return written;
}

void CompoundFile::SetClassId(Node& storage, const ClassId& classId) {
    // Setting the same id again leaves dirty_ alone, so it triggers no save.
    if (storage.classId == classId)
        return;
    storage.classId = classId;
    dirty_ = true;
}

int32_t CompoundFile::Commit(Usage usage) {
    // A file read from a descriptor has no path, and so no place to save to.
    if (path_.empty())
        return STG_E_ACCESSDENIED;
    try {
        SafeReplace* replacement = staging_.File();
        // The staging file may be missing, or may have failed while slabs were written ahead; that
        // stored errno is what gets reported.
        if (!replacement || replacement->Descriptor() < 0 || replacement->Error() != 0) {
            const int error = replacement ? replacement->Error() : EIO;
            if (staging_.End() == 0)
                staging_.Reset(); // nothing staged: the next save may try afresh
            return SaveError(error);
        }
        const bool keepUsing = usage == Usage::KeepUsing;
        // staging_.End() tells the writer how far the staging file already holds data, so it can
        // place new sectors after it.
        WriteOutcome outcome =
            WriteCompoundFile(*model_, fd_, replacement->Descriptor(), staging_.End(), keepUsing);
        if (outcome.error != 0)
            return SaveError(outcome.error);
        // Everything that can fail comes before the rename: after it, the
        // model must follow the new file.
        MiniStream miniStream;
        // The rebuilt mini stream is needed only if the model stays in use after the save.
        if (keepUsing)
            miniStream.Reset(std::move(outcome.miniStream), outcome.miniStreamSize,
                             outcome.fileSize);
        // The new file is locked before its name appears, so no other opener
        // can slip in between the rename and our next use of it.
        if (!TryLockExclusive(replacement->Descriptor()) || !replacement->Complete())
            return SaveError(replacement->Error() != 0 ? replacement->Error() : errno);
        // Only after the lock and the rename succeeded is the old descriptor closed; its lock goes
        // with it, and the new descriptor already holds the lock on the file now at path.
        close(fd_);
        fd_ = replacement->TakeDescriptor();
        createdHere_ = false; // the file is real now
        staging_.Reset();
        // The staged small blocks are part of the saved file now: the
        // buffers below let go of them without zeroing them.
        model_->Blocks().NewGeneration();
        for (Placement& placement : outcome.placements) {
            // From here on, each placed stream is read from its ranges in the new file instead of
            // from memory.
            placement.stream->ranges = std::move(placement.ranges);
            placement.stream->inMiniStream = placement.inMiniStream;
            placement.stream->buffer.Clear();
            placement.stream->inMemory = false;
        }
        // Moving the mini stream cannot throw, so no step after the rename can leave the model
        // half re-pointed.
        static_assert(std::is_nothrow_move_assignable_v<MiniStream>);
        model_->GetMiniStream() = std::move(miniStream);
        dirty_ = false;
        return 0;
    } catch (const std::bad_alloc&) {
        // An allocation failure anywhere in the save is reported as a single code.
        return STG_E_INSUFFICIENTMEMORY;
    }
}

} // namespace utilkit::cfb
