/*
 * Manages one temporary file from creation to its rename over the target. The constructor creates
 * it with mkostemp and sets its mode, the caller writes through Descriptor, Complete flushes and
 * renames it, and the destructor closes it and removes it unless the rename happened. A failure
 * during construction stays in error_ and makes Complete fail.
 */
#include "cfb/safe_replace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace utilkit::cfb {

namespace {

// "a/b.doc" gives "a", "/b.doc" gives "/", and "b.doc" gives ".".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

SafeReplace::SafeReplace(const std::string& target, unsigned mode) : target_(target) {
    const size_t slash = target.find_last_of('/');
    const std::string prefix =
        slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    // "a/b.doc" gives "a/.b.doc.XXXXXX", a hidden name in the target's own folder, so the rename
    // stays within one file system.
    std::string pattern = prefix + "." + NameOf(target) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    // Set only once the file exists, so a failed mkostemp leaves nothing for the destructor to
    // unlink. The mode below keeps only its permission bits (mask 07777).
    temporary_ = name.data();
    // mkostemp creates the file private; the saved file keeps the
    // permissions the original had.
    if (fchmod(fd_, static_cast<mode_t>(mode & 07777)) != 0)
        error_ = errno;
}

SafeReplace::~SafeReplace() {
    if (fd_ >= 0)
        close(fd_);
    // After TakeDescriptor, fd_ is -1, so the caller's descriptor is not closed here.
    if (!done_ && !temporary_.empty())
        unlink(temporary_.c_str());
}

bool SafeReplace::Complete() {
    if (fd_ < 0 || error_ != 0)
        return false;
    // fsync comes before rename, so the target never names a file whose data is not yet on disk.
    if (fsync(fd_) != 0 || rename(temporary_.c_str(), target_.c_str()) != 0) {
        error_ = errno;
        return false;
    }
    // Set before the folder sync, so a failed folder sync still leaves the rename standing.
    done_ = true;
    // The new contents are safe; a folder that cannot be flushed (some file
    // systems refuse) does not undo the save.
    const int folder = open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

int SafeReplace::TakeDescriptor() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

} // namespace utilkit::cfb
