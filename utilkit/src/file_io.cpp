// Plain files: an open file descriptor behind the library's handle record.
//
// "Not shared" opens become advisory flock locks, which every instance of the
// program honours: an exclusive lock for writing and for exclusive reading, a
// shared one for shared reading. A conflict fails at once (EWOULDBLOCK) rather
// than waiting, as a sharing violation would.
#include "fio_error.h"
#include "text_encoding.h"
#include "utilkit/utilkit.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

struct FIOHandle {
    int descriptor;
    // Set by creation and by every read that returned no bytes.
    bool endOfFile;
};

namespace {

// Opens a regular file and takes the lock; records the errno and returns -1
// on failure, leaving nothing open. O_NONBLOCK keeps a FIFO from hanging the
// open; it is cleared again once the file is known to be regular.
int OpenLocked(const char16_t* path, int flags, int lock) {
    if (!path) {
        utilkit::SetOSError(EINVAL);
        return -1;
    }
    const std::string name = utilkit::Utf16ToUtf8(path);
    const int descriptor = open(name.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (descriptor < 0) {
        utilkit::SetOSError(errno);
        return -1;
    }
    struct stat status {};
    int error = 0;
    if (fstat(descriptor, &status) != 0)
        error = errno;
    else if (S_ISDIR(status.st_mode))
        error = EISDIR;
    else if (!S_ISREG(status.st_mode))
        error = EINVAL;
    else if (flock(descriptor, lock | LOCK_NB) != 0)
        error = errno;
    else if (fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0)
        error = errno;
    if (error != 0) {
        close(descriptor);
        utilkit::SetOSError(error);
        return -1;
    }
    return descriptor;
}

FIOHandle* NewHandle(int descriptor, bool endOfFile) {
    auto* handle = new (std::nothrow) FIOHandle{descriptor, endOfFile};
    if (!handle) {
        close(descriptor);
        utilkit::SetOSError(ENOMEM);
    }
    return handle;
}

// The read-only attribute of the original maps to the owner's write bit.
void MakeWritable(const char16_t* path) {
    const std::string name = utilkit::Utf16ToUtf8(path);
    struct stat status {};
    if (stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode) && !(status.st_mode & S_IWUSR))
        chmod(name.c_str(), (status.st_mode & 07777) | S_IWUSR);
}

uint32_t ReadBytes(int descriptor, void* buffer, uint32_t count) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        const ssize_t got = read(descriptor, bytes + done, count - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<uint32_t>(got);
    }
    return done;
}

uint32_t WriteBytes(int descriptor, const void* buffer, uint32_t count) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        const ssize_t put = write(descriptor, bytes + done, count - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break;
        done += static_cast<uint32_t>(put);
    }
    return done;
}

// One line of UTF-16LE text: line feeds are skipped, a carriage return or the
// end-of-file mark 26 ends the line (26 also marks the end of the file), and
// so does the end of the file. Reads ahead in blocks and moves the file
// position back to just after the line's end. Characters beyond capacity - 1
// are read and dropped.
void ReadLine(FIOHandle* handle, char16_t* destination, uint32_t capacity) {
    constexpr char16_t lineFeed = 10;
    constexpr char16_t carriageReturn = 13;
    constexpr char16_t endOfFileMark = 26;
    size_t length = 0;
    unsigned char block[512];
    for (;;) {
        const uint32_t got = ReadBytes(handle->descriptor, block, sizeof block);
        const uint32_t units = got / 2;
        uint32_t unit = 0;
        bool ended = false;
        for (; unit < units && !ended; ++unit) {
            const auto c = static_cast<char16_t>(block[2 * unit] | (block[2 * unit + 1] << 8));
            if (c == lineFeed)
                continue;
            if (c == carriageReturn || c == endOfFileMark) {
                ended = true;
                handle->endOfFile = c == endOfFileMark;
            } else if (length + 1 < capacity) {
                destination[length++] = c;
            }
        }
        if (ended) {
            lseek(handle->descriptor, -static_cast<off_t>(got - 2 * unit), SEEK_CUR);
            break;
        }
        // A last odd byte is no character; it counts as the end of the file.
        if (got < sizeof block) {
            handle->endOfFile = true;
            break;
        }
    }
    if (capacity > 0)
        destination[length] = 0;
}

} // namespace

