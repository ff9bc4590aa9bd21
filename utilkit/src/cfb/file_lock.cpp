/*
 * Wraps flock, stat and realpath; an interrupted flock is retried, while any other failure is
 * returned, and an unresolvable path comes back unchanged.
 */
#include "cfb/file_lock.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/file.h>
#include <sys/stat.h>

namespace utilkit::cfb {

bool TryLockExclusive(int fd) {
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

bool StillNamedBy(int fd, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    if (fstat(fd, &opened) != 0 || stat(path.c_str(), &named) != 0)
        return false;
    // A file is the same only when both device and inode match; inode numbers repeat across
    // filesystems.
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

std::string ResolvePath(const std::string& path) {
    // Passing nullptr makes realpath allocate the buffer with malloc, so it is released with free.
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string result(resolved);
    std::free(resolved);
    return result;
}

} // namespace utilkit::cfb
