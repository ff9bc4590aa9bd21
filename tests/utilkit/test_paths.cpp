/*
 * Tests the path and temporary-file helpers of the utility library: appending a trailing slash in
 * place, splitting the folder off a file name, finding the folder of the running program or of a
 * loaded shared library, creating temporary files and subfolders, and copying folders by wildcard
 * pattern. Buffer tests fill the spare end with '#' so any write past UK_MAX_PATH shows up. The
 * TempFiles fixture points TMPDIR at a private mkdtemp folder in SetUp and restores it in
 * TearDown, so each temporary-file test sees only its own files. CopyDirectoryTest builds the same
 * source tree for every test and removes it afterwards.
 */
#include "text_encoding.h"
#include "utilkit/utilkit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Converts a path to the UTF-16 form the library functions take, going through the path's narrow
// UTF-8 string.
std::u16string Wide(const fs::path& path) {
    return utilkit::Utf8ToUtf16(path.string());
}

fs::path Narrow(const char16_t* path) {
    return fs::path(utilkit::Utf16ToUtf8(path));
}

// Creates the parent folders first, so one call can write a nested name such as
// "sub/deeper/d.JPG"; binary mode keeps the bytes exact for later comparison.
void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Reads the whole file byte for byte, which lets copies be compared with their sources.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file below the folder, as paths relative to it.
std::set<std::string> FilesBelow(const fs::path& folder) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.insert(fs::relative(entry.path(), folder).string());
    return files;
}

fs::path MakeTempFolder(const char* name) {
    // mkdtemp needs a template ending in six X's and overwrites them in place, which is why the
    // string's own buffer is passed and the changed string is returned.
    std::string pattern = (fs::temp_directory_path() / name).string() + "-XXXXXX";
    // On failure an empty path is returned, which both fixtures check with ASSERT_FALSE(empty()).
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
}

TEST(Paths, AppendBackslash) {
    struct Case {
        std::u16string path;
        std::u16string expected;
    };
    // With UK_MAX_PATH - 1 characters plus the terminator the buffer is already full, so a slash
    // cannot be added and the path must come back unchanged; "almost" leaves exactly one slot for
    // the slash.
    const std::u16string full(UK_MAX_PATH - 1, u'a'); // no room left
    const std::u16string almost(UK_MAX_PATH - 2, u'a');
    const Case cases[] = {
        {u"", u"/"},     {u"/tmp", u"/tmp/"}, {u"/tmp/", u"/tmp/"},    {u"a", u"a/"},
        {u"C:", u"C:/"}, {full, full},        {almost, almost + u"/"},
    };
    for (const Case& c : cases) {
        // One slot longer than UK_MAX_PATH and prefilled with '#', so index UK_MAX_PATH is a guard
        // the function must never write.
        std::u16string buffer(UK_MAX_PATH + 1, u'#');
        c.path.copy(buffer.data(), c.path.size());
        buffer[c.path.size()] = 0;
        AppendBackslash(buffer.data());
        // The path length is streamed so that a failure points to its case.
        EXPECT_EQ(std::u16string(buffer.c_str()), c.expected) << c.path.size();
        EXPECT_EQ(buffer[UK_MAX_PATH], u'#');
    }
}

TEST(Paths, GetPathFromFileName) {
    struct Case {
        std::u16string name;
        std::u16string expected;
    };
    // A name with no slash comes back whole, a file at the root gives "/", and a name ending in a
    // slash is kept as it is. The last case expects the 301-character folder not to fit, so it is
    // cut to UK_MAX_PATH - 1 characters and loses its slash.
    const Case cases[] = {
        {u"/data/x.orz", u"/data/"},
        {u"x.orz", u"x.orz"},
        {u"/x.orz", u"/"},
        {u"a/b/", u"a/b/"},
        {u"C:x.orz", u"C:x.orz"}, // a colon is part of a name here
        {u"", u""},
        {std::u16string(300, u'a') + u"/x", std::u16string(UK_MAX_PATH - 1, u'a')},
    };
    for (const Case& c : cases) {
        std::u16string folder(UK_MAX_PATH + 1, u'#');
        GetPathFromFileName(c.name.c_str(), folder.data());
        EXPECT_EQ(std::u16string(folder.c_str()), c.expected);
        EXPECT_EQ(folder[UK_MAX_PATH], u'#');
    }
    // Input and output are the same buffer, so the function must cope with the folder being
    // written over the name it is reading.
    char16_t same[UK_MAX_PATH] = u"/one/two/three.txt";
    GetPathFromFileName(same, same);
    EXPECT_EQ(std::u16string(same), u"/one/two/");
}

