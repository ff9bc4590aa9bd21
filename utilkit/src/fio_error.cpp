/*
 * Keeps one process-wide error record, a kind plus a code, in two file-scope variables that the
 * three setters always change together. Exported file functions clear it on entry and set it on
 * failure. The getters read it back, and GetFIOErrorString turns it into UTF-16 text: OS codes
 * through strerror_r, storage codes through the table below.
 */
#include "fio_error.h"

#include "text_encoding.h"
#include "utilkit/utilkit.h"

#include <cerrno>
#include <cstring>

namespace {

int32_t errorKind = FIO_ERROR_NONE;
int32_t errorCode = 0;

struct StorageMessage {
    int32_t code;
    const char* text;
};

// A storage code not in this table, such as STG_E_PATHNOTFOUND, is shown as "Unknown error."
constexpr StorageMessage storageMessages[] = {
    {STG_E_FILENOTFOUND, "File not found."},
    {STG_E_TOOMANYOPENFILES, "There are too many open files."},
    {STG_E_ACCESSDENIED, "Insufficient permissions to open or create file."},
    {STG_E_INSUFFICIENTMEMORY, "Insufficient memory."},
    {STG_E_DISKISWRITEPROTECTED, "Disk is write protected."},
    {STG_E_SHAREVIOLATION, "Share violation - file is in use."},
    {STG_E_LOCKVIOLATION, "Lock violation - file is in use."},
    {STG_E_INVALIDNAME, "Invalid file name."},
};

} // namespace

namespace utilkit {

void ClearFIOError() {
    errorKind = FIO_ERROR_NONE;
    errorCode = 0;
}

void SetOSError(int errorNumber) {
    errorKind = FIO_ERROR_OS;
    errorCode = errorNumber;
}

void SetStorageError(int32_t resultCode) {
    errorKind = FIO_ERROR_STORAGE;
    errorCode = resultCode;
}

// The creating flag matters only for ENOENT. Any errno not listed maps to STG_E_ACCESSDENIED.
int32_t StorageErrorFromErrno(int errorNumber, bool creating) {
    switch (errorNumber) {
    case ENOENT:
        return creating ? STG_E_PATHNOTFOUND : STG_E_FILENOTFOUND;
    case ENOTDIR:
        return STG_E_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
        return STG_E_ACCESSDENIED;
    case EROFS:
        return STG_E_DISKISWRITEPROTECTED;
    case EMFILE:
    case ENFILE:
        return STG_E_TOOMANYOPENFILES;
    case ENOMEM:
        return STG_E_INSUFFICIENTMEMORY;
    case ENAMETOOLONG:
        return STG_E_INVALIDNAME;
    // A non-blocking flock on a file another holder has locked fails with EWOULDBLOCK, so it is
    // reported as a sharing violation.
    case EWOULDBLOCK:
        return STG_E_SHAREVIOLATION;
    default:
        return STG_E_ACCESSDENIED;
    }
}

} // namespace utilkit

extern "C" {

int32_t GetFIOErrorKind(void) {
    return errorKind;
}

int32_t GetFIOErrorCode(void) {
    return errorCode;
}

void GetFIOErrorString(char16_t* destination, uint32_t capacity) {
    // With capacity 0, or above the int32 range, nothing is written, not even a terminator.
    if (capacity == 0 || capacity > 2147483647u)
        return;
    destination[0] = 0;
    // A zero code gives an empty string whatever the kind.
    if (errorCode == 0)
        return;
    if (errorKind == FIO_ERROR_OS) {
        char buffer[256];
        // The GNU strerror_r returns the message, which may not be the buffer.
        const char* message = strerror_r(errorCode, buffer, sizeof buffer);
        utilkit::Utf8ToUtf16(message, destination, capacity);
        return;
    }
    const char* text = "Unknown error.";
    for (const StorageMessage& entry : storageMessages)
        if (entry.code == errorCode)
            text = entry.text;
    utilkit::Utf8ToUtf16(text, destination, capacity);
}

} // extern "C"
