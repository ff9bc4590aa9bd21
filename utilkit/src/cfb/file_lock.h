// Holding a compound file exclusively. Windows opens a storage with
// exclusive sharing; here that is an advisory lock (flock) on the file, so
// every opener that also asks for one, in this process or another, is
// refused while it is held.
#pragma once

#include <string>

namespace utilkit::cfb {

// Takes the lock without waiting; false with errno (EWOULDBLOCK when
// someone else holds it).
bool TryLockExclusive(int fd);

// True when path still names the file open as fd. A save replaces the file
// by renaming a new one over it, so an opener that raced with a save may
// hold (and have locked) the old, already replaced file.
bool StillNamedBy(int fd, const std::string& path);

// The canonical path of an existing file (symbolic links resolved, so a
// save replaces the target, not the link); the path itself when that fails.
std::string ResolvePath(const std::string& path);

} // namespace utilkit::cfb