TEST(Paths, GetProgramPath) {
    // /proc/self/exe links to the running test binary; its folder plus a trailing slash is the
    // expected result.
    const fs::path program = fs::read_symlink("/proc/self/exe");
    const std::u16string programFolder = Wide(program.parent_path()) + u"/";
    char16_t folder[UK_MAX_PATH];

    // A null address stands for the running program; the return value is the length of the folder
    // in char16_t units.
    EXPECT_EQ(GetProgramPath(nullptr, folder), static_cast<int32_t>(programFolder.size()));
    EXPECT_EQ(std::u16string(folder), programFolder);

    // An address inside the program itself.
    GetProgramPath(reinterpret_cast<const void*>(&MakeTempFolder), folder);
    EXPECT_EQ(std::u16string(folder), programFolder);

    // An address inside a shared library names the library's folder.
    void* library = dlopen(UTILKIT_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    // dlerror explains why loading failed.
    ASSERT_NE(library, nullptr) << dlerror();
    // Any exported function gives an address that lies inside the library.
    const void* function = dlsym(library, "StrCopy");
    ASSERT_NE(function, nullptr);
    // canonical resolves a relative or linked library path, so the expectation is an absolute
    // folder like the one the function reports.
    const fs::path libraryFolder = fs::canonical(UTILKIT_SHARED_LIBRARY).parent_path();
    const int32_t length = GetProgramPath(function, folder);
    EXPECT_EQ(std::u16string(folder), Wide(libraryFolder) + u"/");
    EXPECT_EQ(length, static_cast<int32_t>(std::u16string(folder).size()));
    // Closed only after the lookups, because the address must stay mapped while GetProgramPath
    // resolves it.
    dlclose(library);

    // An address in no module at all.
    int onTheStack = 0;
    // A stack address belongs to no loaded module, so the length is 0 and the output is an empty
    // string.
    EXPECT_EQ(GetProgramPath(&onTheStack, folder), 0);
    EXPECT_EQ(folder[0], 0);
}

// Points TMPDIR at a private folder for the test.
class TempFiles : public testing::Test {
protected:
    // The previous TMPDIR is kept in an optional, so that TearDown can tell "unset" apart from
    // "set to an empty value".
    void SetUp() override {
        if (const char* value = std::getenv("TMPDIR"))
            savedTmpdir_ = value;
        temp_ = MakeTempFolder("utilkit-temp");
        // If mkdtemp failed, the test stops here before TMPDIR is changed.
        ASSERT_FALSE(temp_.empty());
        setenv("TMPDIR", temp_.c_str(), 1);
    }
    // TMPDIR is restored before the folder is removed, and remove_all deletes everything the test
    // left in it.
    void TearDown() override {
        if (savedTmpdir_)
            setenv("TMPDIR", savedTmpdir_->c_str(), 1);
        else
            unsetenv("TMPDIR");
        fs::remove_all(temp_);
    }

    fs::path temp_;
    std::optional<std::string> savedTmpdir_;
};

// Each name is "SM" plus six characters, eight in all, and the file already exists empty, which is
// what keeps the two names apart.
TEST_F(TempFiles, TempFileIsAnEmptyUniqueSmFile) {
    char16_t first[UK_MAX_PATH];
    char16_t second[UK_MAX_PATH];
    ASSERT_TRUE(GetTempFile(first));
    ASSERT_TRUE(GetTempFile(second));
    // The second call must pick a different name, because the first file now exists.
    EXPECT_NE(std::u16string(first), std::u16string(second));
    for (const char16_t* path : {first, second}) {
        const fs::path file = Narrow(path);
        EXPECT_EQ(file.parent_path(), temp_);
        EXPECT_EQ(file.filename().string().substr(0, 2), "SM");
        EXPECT_EQ(file.filename().string().size(), 8u);
        EXPECT_TRUE(fs::is_regular_file(file));
        EXPECT_EQ(fs::file_size(file), 0u);
    }

    char narrow[UK_MAX_PATH];
    // The narrow-character variant uses the same folder.
    ASSERT_TRUE(GetTempFileA(narrow));
    EXPECT_EQ(fs::path(narrow).parent_path(), temp_);
    EXPECT_TRUE(fs::is_regular_file(narrow));
}

TEST_F(TempFiles, TmpdirThatIsNoFolderFallsBackToTmp) {
    // TMPDIR names a folder that does not exist, so the function falls back to /tmp.
    setenv("TMPDIR", (temp_ / "missing").c_str(), 1);
    char16_t path[UK_MAX_PATH];
    ASSERT_TRUE(GetTempFile(path));
    EXPECT_EQ(Narrow(path).parent_path(), "/tmp");
    // This file lies outside temp_, so TearDown would not remove it.
    fs::remove(Narrow(path));
}

TEST_F(TempFiles, NamesThatDoNotFitAreNotReserved) {
    fs::path deep = temp_;
    // Nests folders until the path has at least UK_MAX_PATH - 4 characters; adding "/" and an
    // eight-character name then needs at least UK_MAX_PATH + 5 slots, more than the buffer holds.
    while (deep.string().size() < UK_MAX_PATH - 4)
        deep /= "abcdefghij";
    fs::create_directories(deep);
    setenv("TMPDIR", deep.c_str(), 1);
    // Prefilled with "stale" to show that a failure clears the output rather than leaving old
    // text.
    char16_t path[UK_MAX_PATH] = u"stale";
    EXPECT_FALSE(GetTempFile(path));
    EXPECT_EQ(path[0], 0);
    char narrow[UK_MAX_PATH] = "stale";
    EXPECT_FALSE(GetTempFileA(narrow));
    EXPECT_EQ(narrow[0], 0);
    EXPECT_TRUE(fs::is_empty(deep)) << "no file left behind";
}

TEST_F(TempFiles, SubfolderFiles) {
    char16_t path[UK_MAX_PATH];
    // GetTempFileEx does not create the subfolder; CreateTempSubDir has to come first.
    EXPECT_FALSE(GetTempFileEx(u"Orvalis", path)) << "the subfolder does not exist yet";

    EXPECT_TRUE(CreateTempSubDir(u"Orvalis"));
    EXPECT_TRUE(CreateTempSubDir(u"Orvalis")) << "an existing folder is fine";
    // Intermediate folders are created too.
    EXPECT_TRUE(CreateTempSubDir(u"Orvalis/deeper/still"));
    EXPECT_TRUE(fs::is_directory(temp_ / "Orvalis/deeper/still"));

    ASSERT_TRUE(GetTempFileEx(u"Orvalis", path));
    EXPECT_EQ(Narrow(path).parent_path(), temp_ / "Orvalis");
    EXPECT_EQ(Narrow(path).filename().string().substr(0, 2), "SM");
}

TEST_F(TempFiles, SubfoldersOutsideTheTemporaryFolderAreRefused) {
    WriteText(temp_ / "keep.txt", "keep");
    char16_t path[UK_MAX_PATH];
    // Every name here either is empty, names temp_ itself, leaves it, or starts with "./", and
    // each is refused. EmptyTempSubFolder must then do nothing, which keep.txt shows.
    for (const char16_t* name : {u"", u".", u"..", u"a/../..", u"./a"}) {
        EXPECT_FALSE(CreateTempSubDir(name));
        EXPECT_FALSE(GetTempFileEx(name, path));
        EmptyTempSubFolder(name);
    }
    // A null name is refused as well.
    EXPECT_FALSE(CreateTempSubDir(nullptr));
    EmptyTempSubFolder(nullptr);
    EXPECT_TRUE(fs::exists(temp_ / "keep.txt"));
}

TEST_F(TempFiles, EmptyTempSubFolderDeletesOnlyFiles) {
    const fs::path folder = temp_ / "Orvalis";
    const fs::path outside = temp_ / "outside.txt";
    WriteText(outside, "target of a link");
    for (const char* name : {"a.txt", "noext", ".hidden", "SM123456"})
        WriteText(folder / name, name);
    WriteText(folder / "sub" / "inner.txt", "inner");
    // A symbolic link inside the subfolder pointing at a file outside it.
    fs::create_symlink(outside, folder / "link");

    EmptyTempSubFolder(u"Orvalis");

    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder))
        left.insert(entry.path().filename().string());
    // Regular files of every kind, hidden or without an extension, and the link are removed; the
    // subfolder and its contents stay.
    EXPECT_EQ(left, std::set<std::string>{"sub"});
    EXPECT_TRUE(fs::exists(folder / "sub" / "inner.txt"));
    EXPECT_TRUE(fs::exists(outside)) << "a link is removed, not what it points to";

    EmptyTempSubFolder(u"NoSuchFolder"); // silently nothing
}

