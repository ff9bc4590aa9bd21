/*
 * Exercises the library's file calls (creating, opening in four modes, reading and writing bytes
 * and UTF-16LE text, seeking, splitting lines, locking, deleting) against the real file system.
 * Each test gets a fresh folder from mkdtemp in SetUp, and TearDown removes it with everything in
 * it. Paths are handed over as UTF-16 made by the library's own Utf8ToUtf16. Results are checked
 * with the standard library's streams and stat, not through the calls under test. Failures are
 * read back from the error channel (kind, code and text), which a later successful call clears.
 */
#include "text_encoding.h"
#include "utilkit/utilkit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// The calls take UTF-16 paths. Converting with the library's own function keeps test and library
// agreeing on the UTF-8 form the name has on disk.
std::u16string Wide(const fs::path& path) {
    return utilkit::Utf8ToUtf16(path.string());
}

// All bytes of the file; a file that cannot be opened gives an empty vector, because the stream
// iterator is at its end at once.
Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole file, so each case in a loop starts from exactly these bytes.
void WriteAll(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Bytes Utf16Le(std::u16string_view text) {
    Bytes bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<unsigned char>(c & 0xFF));
        bytes.push_back(static_cast<unsigned char>(c >> 8));
    }
    return bytes;
}

// The text ends at the first NUL that GetFIOErrorString writes into the 256-unit buffer.
std::u16string ErrorText() {
    char16_t text[256];
    GetFIOErrorString(text, 256);
    return text;
}

class FileIO : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the string must be writable; data()
        // of a non-const string gives that.
        std::string pattern = (fs::temp_directory_path() / "utilkit-fio-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path file(const char* name) const { return folder_ / name; }

    fs::path folder_;
};

// Seek origins 0, 1 and 2 count from the start, the current position and the end. After 10 bytes:
// 2 from the start is 2, 3 more is 5, and 1 back from the end is 9.
TEST_F(FileIO, CreateWriteSeekReadBack) {
    const fs::path path = file("data.bin");
    FIOHandle* handle = FIOCreate(Wide(path).c_str());
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(IsEOF(handle)) << "a new file starts at its end";
    EXPECT_EQ(FIOWrite(handle, "0123456789", 10), 10u);
    EXPECT_EQ(FIOSeek(handle, 2, 0), 2);
    EXPECT_EQ(FIOSeek(handle, 3, 1), 5);
    EXPECT_EQ(FIOSeek(handle, -1, 2), 9);
    EXPECT_EQ(FIOSeek(handle, 0, 3), -1) << "no such origin";
    EXPECT_EQ(FIOSeek(handle, -1, 0), -1) << "before the start";

    // Zero-filled, so the 6 bytes read are followed by NULs and can be compared as a C string.
    char buffer[16] = {};
    EXPECT_EQ(FIOSeek(handle, 4, 0), 4);
    EXPECT_EQ(FIORead(handle, buffer, 16), 6u);
    EXPECT_STREQ(buffer, "456789");
    // A read that returns fewer bytes than asked does not set end-of-file; only the next read,
    // which returns 0, does.
    EXPECT_FALSE(IsEOF(handle));
    EXPECT_EQ(FIORead(handle, buffer, 16), 0u);
    EXPECT_TRUE(IsEOF(handle));

    // FIOClose takes the handle's address and sets the handle to null.
    EXPECT_TRUE(FIOClose(&handle));
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(ReadAll(path), Bytes({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}));
}

// FIOCreate truncates an existing file to 0 bytes instead of failing on it.
TEST_F(FileIO, CreateReplacesAnExistingFile) {
    const fs::path path = file("old.txt");
    WriteAll(path, {'o', 'l', 'd'});
    FIOHandle* handle = FIOCreate(Wide(path).c_str());
    ASSERT_NE(handle, nullptr);
    FIOClose(&handle);
    EXPECT_EQ(fs::file_size(path), 0u);
}

// The expected name is the UTF-8 form of the same text: the surrogate pair for U+1F52C becomes one
// four-byte sequence, not two three-byte ones.
TEST_F(FileIO, NonAsciiPathsAreUtf8OnDisk) {
    const std::u16string name = Wide(folder_) + u"/\u00B5m \u00FCber \U0001F52C.txt";
    FIOHandle* handle = FIOCreate(name.c_str());
    ASSERT_NE(handle, nullptr);
    FIOClose(&handle);
    EXPECT_TRUE(fs::exists(folder_ / "\xC2\xB5m \xC3\xBC"
                                     "ber \xF0\x9F\x94\xAC.txt"));
    EXPECT_TRUE(FileExists(name.c_str()));
}