extern "C" {

FIOHandle* FIOCreate(const char16_t* path) {
    utilkit::ClearFIOError();
    // Truncated only once the lock is held, so a file another instance has
    // open is left intact.
    const int descriptor = OpenLocked(path, O_RDWR | O_CREAT, LOCK_EX);
    if (descriptor < 0)
        return nullptr;
    if (ftruncate(descriptor, 0) != 0) {
        utilkit::SetOSError(errno);
        close(descriptor);
        return nullptr;
    }
    return NewHandle(descriptor, true);
}

FIOHandle* FIOOpen(const char16_t* path, int32_t mode) {
    utilkit::ClearFIOError();
    int flags = 0;
    int lock = LOCK_EX;
    switch (mode) {
    case FIO_READ_SHARED:
        flags = O_RDONLY;
        lock = LOCK_SH;
        break;
    case FIO_WRITE:
        flags = O_WRONLY;
        break;
    case FIO_READ_WRITE:
        flags = O_RDWR;
        break;
    case FIO_READ_EXCLUSIVE:
        flags = O_RDONLY;
        break;
    default:
        utilkit::SetOSError(EINVAL);
        return nullptr;
    }
    if (path && (mode == FIO_WRITE || mode == FIO_READ_WRITE))
        MakeWritable(path);
    const int descriptor = OpenLocked(path, flags, lock);
    if (descriptor < 0)
        return nullptr;
    return NewHandle(descriptor, false);
}

bool FIOClose(FIOHandle** handle) {
    utilkit::ClearFIOError();
    if (!handle || !*handle)
        return false;
    // The lock goes with the descriptor.
    const bool closed = close((*handle)->descriptor) == 0;
    delete *handle;
    *handle = nullptr;
    return closed;
}

uint32_t FIORead(FIOHandle* handle, void* buffer, uint32_t count) {
    utilkit::ClearFIOError();
    if (!handle)
        return 0;
    const uint32_t got = buffer ? ReadBytes(handle->descriptor, buffer, count) : 0;
    handle->endOfFile = got == 0;
    return got;
}

uint32_t FIOWrite(FIOHandle* handle, const void* buffer, uint32_t count) {
    utilkit::ClearFIOError();
    if (!handle || !buffer)
        return 0;
    return WriteBytes(handle->descriptor, buffer, count);
}

uint32_t FIOWriteStr(FIOHandle* handle, const char16_t* text) {
    utilkit::ClearFIOError();
    if (!handle || !text)
        return 0;
    // Little-endian bytes whatever the host's order, a block at a time.
    unsigned char block[512];
    uint32_t written = 0;
    size_t used = 0;
    for (const char16_t* c = text;; ++c) {
        if (*c) {
            block[used++] = static_cast<unsigned char>(*c & 0xFF);
            block[used++] = static_cast<unsigned char>(*c >> 8);
        }
        if (used == sizeof block || (!*c && used > 0)) {
            const uint32_t put = WriteBytes(handle->descriptor, block, static_cast<uint32_t>(used));
            written += put;
            if (put < used)
                break;
            used = 0;
        }
        if (!*c)
            break;
    }
    return written;
}

uint32_t FIOWriteLn(FIOHandle* handle) {
    utilkit::ClearFIOError();
    if (!handle)
        return 0;
    const unsigned char lineFeed[2] = {10, 0};
    return WriteBytes(handle->descriptor, lineFeed, sizeof lineFeed);
}

void FIOReadStr(FIOHandle* handle, char16_t* destination, uint32_t capacity) {
    utilkit::ClearFIOError();
    if (!handle || !destination || capacity == 0 || capacity > 2147483647u)
        return;
    // A line longer than the buffer is cut; the rest of it is consumed so the
    // next call starts on the next line.
    ReadLine(handle, destination, capacity);
}

int64_t FIOSeek(FIOHandle* handle, int32_t distance, int32_t origin) {
    utilkit::ClearFIOError();
    static constexpr int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (!handle || origin < 0 || origin > 2)
        return -1;
    return lseek(handle->descriptor, distance, whence[origin]);
}

bool IsEOF(FIOHandle* handle) {
    utilkit::ClearFIOError();
    return !handle || handle->endOfFile;
}

bool FIODeleteFile(const char16_t* path) {
    utilkit::ClearFIOError();
    return path && unlink(utilkit::Utf16ToUtf8(path).c_str()) == 0;
}

bool FileExists(const char16_t* path) {
    struct stat status {};
    return path && stat(utilkit::Utf16ToUtf8(path).c_str(), &status) == 0;
}

} // extern "C"
