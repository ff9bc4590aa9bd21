/*
 * Stages a replacement for a file under a hidden temporary name in the target's folder and swaps
 * it into place with rename. Begin resolves the target, checks that it can be replaced, creates
 * the temporary exclusively in fd_ and copies the old file's mode onto it. Complete flushes and
 * closes the descriptor, renames the temporary over the target and flushes the folder. Discard,
 * which the destructor also calls, closes the descriptor and removes an uncompleted temporary, so
 * Begin must be followed by Complete or left to Discard.
 */
#include "staged_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace utilkit {

namespace {

// After this many name collisions Begin gives up with EEXIST.
constexpr int kNameAttempts = 100;

// "a.txt" gives ".", "/a" gives "/", and "/x/y" gives "/x".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Six letters or digits, different on every call.
std::string RandomSuffix() {
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Seeded once per thread from random_device mixed with the process id.
    thread_local std::mt19937 generator(std::random_device{}() ^ static_cast<unsigned>(getpid()));
    // sizeof counts the terminating NUL, so indices run 0 to 61 over the 62 characters.
    std::uniform_int_distribution<size_t> pick(0, sizeof letters - 2);
    std::string suffix(6, 'X');
    for (char& c : suffix)
        c = letters[pick(generator)];
    return suffix;
}

// The target itself, or the file a symbolic link there leads to: the export
// replaces the file the user sees, not the link.
std::string ResolveExisting(const std::string& path) {
    // With a null buffer realpath allocates the result, freed below; when it fails the path is
    // used as given.
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string result(resolved);
    std::free(resolved);
    return result;
}

} // namespace

StagedFile::~StagedFile() {
    Discard();
}

// Returns 0 on success or an errno value.
int StagedFile::Begin(const std::string& target) {
    // Drops any earlier staged file, so one object stages at most one file at a time.
    Discard();
    if (target.empty() || target.back() == '/')
        return target.empty() ? ENOENT : EISDIR;
    struct stat status {};
    bool replacing = false;
    // When stat fails the target is treated as new; a missing folder then shows up as the error
    // from open below.
    if (stat(target.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return EISDIR;
        if (!S_ISREG(status.st_mode))
            return EINVAL;
        // Checked up front so a read-only target fails before any temporary is created.
        if (access(target.c_str(), W_OK) != 0)
            return errno;
        replacing = true;
        target_ = ResolveExisting(target);
    } else {
        target_ = target;
    }

    const size_t slash = target_.find_last_of('/');
    // The temporary goes in the target's folder so the final rename stays on one file system.
    const std::string folder = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        // "/tmp/out/report.bin" stages as something like "/tmp/out/.report.bin.k3Rz8Q"; a target
        // without a folder stages in the current directory.
        const std::string candidate = folder + "." + name + "." + RandomSuffix();
        // 0666 lets the umask decide, as for any new file.
        fd_ = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temporary_ = candidate;
            break;
        }
        // Only a name collision retries; any other open error ends Begin.
        if (errno != EEXIST)
            return errno;
    }
    if (fd_ < 0)
        return EEXIST;
    // Copies all permission bits, setuid, setgid and sticky included, so the replacement keeps the
    // old file's mode.
    if (replacing && fchmod(fd_, status.st_mode & 07777) != 0) {
        const int error = errno;
        // Removes the temporary just created.
        Discard();
        return error;
    }
    return 0;
}

void StagedFile::CloseDescriptor() {
    if (fd_ >= 0)
        close(fd_);
    // Reset so later calls do not close the descriptor again.
    fd_ = -1;
}

int StagedFile::Complete() {
    // Nothing is staged, or Complete already succeeded.
    if (temporary_.empty())
        return EBADF;
    int error = 0;
    // Flushed before the rename so the target's name never moves to contents that exist only in
    // cache.
    if (fd_ >= 0 && fsync(fd_) != 0)
        error = errno;
    CloseDescriptor();
    // rename replaces target_ in one step, so readers see either the old file or the new one.
    if (error == 0 && rename(temporary_.c_str(), target_.c_str()) != 0)
        error = errno;
    // On any failure the temporary is removed and the target is left as it was.
    if (error != 0) {
        Discard();
        return error;
    }
    // Cleared right after the rename so a later Discard, or the destructor, does not unlink the
    // name that is now the target.
    temporary_.clear();
    // The contents are safe once renamed; a folder that cannot be flushed
    // (some file systems refuse) does not undo that.
    const int folder = open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        // Flushes the folder entry so the rename itself persists; a failure here is ignored.
        fsync(folder);
        close(folder);
    }
    return 0;
}

// Does nothing when nothing is staged, so it can run any number of times.
void StagedFile::Discard() {
    CloseDescriptor();
    if (!temporary_.empty())
        unlink(temporary_.c_str());
    temporary_.clear();
}

} // namespace utilkit