// FIOWriteStr returns the count of bytes, not characters. It writes neither a byte-order mark nor
// the terminating NUL, so the empty string writes 0 bytes and the 1000 units write 2000.
TEST_F(FileIO, WriteStrAndWriteLnWriteExactBytes) {
    struct Case {
        std::u16string text;
        Bytes expected;
    };
    const std::u16string longText(1000, u'\u0102'); // spans several write blocks
    const Case cases[] = {
        {u"ab", {0x61, 0x00, 0x62, 0x00}}, {u"", {}},
        {u"\u20AC", {0xAC, 0x20}},         {u"\U0001F52C", {0x3D, 0xD8, 0x2C, 0xDD}},
        {longText, Utf16Le(longText)},
    };
    for (const Case& c : cases) {
        const fs::path path = file("text.txt");
        FIOHandle* handle = FIOCreate(Wide(path).c_str());
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(FIOWriteStr(handle, c.text.c_str()), c.expected.size());
        FIOClose(&handle);
        EXPECT_EQ(ReadAll(path), c.expected) << c.text.size();
    }
    const fs::path path = file("line.txt");
    FIOHandle* handle = FIOCreate(Wide(path).c_str());
    // A line end is a single line feed, two bytes in UTF-16LE, with no carriage return.
    EXPECT_EQ(FIOWriteLn(handle), 2u);
    FIOClose(&handle);
    EXPECT_EQ(ReadAll(path), Bytes({0x0A, 0x00}));
}

// The rules the cases pin down: a carriage return ends a line, line feeds are dropped wherever
// they are, 0x1A ends the file (the "b" after it is never read), and an odd last byte is ignored.
// "a\r" gives "a" without end-of-file, then "" with it. "\r\r\nz" gives "", "" and "z".
TEST_F(FileIO, ReadStrSplitsLines) {
    struct Line {
        std::u16string text;
        bool endOfFile;
    };
    struct Case {
        const char* name;
        Bytes content;
        std::vector<Line> lines;
    };
    const std::u16string longLine(700, u'x'); // longer than one read-ahead block
    Bytes oddLength = Utf16Le(u"ab");
    oddLength.push_back('c');
    const Case cases[] = {
        {"carriage return, line feed", Utf16Le(u"a\r\nb"), {{u"a", false}, {u"b", true}}},
        {"line feeds are skipped", Utf16Le(u"\na\nb\n"), {{u"ab", true}}},
        {"end-of-file mark",
         Utf16Le(u"a\x1A"
                 u"b"),
         {{u"a", true}}},
        {"empty file", {}, {{u"", true}}},
        {"carriage return last", Utf16Le(u"a\r"), {{u"a", false}, {u"", true}}},
        {"empty lines", Utf16Le(u"\r\r\nz"), {{u"", false}, {u"", false}, {u"z", true}}},
        {"long line", Utf16Le(longLine + u"\r\nz"), {{longLine, false}, {u"z", true}}},
        {"odd last byte", oddLength, {{u"ab", true}}},
    };
    // Each case rewrites the same file and opens it anew.
    for (const Case& c : cases) {
        const fs::path path = file("lines.txt");
        WriteAll(path, c.content);
        FIOHandle* handle = FIOOpen(Wide(path).c_str(), FIO_READ_SHARED);
        ASSERT_NE(handle, nullptr);
        for (const Line& line : c.lines) {
            // Filled with '#', so the comparison only passes if FIOReadStr writes a NUL right
            // after the line.
            std::u16string buffer(1024, u'#');
            FIOReadStr(handle, buffer.data(), static_cast<uint32_t>(buffer.size()));
            EXPECT_EQ(std::u16string(buffer.c_str()), line.text) << c.name;
            EXPECT_EQ(IsEOF(handle), line.endOfFile) << c.name;
        }
        FIOClose(&handle);
    }
}

// A buffer of 4 holds 3 characters and the NUL. The rest of the line, "defgh", is skipped up to
// its carriage return, so the next call starts at "xy", not at "d".
TEST_F(FileIO, ReadStrCutsALineLongerThanTheBufferAndGoesOnWithTheNext) {
    const fs::path path = file("lines.txt");
    WriteAll(path, Utf16Le(u"abcdefgh\r\nxy"));
    FIOHandle* handle = FIOOpen(Wide(path).c_str(), FIO_READ_SHARED);
    ASSERT_NE(handle, nullptr);
    char16_t line[4] = {u'#', u'#', u'#', u'#'};
    FIOReadStr(handle, line, 4);
    EXPECT_EQ(std::u16string(line), u"abc");
    FIOReadStr(handle, line, 4);
    EXPECT_EQ(std::u16string(line), u"xy");
    EXPECT_TRUE(IsEOF(handle));
    FIOClose(&handle);
}