class CopyDirectoryTest : public testing::Test {
protected:
    // The tree mixes extensions, letter cases, a hidden file, a file without an extension and two
    // levels of subfolders, so that patterns and recursion can be told apart.
    void SetUp() override {
        root_ = MakeTempFolder("utilkit-copy");
        ASSERT_FALSE(root_.empty());
        source_ = root_ / "source";
        for (const char* name :
             {"a.txt", "b.jpg", "noext", ".hidden", "sub/c.txt", "sub/deeper/d.JPG"})
            WriteText(source_ / name, std::string("content of ") + name);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Returns CopyDirectory's result: 0 on success, otherwise an errno value, as the Failures test
    // shows.
    int32_t Copy(const fs::path& from, const fs::path& to, const char16_t* pattern, bool recurse) {
        return CopyDirectory(Wide(from).c_str(), Wide(to).c_str(), pattern, recurse);
    }

    fs::path root_;
    fs::path source_;
};

TEST_F(CopyDirectoryTest, CopiesMatchingEntries) {
    struct Case {
        const char16_t* pattern;
        bool recurse;
        std::set<std::string> expected;
    };
    // "*.*" also matches "noext" and ".hidden", so it behaves like "*". With recurse, subfolders
    // are created even when nothing in them matches, as the "*.png" case together with the check
    // on "sub" shows.
    const Case cases[] = {
        {u"*.*", false, {"a.txt", "b.jpg", "noext", ".hidden"}},
        {u"*.*", true, {"a.txt", "b.jpg", "noext", ".hidden", "sub/c.txt", "sub/deeper/d.JPG"}},
        {u"*", false, {"a.txt", "b.jpg", "noext", ".hidden"}},
        {u"*.jpg", true, {"b.jpg", "sub/deeper/d.JPG"}}, // letter case is ignored
        {u"a*", false, {"a.txt"}},
        {u"*.png", true, {}},
    };
    int round = 0;
    for (const Case& c : cases) {
        // A target whose parents do not exist yet.
        const fs::path target = root_ / ("copy" + std::to_string(round++)) / "x" / "y";
        EXPECT_EQ(Copy(source_, target, c.pattern, c.recurse), 0);
        EXPECT_EQ(FilesBelow(target), c.expected) << round;
        for (const std::string& name : c.expected) {
            EXPECT_EQ(ReadText(target / name), ReadText(source_ / name));
            // Modification times are copied along with the contents.
            EXPECT_EQ(fs::last_write_time(target / name), fs::last_write_time(source_ / name));
        }
        EXPECT_EQ(fs::exists(target / "sub"), c.recurse);
    }
}

TEST_F(CopyDirectoryTest, OverwritesExistingFiles) {
    const fs::path target = root_ / "target";
    // An existing longer file must be truncated, not just partly overwritten.
    WriteText(target / "a.txt", "an older and longer text");
    EXPECT_EQ(Copy(source_, target, u"*.*", false), 0);
    EXPECT_EQ(ReadText(target / "a.txt"), "content of a.txt");
}

TEST_F(CopyDirectoryTest, TargetInsideTheSource) {
    const fs::path target = source_ / "backup";
    // The target lies inside the source, so a recursive copy must skip the folder it is creating.
    EXPECT_EQ(Copy(source_, target, u"*.*", true), 0);
    EXPECT_TRUE(fs::exists(target / "sub" / "deeper" / "d.JPG"));
    EXPECT_FALSE(fs::exists(target / "backup")) << "the copy is not copied into itself";

    // Onto itself: nothing is truncated.
    EXPECT_EQ(Copy(source_, source_, u"*.*", false), 0);
    // Copying a folder onto itself must not truncate a file by opening it for writing while it is
    // being read.
    EXPECT_EQ(ReadText(source_ / "a.txt"), "content of a.txt");
}

TEST_F(CopyDirectoryTest, Failures) {
    // A missing source gives ENOENT, a file as source gives ENOTDIR, a target below a regular file
    // gives ENOTDIR, and a null source gives EINVAL.
    EXPECT_EQ(Copy(root_ / "missing", root_ / "t1", u"*.*", true), ENOENT);
    EXPECT_EQ(Copy(source_ / "a.txt", root_ / "t2", u"*.*", true), ENOTDIR);
    EXPECT_EQ(Copy(source_, source_ / "a.txt" / "below", u"*.*", true), ENOTDIR);
    EXPECT_EQ(CopyDirectory(nullptr, u"/x", u"*.*", false), EINVAL);
    // A failed copy must not create its target.
    EXPECT_FALSE(fs::exists(root_ / "t1"));
}

} // namespace
