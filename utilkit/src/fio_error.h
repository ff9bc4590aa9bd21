// The process-wide error channel of the file functions: an error kind and a
// code, set together. Every file and storage export clears it on entry and
// records an error only where it documents one.
#pragma once

#include <cstdint>

namespace utilkit {

void ClearFIOError();
void SetOSError(int errorNumber);
void SetStorageError(int32_t resultCode);
// The storage result code that best describes an errno from open(2) and
// friends (ENOENT becomes STG_E_PATHNOTFOUND or STG_E_FILENOTFOUND, and so on).
int32_t StorageErrorFromErrno(int errorNumber, bool creating);

} // namespace utilkit