// "one\r" is 4 units, 8 bytes. The position is just past the carriage return, so a plain FIORead
// of 6 bytes gets exactly "two".
TEST_F(FileIO, ReadStrLeavesThePositionAfterTheLine) {
    const fs::path path = file("lines.txt");
    WriteAll(path, Utf16Le(u"one\rtwo"));
    FIOHandle* handle = FIOOpen(Wide(path).c_str(), FIO_READ_SHARED);
    ASSERT_NE(handle, nullptr);
    char16_t line[16];
    FIOReadStr(handle, line, 16);
    EXPECT_EQ(FIOSeek(handle, 0, 1), 8);
    char16_t rest[3] = {};
    EXPECT_EQ(FIORead(handle, rest, 6), 6u);
    EXPECT_EQ(std::u16string(rest, 3), u"two");
    FIOClose(&handle);
}

// Reading from a write-only handle and writing to a read-only one both return 0 bytes.
TEST_F(FileIO, OpenModes) {
    const fs::path path = file("modes.bin");
    WriteAll(path, {'a', 'b', 'c', 'd'});
    struct Case {
        int32_t mode;
        bool canRead;
        bool canWrite;
    };
    const Case cases[] = {
        {FIO_READ_SHARED, true, false},
        {FIO_WRITE, false, true},
        {FIO_READ_WRITE, true, true},
        {FIO_READ_EXCLUSIVE, true, false},
    };
    // A failed read leaves the position at 0, so FIO_WRITE puts 'X' at offset 0. FIO_READ_WRITE
    // reads 'a' and then writes 'X' at offset 1. The two read modes write nothing, which leaves
    // "XXcd".
    for (const Case& c : cases) {
        FIOHandle* handle = FIOOpen(Wide(path).c_str(), c.mode);
        ASSERT_NE(handle, nullptr) << c.mode;
        EXPECT_FALSE(IsEOF(handle));
        char byte = 0;
        EXPECT_EQ(FIORead(handle, &byte, 1), c.canRead ? 1u : 0u) << c.mode;
        EXPECT_EQ(FIOWrite(handle, "X", 1), c.canWrite ? 1u : 0u) << c.mode;
        EXPECT_TRUE(FIOClose(&handle));
    }
    // Opening for writing neither truncates nor appends.
    EXPECT_EQ(ReadAll(path), Bytes({'X', 'X', 'c', 'd'}));

    // 4 is outside the four modes and fails as an OS error with EINVAL.
    EXPECT_EQ(FIOOpen(Wide(path).c_str(), 4), nullptr);
    EXPECT_EQ(GetFIOErrorKind(), FIO_ERROR_OS);
    EXPECT_EQ(GetFIOErrorCode(), EINVAL);
}

// The file is made read-only again before each mode. Only the two writing modes change its
// permissions, to 0644; the reading modes leave 0444.
TEST_F(FileIO, WritingModesMakeAReadOnlyFileWritable) {
    const fs::path path = file("readonly.txt");
    WriteAll(path, {'r'});
    for (int32_t mode : {FIO_READ_SHARED, FIO_READ_EXCLUSIVE, FIO_WRITE, FIO_READ_WRITE}) {
        chmod(path.c_str(), 0444);
        FIOHandle* handle = FIOOpen(Wide(path).c_str(), mode);
        ASSERT_NE(handle, nullptr) << mode;
        FIOClose(&handle);
        struct stat status {};
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        const bool writable = mode == FIO_WRITE || mode == FIO_READ_WRITE;
        EXPECT_EQ((status.st_mode & 0777), writable ? 0644u : 0444u) << mode;
    }
}

// Of these pairs only two shared readers can be open together. A conflict fails at once with
// EWOULDBLOCK instead of waiting, and the error text is not empty.
TEST_F(FileIO, ExclusiveModesConflict) {
    const fs::path path = file("shared.bin");
    WriteAll(path, {'k', 'e', 'e', 'p'});
    const std::u16string name = Wide(path);
    struct Case {
        int32_t first;
        int32_t second;
        bool secondOpens;
    };
    const Case cases[] = {
        {FIO_READ_SHARED, FIO_READ_SHARED, true},
        {FIO_READ_SHARED, FIO_WRITE, false},
        {FIO_READ_SHARED, FIO_READ_EXCLUSIVE, false},
        {FIO_WRITE, FIO_READ_SHARED, false},
        {FIO_READ_WRITE, FIO_READ_WRITE, false},
        {FIO_READ_EXCLUSIVE, FIO_READ_EXCLUSIVE, false},
        {FIO_READ_EXCLUSIVE, FIO_WRITE, false},
    };
    for (const Case& c : cases) {
        FIOHandle* first = FIOOpen(name.c_str(), c.first);
        ASSERT_NE(first, nullptr);
        FIOHandle* second = FIOOpen(name.c_str(), c.second);
        EXPECT_EQ(second != nullptr, c.secondOpens) << c.first << " then " << c.second;
        if (!second) {
            EXPECT_EQ(GetFIOErrorKind(), FIO_ERROR_OS);
            EXPECT_EQ(GetFIOErrorCode(), EWOULDBLOCK);
            EXPECT_FALSE(ErrorText().empty());
        }
        // second may be null here; FIOClose on a null handle only returns false.
        FIOClose(&second);
        FIOClose(&first);
        // Closing releases the lock.
        second = FIOOpen(name.c_str(), c.second);
        EXPECT_NE(second, nullptr);
        FIOClose(&second);
    }

    // Creating over a file that is in use leaves it intact.
    FIOHandle* reader = FIOOpen(name.c_str(), FIO_READ_SHARED);
    EXPECT_EQ(FIOCreate(name.c_str()), nullptr);
    EXPECT_EQ(GetFIOErrorCode(), EWOULDBLOCK);
    FIOClose(&reader);
    EXPECT_EQ(ReadAll(path), Bytes({'k', 'e', 'e', 'p'}));
}

