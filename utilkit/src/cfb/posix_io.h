// Positional reads and writes that finish the whole request unless the file
// ends or the system reports an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/uio.h>

namespace utilkit::cfb {

// Bytes read (short only at the end of the file), or -1 with errno set.
int64_t ReadAt(int fd, void* buffer, size_t count, uint64_t offset);
// True when every byte was written; otherwise false with errno set.
bool WriteAt(int fd, const void* buffer, size_t count, uint64_t offset);
// The pieces, one after the other from offset; at most IOV_MAX of them,
// adjusted in place as a short write is resumed. True when every byte was
// written; otherwise false with errno set.
bool WriteVectorAt(int fd, iovec* pieces, size_t count, uint64_t offset);

} // namespace utilkit::cfb
