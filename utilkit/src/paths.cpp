// Folder names of files and modules, and copying a folder's contents.
// The separator is "/"; ":" is an ordinary file-name character here.
#include "paths.h"

#include "fio_error.h"
#include "text_encoding.h"
#include "utilkit/utilkit.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <link.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::u16string_view View(const char16_t* text) {
    return {text, utilkit::Utf16Length(text)};
}

// The folder part of a path, up to and including its last "/"; an empty
// string when there is no "/".
std::string_view FolderOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

std::string ExecutablePath() {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

// The file a loaded module was mapped from; the program itself for null or
// for an address in the main executable.
std::string ModulePath(const void* module) {
    if (!module)
        return ExecutablePath();
    Dl_info info{};
    link_map* map = nullptr;
    if (!dladdr1(module, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map)
        return {};
    if (!map->l_name || !map->l_name[0])
        return ExecutablePath();
    char resolved[PATH_MAX];
    return realpath(map->l_name, resolved) ? std::string(resolved) : std::string(map->l_name);
}

struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId&) const = default;
};

FileId IdOf(const struct stat& status) {
    return {status.st_dev, status.st_ino};
}

int CopyFile(const std::string& from, const std::string& to, const struct stat& source) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    // No permissions or owners are carried over beyond the execute bit; the
    // copy gets the user's defaults.
    const mode_t mode = (source.st_mode & S_IXUSR) ? 0777 : 0666;
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, mode);
    if (out < 0) {
        const int error = errno;
        close(in);
        return error;
    }
    int error = 0;
    struct stat existing {};
    // Copying a file onto itself (the same folder, or a hard link) would
    // truncate it before reading it.
    if (fstat(out, &existing) == 0 && IdOf(existing) == IdOf(source)) {
        close(in);
        close(out);
        return 0;
    }
    if (ftruncate(out, 0) != 0)
        error = errno;
    char block[1 << 16];
    while (error == 0) {
        const ssize_t got = read(in, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error = errno;
        if (got <= 0)
            break;
        for (ssize_t done = 0; done < got && error == 0;) {
            const ssize_t put = write(out, block + done, static_cast<size_t>(got - done));
            if (put < 0 && errno != EINTR)
                error = errno;
            else if (put > 0)
                done += put;
        }
    }
    if (error == 0) {
        const timespec times[2] = {source.st_atim, source.st_mtim};
        futimens(out, times);
    }
    close(in);
    if (close(out) != 0 && error == 0)
        error = errno;
    return error;
}

struct CopyJob {
    std::string pattern;
    bool recurse;
    // The target folder itself, never copied into itself when it lies
    // inside the source.
    FileId target;
};

// Copies the matching files of one folder and, when recursing, its
// subfolders; carries on past a failure and returns the first errno.
int CopyFolder(const std::string& from, const std::string& to, const CopyJob& job) {
    DIR* folder = opendir(from.c_str());
    if (!folder)
        return errno;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    closedir(folder);

    int firstError = 0;
    const auto note = [&firstError](int error) {
        if (firstError == 0)
            firstError = error;
    };
    for (const std::string& name : names) {
        const std::string source = from + "/" + name;
        const std::string target = to + "/" + name;
        struct stat status {};
        if (lstat(source.c_str(), &status) != 0) {
            note(errno);
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            if (!job.recurse || IdOf(status) == job.target)
                continue;
            if (mkdir(target.c_str(), 0777) != 0 && errno != EEXIST) {
                note(errno);
                continue;
            }
            note(CopyFolder(source, target, job));
            continue;
        }
        if (fnmatch(job.pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0)
            continue;
        // A link to a file is copied as the file; links to folders are not
        // followed, so a loop of links cannot recurse for ever.
        if (S_ISLNK(status.st_mode) && stat(source.c_str(), &status) != 0) {
            note(errno);
            continue;
        }
        if (S_ISREG(status.st_mode))
            note(CopyFile(source, target, status));
    }
    return firstError;
}

} // namespace

namespace utilkit {

int MakeFolders(const std::string& folder) {
    if (folder.empty())
        return ENOENT;
    // Every level after the root, then the folder itself.
    for (size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        const std::string level = folder.substr(0, slash);
        if (mkdir(level.c_str(), 0777) != 0 && errno != EEXIST)
            return errno;
    }
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        return errno;
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0)
        return errno;
    return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

} // namespace utilkit

extern "C" {

void AppendBackslash(char16_t* path) {
    utilkit::ClearFIOError();
    if (!path)
        return;
    const size_t length = utilkit::Utf16Length(path);
    if ((length == 0 || path[length - 1] != u'/') && length + 1 < UK_MAX_PATH) {
        path[length] = u'/';
        path[length + 1] = 0;
    }
}

void GetPathFromFileName(const char16_t* fileName, char16_t* folder) {
    utilkit::ClearFIOError();
    if (!folder)
        return;
    StrCopy(folder, UK_MAX_PATH, fileName);
    const std::u16string_view name = View(folder);
    const size_t slash = name.rfind(u'/');
    if (slash != std::u16string_view::npos)
        folder[slash + 1] = 0;
}

int32_t GetProgramPath(const void* module, char16_t* folder) {
    utilkit::ClearFIOError();
    if (!folder)
        return 0;
    folder[0] = 0;
    const std::u16string path = utilkit::Utf8ToUtf16(FolderOf(ModulePath(module)));
    // A cut folder name would name some other folder: better none at all.
    if (path.size() >= UK_MAX_PATH)
        return 0;
    StrCopy(folder, UK_MAX_PATH, path.c_str());
    return static_cast<int32_t>(path.size());
}

int32_t CopyDirectory(const char16_t* source, const char16_t* target, const char16_t* pattern,
                      bool recurse) {
    utilkit::ClearFIOError();
    if (!source || !target)
        return EINVAL;
    const std::string from = utilkit::Utf16ToUtf8(source);
    const std::string to = utilkit::Utf16ToUtf8(target);
    struct stat status {};
    if (stat(from.c_str(), &status) != 0)
        return errno;
    if (!S_ISDIR(status.st_mode))
        return ENOTDIR;
    if (const int error = utilkit::MakeFolders(to))
        return error;
    if (stat(to.c_str(), &status) != 0)
        return errno;

    // "*.*" is the everything pattern of the program's Windows heritage; it
    // must also match names without a dot.
    const std::string glob = utilkit::Utf16ToUtf8(pattern);
    const bool everything = glob.empty() || glob == "*.*";
    const CopyJob job{everything ? std::string(1, '*') : glob, recurse, IdOf(status)};
    return CopyFolder(from, to, job);
}

} // extern "C"