// A missing file and a missing parent folder both give ENOENT. A folder gives EISDIR whether it is
// opened or created. The text is strerror's message converted to UTF-16.
TEST_F(FileIO, FailuresRecordTheErrorNumber) {
    struct Case {
        std::u16string path;
        bool create;
        int error;
    };
    const Case cases[] = {
        {Wide(file("missing.txt")), false, ENOENT},
        {Wide(file("no-folder/new.txt")), true, ENOENT},
        {Wide(folder_), false, EISDIR},
        {Wide(folder_), true, EISDIR},
    };
    for (const Case& c : cases) {
        FIOHandle* handle =
            c.create ? FIOCreate(c.path.c_str()) : FIOOpen(c.path.c_str(), FIO_READ_SHARED);
        EXPECT_EQ(handle, nullptr);
        EXPECT_EQ(GetFIOErrorKind(), FIO_ERROR_OS);
        EXPECT_EQ(GetFIOErrorCode(), c.error);
        EXPECT_EQ(ErrorText(), utilkit::Utf8ToUtf16(std::strerror(c.error)));
    }

    // The next call starts with a clear channel.
    FIOHandle* handle = FIOCreate(Wide(file("fine.txt")).c_str());
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(GetFIOErrorKind(), FIO_ERROR_NONE);
    EXPECT_EQ(GetFIOErrorCode(), 0);
    EXPECT_EQ(ErrorText(), u"");
    FIOClose(&handle);
}

// Every call takes a null handle without effect: counts of 0, a seek of -1, end-of-file reported
// as true, and FIOReadStr leaves the buffer as it was.
TEST_F(FileIO, NullRecordsDoNothing) {
    FIOHandle* none = nullptr;
    char buffer[4] = {'a', 'b', 'c', 0};
    char16_t line[4] = {u'a', 0};
    EXPECT_EQ(FIORead(nullptr, buffer, 4), 0u);
    EXPECT_EQ(FIOWrite(nullptr, buffer, 4), 0u);
    EXPECT_EQ(FIOWriteStr(nullptr, u"x"), 0u);
    EXPECT_EQ(FIOWriteLn(nullptr), 0u);
    FIOReadStr(nullptr, line, 4);
    EXPECT_EQ(line[0], u'a');
    EXPECT_EQ(FIOSeek(nullptr, 0, 0), -1);
    EXPECT_TRUE(IsEOF(nullptr));
    EXPECT_FALSE(FIOClose(&none));
    EXPECT_FALSE(FIOClose(nullptr));
    EXPECT_EQ(FIOCreate(nullptr), nullptr);
    EXPECT_EQ(FIOOpen(nullptr, FIO_READ_SHARED), nullptr);
}

// FileExists is true for folders as well as files.
TEST_F(FileIO, DeleteAndExists) {
    const fs::path path = file("doomed.txt");
    WriteAll(path, {'x'});
    EXPECT_TRUE(FileExists(Wide(path).c_str()));
    EXPECT_TRUE(FileExists(Wide(folder_).c_str())) << "folders exist too";
    EXPECT_TRUE(FIODeleteFile(Wide(path).c_str()));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(FileExists(Wide(path).c_str()));

    // Deleting a missing file returns false but leaves the error channel at FIO_ERROR_NONE. A
    // folder cannot be deleted through this call and is left in place.
    EXPECT_FALSE(FIODeleteFile(Wide(path).c_str()));
    EXPECT_EQ(GetFIOErrorKind(), FIO_ERROR_NONE) << "a failed delete records nothing";
    EXPECT_FALSE(FIODeleteFile(Wide(folder_).c_str()));
    EXPECT_TRUE(fs::exists(folder_));
}

} // namespace
