// Temporary files and folders: uniquely named, empty files reserved in the
// user's temporary folder ($TMPDIR when it names a folder, else /tmp) or in
// a subfolder of it.
#include "paths.h"

#include "text_encoding.h"
#include "utilkit/utilkit.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string TempFolder() {
    const char* variable = std::getenv("TMPDIR");
    struct stat status {};
    std::string folder =
        variable && variable[0] && stat(variable, &status) == 0 && S_ISDIR(status.st_mode)
            ? variable
            : "/tmp";
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

// The subfolder's path with a trailing "/". Null, empty, "." and ".." parts
// are refused: they would name the temporary folder itself or a folder
// outside it, and EmptyTempSubFolder must never clear those.
std::optional<std::string> SubfolderPath(const char16_t* subfolder) {
    if (!subfolder || !subfolder[0])
        return std::nullopt;
    const std::string name = utilkit::Utf16ToUtf8(subfolder);
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string_view part(name.data() + start, end - start);
        if (part == "." || part == "..")
            return std::nullopt;
        start = end + 1;
    }
    std::string folder = TempFolder() + name;
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

// Reserves a new empty file "SM" + six unique characters in the folder.
std::optional<std::string> MakeTempFile(const std::string& folder) {
    std::string name = folder + "SMXXXXXX";
    const int descriptor = mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    close(descriptor);
    return name;
}

// The name in a UTF-16 path buffer of UK_MAX_PATH characters; a name that
// does not fit is given back (deleted) instead of being cut.
bool StoreTempName(const std::optional<std::string>& name, char16_t* path) {
    if (!name)
        return false;
    const std::u16string wide = utilkit::Utf8ToUtf16(*name);
    if (wide.size() >= UK_MAX_PATH) {
        unlink(name->c_str());
        return false;
    }
    StrCopy(path, UK_MAX_PATH, wide.c_str());
    return true;
}

} // namespace

extern "C" {

bool GetTempFile(char16_t* path) {
    if (!path)
        return false;
    path[0] = 0;
    return StoreTempName(MakeTempFile(TempFolder()), path);
}

bool GetTempFileEx(const char16_t* subfolder, char16_t* path) {
    if (!path)
        return false;
    path[0] = 0;
    const std::optional<std::string> folder = SubfolderPath(subfolder);
    return folder && StoreTempName(MakeTempFile(*folder), path);
}

bool GetTempFileA(char* path) {
    if (!path)
        return false;
    path[0] = 0;
    const std::optional<std::string> name = MakeTempFile(TempFolder());
    if (!name)
        return false;
    if (name->size() >= UK_MAX_PATH) {
        unlink(name->c_str());
        return false;
    }
    std::memcpy(path, name->c_str(), name->size() + 1);
    return true;
}

bool CreateTempSubDir(const char16_t* subfolder) {
    const std::optional<std::string> folder = SubfolderPath(subfolder);
    if (!folder || utilkit::MakeFolders(folder->substr(0, folder->size() - 1)) != 0)
        return false;
    // In a shared /tmp another user may have made the folder first; files
    // of ours do not belong in it.
    struct stat status {};
    return lstat(folder->c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == geteuid();
}

void EmptyTempSubFolder(const char16_t* subfolder) {
    const std::optional<std::string> folder = SubfolderPath(subfolder);
    if (!folder)
        return;
    const int descriptor = open(folder->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    DIR* listing = fdopendir(descriptor);
    if (!listing) {
        close(descriptor);
        return;
    }
    // Names are removed relative to the open folder, so a folder renamed or
    // replaced meanwhile is not touched through its old path.
    while (const dirent* entry = readdir(listing)) {
        struct stat status {};
        if (fstatat(descriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISDIR(status.st_mode))
            unlinkat(descriptor, entry->d_name, 0);
    }
    closedir(listing);
}

} // extern "C"
