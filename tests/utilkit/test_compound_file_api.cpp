// The compound-file exports as the program uses them: stream positioning,
// names, exclusive opening, the file lock, saves that never damage the old
// file, and the errors each failure records.
#include "test_compound_file_support.h"

#include "utilkit/utilkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace cfbtest;

std::u16string ErrorText() {
    char16_t text[UK_MAX_PATH];
    GetFIOErrorString(text, UK_MAX_PATH);
    return text;
}

// A compound file with a few streams and a sub-storage, closed.
void MakeSample(const std::string& path) {
    UKStorage* root = CreateStorage(U16(path).c_str());
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(PutStream(root, "Data", PatternBytes(100, 1)));
    ASSERT_TRUE(PutStream(root, "Image", PatternBytes(20000, 2)));
    UKStorage* folder = CreateSubStorage(root, u"Folder");
    ASSERT_NE(folder, nullptr);
    ASSERT_TRUE(PutStream(folder, "Inner", PatternBytes(5000, 3)));
    CloseStorage(&folder);
    ASSERT_TRUE(CloseStorage(&root));
    ASSERT_EQ(GetFIOErrorCode(), 0);
}

ino_t InodeOf(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

TEST(CompoundFileStream, SeekMovesOnlyForwardAndOnlyForKnownOrigins) {
    TempFolder folder;
    UKStorage* root = CreateStorage(U16(folder.File("s.cfb")).c_str());
    ASSERT_NE(root, nullptr);
    UKStream* stream = CreateStream(root, u"Digits");
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(FIOLEWrite(stream, "0123456789", 10), 10u);

    struct SeekCase {
        uint32_t offset;
        int32_t origin;
        uint32_t result;   // what FIOLESeek answers
        uint64_t position; // where the next read starts
    };
    // Each case starts from position 2.
    const SeekCase cases[] = {
        {5, 0, 5, 5},                        // from the start
        {3, 1, 5, 5},                        // from the current position
        {0, 2, 10, 10},                      // from the end
        {0xFFFFFFFFu, 1, 1, 0x100000001ull}, // unsigned: forward, past 4 GiB
        {4, 3, 0, 2},                        // unknown origin: 0, no move
        {4, -1, 0, 2},
    };
    for (const SeekCase& c : cases) {
        ASSERT_EQ(FIOLESeek(stream, 2, 0), 2u);
        EXPECT_EQ(FIOLESeek(stream, c.offset, c.origin), c.result)
            << c.offset << " from " << c.origin;
        char byte = 0;
        if (c.position < 10) {
            EXPECT_EQ(FIOLERead(stream, &byte, 1), 1u);
            EXPECT_EQ(byte, '0' + static_cast<char>(c.position))
                << c.offset << " from " << c.origin;
        } else {
            EXPECT_EQ(FIOLERead(stream, &byte, 1), 0u);
        }
    }
    EXPECT_EQ(GetFIOErrorCode(), 0);
    CloseStream(&stream);
    CloseStorage(&root);
}

TEST(CompoundFileStream, ReadsStopAtTheEndAndWritesPastItFillTheGapWithZeros) {
    TempFolder folder;
    const std::string path = folder.File("s.cfb");
    UKStorage* root = CreateStorage(U16(path).c_str());
    ASSERT_NE(root, nullptr);
    UKStream* stream = CreateStream(root, u"Gap");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(FIOLEWrite(stream, "abc", 3), 3u);
    EXPECT_EQ(FIOLESeek(stream, 5000, 1), 5003u); // crosses the mini-stream cutoff
    EXPECT_EQ(FIOLEWrite(stream, "xyz", 3), 3u);
    EXPECT_EQ(FIOLEFileSize(stream), 5006u);

    Bytes expected(5006, 0);
    std::copy_n("abc", 3, expected.begin());
    std::copy_n("xyz", 3, expected.begin() + 5003);
    Bytes buffer(6000, 0xEE);
    FIOLESeek(stream, 0, 0);
    EXPECT_EQ(FIOLERead(stream, buffer.data(), 6000), 5006u); // what is there
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin()));
    EXPECT_EQ(FIOLERead(stream, buffer.data(), 10), 0u); // at the end
    FIOLESeek(stream, 10, 2);
    EXPECT_EQ(FIOLERead(stream, buffer.data(), 10), 0u); // past it
    CloseStream(&stream);
    CloseStorage(&root);

    // The same after the file has been written and read back.
    bool isStorage = false;
    root = OpenStorage(U16(path).c_str(), &isStorage);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(GetStream(root, "Gap", nullptr, 333), expected);
    CloseStorage(&root);
}

TEST(CompoundFileElements, MissingInvalidAndAlreadyOpenElementsAreRefused) {
    TempFolder folder;
    UKStorage* root = CreateStorage(U16(folder.File("e.cfb")).c_str());
    ASSERT_NE(root, nullptr);
    UKStream* data = CreateStream(root, u"Data");
    ASSERT_NE(data, nullptr);

    // Opened exclusively: a second open, or replacing it, is refused.
    EXPECT_EQ(OpenStream(root, u"Data"), nullptr);
    EXPECT_EQ(GetFIOErrorCode(), STG_E_ACCESSDENIED);
    EXPECT_EQ(ErrorText(), u"Insufficient permissions to open or create file.");
    EXPECT_EQ(CreateStream(root, u"DATA"), nullptr); // names match without case
    EXPECT_EQ(GetFIOErrorCode(), STG_E_ACCESSDENIED);
    EXPECT_EQ(FIOLEWrite(data, "1234", 4), 4u);
    CloseStream(&data);
    data = OpenStream(root, u"data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(FIOLEFileSize(data), 4u);
    CloseStream(&data);
    UKStream* accented = CreateStream(root, u"Gr\u00F6\u00DFe");
    ASSERT_NE(accented, nullptr);
    EXPECT_EQ(OpenStream(root, u"GR\u00D6\u00DFE"), nullptr); // open already: the same name
    EXPECT_EQ(GetFIOErrorCode(), STG_E_ACCESSDENIED);
    CloseStream(&accented);

    EXPECT_EQ(OpenStream(root, u"Missing"), nullptr);
    EXPECT_EQ(GetFIOErrorCode(), STG_E_FILENOTFOUND);
    EXPECT_EQ(ErrorText(), u"File not found.");
    EXPECT_EQ(OpenSubStorage(root, u"Data"), nullptr); // a stream is not a storage
    EXPECT_EQ(GetFIOErrorCode(), STG_E_FILENOTFOUND);

    const std::u16string longest(31, u'n');
    UKStream* ok = CreateStream(root, longest.c_str());
    EXPECT_NE(ok, nullptr);
    CloseStream(&ok);
    const std::u16string invalidNames[] = {u"",   std::u16string(32, u'n'), u"a/b", u"a\\b", u"a:b",
                                           u"a!b"};
    for (const std::u16string& name : invalidNames) {
        EXPECT_EQ(CreateStream(root, name.c_str()), nullptr);
        EXPECT_EQ(GetFIOErrorCode(), STG_E_INVALIDNAME);
        EXPECT_EQ(OpenStream(root, name.c_str()), nullptr);
        EXPECT_EQ(GetFIOErrorCode(), STG_E_INVALIDNAME);
        EXPECT_EQ(CreateSubStorage(root, name.c_str()), nullptr);
        EXPECT_EQ(GetFIOErrorCode(), STG_E_INVALIDNAME);
        EXPECT_EQ(OpenSubStorage(root, name.c_str()), nullptr);
        EXPECT_EQ(GetFIOErrorKind(), FIO_ERROR_STORAGE);
        EXPECT_EQ(GetFIOErrorCode(), STG_E_INVALIDNAME);
        EXPECT_EQ(ErrorText(), u"Invalid file name.");
    }
    CloseStorage(&root);
}

TEST(CompoundFileElements, ReplacingAStreamKeepsEveryOtherElement) {
    TempFolder folder;
    const std::string path = folder.File("r.cfb");
    // {C148E4AB-820F-4583-A84A-C3EF91D9C118}
    const UKGuid listClass = {
        0xC148E4AB, 0x820F, 0x4583, {0xA8, 0x4A, 0xC3, 0xEF, 0x91, 0xD9, 0xC1, 0x18}};
    const UKGuid folderClass = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    {
        UKStorage* root = CreateStorage(U16(path).c_str());
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(WriteClassStorage(root, &listClass));
        ASSERT_TRUE(PutStream(root, "Replaced", PatternBytes(50000, 1)));
        ASSERT_TRUE(PutStream(root, "Kept large", PatternBytes(3 << 20, 2)));
        ASSERT_TRUE(PutStream(root, "Kept small", PatternBytes(200, 3)));
        UKStorage* sub = CreateSubStorage(root, u"Folder");
        ASSERT_NE(sub, nullptr);
        ASSERT_TRUE(WriteClassStorage(sub, &folderClass));
        ASSERT_TRUE(PutStream(sub, "Inner", PatternBytes(4500, 4)));
        CloseStorage(&sub);
        ASSERT_TRUE(CloseStorage(&root));
    }
    bool isStorage = false;
    UKStorage* root = OpenStorage(U16(path).c_str(), &isStorage);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(PutStream(root, "Replaced", PatternBytes(10, 5))); // shrinks into the mini stream
    ASSERT_TRUE(PutStream(root, "Added", PatternBytes(9000, 6)));
    ASSERT_TRUE(CloseStorage(&root));
    ASSERT_EQ(GetFIOErrorCode(), 0);

    EXPECT_EQ(DescribeWithOlefile(path),
              DescribeExpected(ClassIdText(listClass), 512,
                               {{"Replaced", false, PatternBytes(10, 5), ""},
                                {"Added", false, PatternBytes(9000, 6), ""},
                                {"Kept large", false, PatternBytes(3 << 20, 2), ""},
                                {"Kept small", false, PatternBytes(200, 3), ""},
                                {"Folder", true, {}, ClassIdText(folderClass)},
                                {"Folder/Inner", false, PatternBytes(4500, 4), ""}}));

    root = OpenStorage(U16(path).c_str(), &isStorage);
    ASSERT_NE(root, nullptr);
    UKGuid read{};
    EXPECT_TRUE(ReadClassStorage(root, &read));
    EXPECT_EQ(ClassIdText(read), ClassIdText(listClass));
    UKStorage* sub = OpenSubStorage(root, u"Folder");
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(ReadClassStorage(sub, &read));
    EXPECT_EQ(ClassIdText(read), ClassIdText(folderClass));
    CloseStorage(&sub);
    CloseStorage(&root);
}

TEST(CompoundFileLock, ASecondOpenerHereOrInAnotherProcessIsRefused) {
    TempFolder folder;
    const std::string path = folder.File("locked.cfb");
    MakeSample(path);
    bool isStorage = false;
    UKStorage* first = OpenStorage(U16(path).c_str(), &isStorage);
    ASSERT_NE(first, nullptr);

    EXPECT_EQ(OpenStorage(U16(path).c_str(), &isStorage), nullptr);
    EXPECT_TRUE(isStorage);
    EXPECT_EQ(GetFIOErrorKind(), FIO_ERROR_STORAGE);
    EXPECT_EQ(GetFIOErrorCode(), STG_E_SHAREVIOLATION);
    EXPECT_EQ(ErrorText(), u"Share violation - file is in use.");
    EXPECT_EQ(CreateStorage(U16(path).c_str()), nullptr);
    EXPECT_EQ(GetFIOErrorCode(), STG_E_SHAREVIOLATION);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool childFlag = false;
        UKStorage* storage = OpenStorage(U16(path).c_str(), &childFlag);
        _exit(storage == nullptr && childFlag && GetFIOErrorCode() == STG_E_SHAREVIOLATION ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process got in";

    // The lock follows the file through an explicit save.
    ASSERT_TRUE(PutStream(first, "Data", PatternBytes(7, 7)));
    EXPECT_TRUE(CommitStorage(first));
    EXPECT_EQ(OpenStorage(U16(path).c_str(), &isStorage), nullptr);
    EXPECT_EQ(GetFIOErrorCode(), STG_E_SHAREVIOLATION);

    CloseStorage(&first);
    UKStorage* again = OpenStorage(U16(path).c_str(), &isStorage);
    EXPECT_NE(again, nullptr);
    CloseStorage(&again);
}

TEST(CompoundFileSave, TheFileOnDiskChangesOnlyWhenTheLastHandleCloses) {
    TempFolder folder;
    const std::string path = folder.File("doc.orz");
    MakeSample(path);
    const Bytes before = ReadWholeFile(path);

    // Opened and closed without changes: not rewritten.
    const ino_t inode = InodeOf(path);
    bool isStorage = false;
    UKStorage* root = OpenStorage(U16(path).c_str(), &isStorage);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(GetStream(root, "Image"), PatternBytes(20000, 2));
    CloseStorage(&root);
    EXPECT_EQ(InodeOf(path), inode);
    EXPECT_EQ(ReadWholeFile(path), before);

    root = OpenStorage(U16(path).c_str(), &isStorage);
    ASSERT_NE(root, nullptr);
    UKStream* stream = CreateStream(root, u"Data");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(FIOLEWrite(stream, "new", 3), 3u);
    EXPECT_TRUE(CloseStorage(&root)); // the stream still holds the file
    EXPECT_EQ(ReadWholeFile(path), before);
    EXPECT_TRUE(CloseStream(&stream));
    EXPECT_EQ(GetFIOErrorCode(), 0);
    EXPECT_NE(ReadWholeFile(path), before);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"doc.orz"}); // no temporary left

    root = OpenStorage(U16(path).c_str(), &isStorage);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(GetStream(root, "Data"), Bytes({'n', 'e', 'w'}));
    EXPECT_EQ(GetStream(root, "Image"), PatternBytes(20000, 2));
    CloseStorage(&root);
}

// Enough small streams that their mini stream (about 1.4 MB) outgrows the
// cache it is first read through, read in an order that jumps about.
struct SmallStreams {
    static constexpr int kCount = 900;
    static std::string Name(int i) { return "Small " + std::to_string(i); }
    static Bytes Contents(int i, uint32_t seed = 0) {
        return PatternBytes(100 + static_cast<size_t>(i) * 7919 % 2900, seed + i);
    }
};

void ExpectSmallStreams(UKStorage* root, const std::vector<int>& order, uint32_t seed,
                        const std::string& when) {
    for (size_t k = 0; k < order.size(); ++k) {
        const int i = order[k];
        // Now and then in pieces that straddle whatever blocks lie beneath.
        const uint32_t piece = k % 5 == 0 ? 61 : 4096;
        ASSERT_EQ(GetStream(root, SmallStreams::Name(i), nullptr, piece),
                  SmallStreams::Contents(i, seed))
            << when << ", stream " << i;
    }
}

TEST(CompoundFileStream, ManySmallStreamsReadBackInAnyOrderAndThroughEverySave) {
    TempFolder folder;
    const std::string path = folder.File("many.cfb");
    UKStorage* root = CreateStorage(U16(path).c_str());
    ASSERT_NE(root, nullptr);
    for (int i = 0; i < SmallStreams::kCount; ++i)
        ASSERT_TRUE(PutStream(root, SmallStreams::Name(i), SmallStreams::Contents(i)));
    ASSERT_TRUE(CloseStorage(&root));

    std::vector<int> shuffled(SmallStreams::kCount);
    for (int i = 0; i < SmallStreams::kCount; ++i)
        shuffled[i] = i;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(99));
    const std::vector<int> backwards(shuffled.rbegin(), shuffled.rend());

    bool isStorage = false;
    root = OpenStorage(U16(path).c_str(), &isStorage);
    ASSERT_NE(root, nullptr);
    ExpectSmallStreams(root, shuffled, 0, "shuffled");
    ExpectSmallStreams(root, backwards, 0, "backwards");

    // A stream that sorts first moves every other one in the new mini
    // stream; after the commit they are read from there. More than a slab
    // of new small streams is written ahead into the committed file.
    ASSERT_TRUE(PutStream(root, "A", PatternBytes(300, 5)));
    const auto putMany = [](UKStorage* root, const char16_t* name, uint32_t seed) {
        UKStorage* storage = CreateSubStorage(root, name);
        ASSERT_NE(storage, nullptr);
        for (int i = 0; i < SmallStreams::kCount; ++i)
            ASSERT_TRUE(PutStream(storage, SmallStreams::Name(i), SmallStreams::Contents(i, seed)));
        CloseStorage(&storage);
    };
    const auto expectMany = [&](UKStorage* root, const char16_t* name, uint32_t seed) {
        UKStorage* storage = OpenSubStorage(root, name);
        ASSERT_NE(storage, nullptr);
        ExpectSmallStreams(storage, shuffled, seed, "in a sub-storage");
        CloseStorage(&storage);
    };
    putMany(root, u"Before", 2000);
    ASSERT_TRUE(CommitStorage(root));
    ExpectSmallStreams(root, shuffled, 0, "after the commit");
    expectMany(root, u"Before", 2000);

    // The save on closing copies the kept streams from the committed file,
    // beside another slab and more of new ones written ahead into the next.
    ASSERT_TRUE(PutStream(root, SmallStreams::Name(7), SmallStreams::Contents(7, 1000)));
    putMany(root, u"After", 3000);
    ASSERT_TRUE(CloseStorage(&root));
    ASSERT_EQ(GetFIOErrorCode(), 0);

    root = OpenStorage(U16(path).c_str(), &isStorage);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(GetStream(root, "A"), PatternBytes(300, 5));
    EXPECT_EQ(GetStream(root, SmallStreams::Name(7)), SmallStreams::Contents(7, 1000));
    expectMany(root, u"Before", 2000);
    expectMany(root, u"After", 3000);
    std::vector<int> others;
    for (int i : shuffled)
        if (i != 7)
            others.push_back(i);
    ExpectSmallStreams(root, others, 0, "reopened");
    CloseStorage(&root);
}

TEST(CompoundFileSave, AStreamReplacedBeforeTheSaveLeavesNoTraceInTheFile) {
    TempFolder folder;
    const std::string path = folder.File("doc.orz");
    const Bytes first = PatternBytes(3 << 20, 31); // large enough to be written ahead
    const Bytes second = PatternBytes(5000, 32);
    UKStorage* root = CreateStorage(U16(path).c_str());
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(PutStream(root, "Image", first));
    ASSERT_TRUE(PutStream(root, "Image", second));
    ASSERT_TRUE(CloseStorage(&root));

    EXPECT_EQ(DescribeWithOlefile(path), DescribeExpected("", 512, {{"Image", false, second, ""}}));
    const Bytes file = ReadWholeFile(path);
    for (size_t at : {size_t{0}, size_t{1} << 20, first.size() - 64})
        EXPECT_EQ(
            std::search(file.begin(), file.end(), first.begin() + at, first.begin() + at + 64),
            file.end())
            << "bytes of the replaced stream at " << at;
}

// Small streams are written ahead too, a slab (1 MiB) of them at a time;
// what is replaced or outgrows its block must not stay behind, whether it
// was written ahead or still in memory.
TEST(CompoundFileSave, SmallStreamsReplacedBeforeTheSaveLeaveNoTraceInTheFile) {
    TempFolder folder;
    const std::string path = folder.File("small.orz");
    constexpr int kCount = 700; // more than a slab
    // Replaced before its slab is written ahead, after it is, and while it
    // is still in memory at the save. Their first contents are longer than
    // any other stream and differ in length by more than a block size step,
    // so no other stream reuses their blocks.
    const int replaced[] = {2, 3, 690};
    const auto first = [&](int i) {
        const auto k =
            std::find(std::begin(replaced), std::end(replaced), i) - std::begin(replaced);
        return PatternBytes(3700 + 100 * static_cast<size_t>(k), 900 + i);
    };
    const auto isReplaced = [&](int i) {
        return std::find(std::begin(replaced), std::end(replaced), i) != std::end(replaced);
    };
    const int grown = 5;
    const int farGrown = 6;
    const size_t farOffset = size_t{3} << 19;
    UKStorage* root = CreateStorage(U16(path).c_str());
    ASSERT_NE(root, nullptr);
    for (int i = 0; i < kCount; ++i) {
        ASSERT_TRUE(PutStream(root, SmallStreams::Name(i),
                              isReplaced(i) ? first(i) : SmallStreams::Contents(i)));
        if (i == 10) {
            ASSERT_TRUE(PutStream(root, SmallStreams::Name(2), SmallStreams::Contents(2)));
        }
    }
    for (int i : {replaced[1], replaced[2]})
        ASSERT_TRUE(PutStream(root, SmallStreams::Name(i), SmallStreams::Contents(i)));
    // Appending moves a small stream out of its block into the regular
    // sectors; writing far past its end leaves its start in the block.
    UKStream* stream = OpenStream(root, U16(SmallStreams::Name(grown)).c_str());
    ASSERT_NE(stream, nullptr);
    const Bytes tail = PatternBytes(4000, 77);
    FIOLESeek(stream, 0, 2);
    ASSERT_EQ(FIOLEWrite(stream, tail.data(), static_cast<uint32_t>(tail.size())), tail.size());
    CloseStream(&stream);
    stream = OpenStream(root, U16(SmallStreams::Name(farGrown)).c_str());
    ASSERT_NE(stream, nullptr);
    FIOLESeek(stream, static_cast<uint32_t>(farOffset), 0);
    ASSERT_EQ(FIOLEWrite(stream, tail.data(), 10), 10u);
    CloseStream(&stream);
    ASSERT_TRUE(CloseStorage(&root));
    ASSERT_EQ(GetFIOErrorCode(), 0);

    std::vector<ExpectedEntry> expected;
    for (int i = 0; i < kCount; ++i) {
        Bytes contents = SmallStreams::Contents(i);
        if (i == grown)
            contents.insert(contents.end(), tail.begin(), tail.end());
        if (i == farGrown) {
            contents.resize(farOffset, 0);
            contents.insert(contents.end(), tail.begin(), tail.begin() + 10);
        }
        expected.push_back({SmallStreams::Name(i), false, contents, ""});
    }
    EXPECT_EQ(DescribeWithOlefile(path), DescribeExpected("", 512, expected));
    // libgsf too, in the slab written ahead, past the block freed there, and
    // after the slabs.
    for (int i : {0, 4, 699}) {
        int status = 0;
        const std::string output =
            RunCommand("gsf cat '" + path + "' '" + SmallStreams::Name(i) + "'", &status);
        EXPECT_EQ(status, 0) << i;
        EXPECT_TRUE(Bytes(output.begin(), output.end()) == SmallStreams::Contents(i)) << i;
    }
    const Bytes file = ReadWholeFile(path);
    for (int i : replaced) {
        const Bytes old = first(i);
        EXPECT_EQ(std::search(file.begin(), file.end(), old.begin(), old.begin() + 64), file.end())
            << "bytes of the replaced stream " << i;
    }
}

TEST(CompoundFileSave, AnExplicitCommitLeavesTheStorageUsable) {
    TempFolder folder;
    const std::string path = folder.File("doc.orz");
    MakeSample(path);
    bool isStorage = false;
    UKStorage* root = OpenStorage(U16(path).c_str(), &isStorage);
    ASSERT_NE(root, nullptr);
    UKStream* data = CreateStream(root, u"Data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(FIOLEWrite(data, "first", 5), 5u);
    EXPECT_TRUE(CommitStorage(root));

    // On disk now, while everything stays open and readable.
    {
        const std::string copy = folder.File("copy.cfb");
        WriteWholeFile(copy, ReadWholeFile(path));
        UKStorage* other = OpenStorage(U16(copy).c_str(), &isStorage);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(GetStream(other, "Data"), Bytes({'f', 'i', 'r', 's', 't'}));
        CloseStorage(&other);
    }
    EXPECT_EQ(FIOLEWrite(data, "+second", 7), 7u);
    CloseStream(&data);
    EXPECT_EQ(GetStream(root, "Image"), PatternBytes(20000, 2));
    UKStorage* sub = OpenSubStorage(root, u"Folder");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(GetStream(sub, "Inner"), PatternBytes(5000, 3));
    CloseStorage(&sub);
    CloseStorage(&root);

    root = OpenStorage(U16(path).c_str(), &isStorage);
    ASSERT_NE(root, nullptr);
    const std::string text = "first+second";
    EXPECT_EQ(GetStream(root, "Data"), Bytes(text.begin(), text.end()));
    CloseStorage(&root);
}

TEST(CompoundFileSave, AFailedSaveKeepsTheOldFileAndReportsItThroughTheErrorChannel) {
    TempFolder folder;
    const std::string path = folder.File("doc.orz");
    MakeSample(path);
    const Bytes before = ReadWholeFile(path);

    bool isStorage = false;
    UKStorage* root = OpenStorage(U16(path).c_str(), &isStorage);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(PutStream(root, "Image", PatternBytes(1 << 20, 9)));

    // A file-size limit makes the write fail the way a full disk does.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_FALSE(CommitStorage(root));
    EXPECT_EQ(GetFIOErrorKind(), FIO_ERROR_STORAGE);
    const int32_t commitError = GetFIOErrorCode();
    EXPECT_NE(commitError, 0);
    EXPECT_TRUE(CloseStorage(&root));                // a close cannot fail...
    EXPECT_EQ(GetFIOErrorKind(), FIO_ERROR_STORAGE); // ...but says so here
    EXPECT_EQ(GetFIOErrorCode(), commitError);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, savedHandler);

    EXPECT_EQ(ReadWholeFile(path), before);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"doc.orz"});
}

TEST(CompoundFileOpen, WhatIsNotACompoundFileIsNoError) {
    TempFolder folder;
    WriteWholeFile(folder.File("text.orl"), Bytes(2000, 'a'));
    Bytes shortFile;
    for (uint8_t byte : {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1})
        shortFile.push_back(byte);
    shortFile.resize(511, 0); // the signature, but less than a header
    WriteWholeFile(folder.File("short.cfb"), shortFile);
    WriteWholeFile(folder.File("empty.cfb"), {});

    for (const std::string name : {"text.orl", "short.cfb", "empty.cfb", "missing.cfb", ""}) {
        bool isStorage = true;
        EXPECT_EQ(OpenStorage(U16(folder.File(name)).c_str(), &isStorage), nullptr) << name;
        EXPECT_FALSE(isStorage) << name;
        EXPECT_EQ(GetFIOErrorKind(), FIO_ERROR_NONE) << name;
        EXPECT_EQ(ErrorText(), u"") << name;
    }
}

// Runs check as an ordinary user: in this process, or, when the tests run
// as root (whom permissions do not bind), in a child that gives up root.
// The check answers 0 when all went as expected, or the number of its
// first failed step.
void AsOrdinaryUser(const std::function<int()>& check) {
    if (geteuid() != 0) {
        EXPECT_EQ(check(), 0);
        return;
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(100);
        _exit(check());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed step (100: could not drop root)";
}

TEST(CompoundFileCreate, FailuresRecordAStorageError) {
    TempFolder folder;
    EXPECT_EQ(CreateStorage(U16(folder.File("no such folder/new.cfb")).c_str()), nullptr);
    EXPECT_EQ(GetFIOErrorKind(), FIO_ERROR_STORAGE);
    EXPECT_EQ(GetFIOErrorCode(), STG_E_PATHNOTFOUND);
    EXPECT_EQ(ErrorText(), u"Unknown error.");

    // A folder the user may read but not write, holding a compound file the
    // user may read but not write.
    ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
    const std::string locked = folder.File("read-only");
    ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
    MakeSample(locked + "/doc.orz");
    ASSERT_EQ(chmod((locked + "/doc.orz").c_str(), 0444), 0);
    ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
    AsOrdinaryUser([&] {
        if (CreateStorage(U16(locked + "/new.cfb").c_str()) != nullptr)
            return 1;
        if (GetFIOErrorCode() != STG_E_ACCESSDENIED ||
            ErrorText() != u"Insufficient permissions to open or create file.")
            return 2;
        bool isStorage = false;
        if (OpenStorage(U16(locked + "/doc.orz").c_str(), &isStorage) != nullptr)
            return 3;
        if (!isStorage || GetFIOErrorCode() != STG_E_ACCESSDENIED)
            return 4;
        return 0;
    });
    chmod(locked.c_str(), 0755);
}

TEST(CompoundFileCreate, CreatingReplacesTheOldFileOnlyWhenClosed) {
    TempFolder folder;
    const std::string path = folder.File("doc.orz");
    MakeSample(path);
    const Bytes before = ReadWholeFile(path);
    UKStorage* root = CreateStorage(U16(path).c_str());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(ReadWholeFile(path), before);
    CloseStorage(&root); // empty, but new: written
    EXPECT_EQ(DescribeWithOlefile(path), DescribeExpected("", 512, {}));
}

// A save that failed halfway is dropped: whatever was written through any
// handle, the file on disk stays as it was, and a file the save created
// where there was none goes again.
TEST(CompoundFileSave, ADiscardedSaveLeavesTheDiskAsItWas) {
    TempFolder folder;
    const std::string existing = folder.File("doc.orz");
    MakeSample(existing);
    const Bytes before = ReadWholeFile(existing);
    const std::string plain = folder.File("notes.txt");
    {
        std::FILE* file = std::fopen(plain.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("not a compound file", file);
        std::fclose(file);
    }
    const Bytes plainBefore = ReadWholeFile(plain);

    struct Case {
        const char* name;
        std::string path;
        bool create;       // CreateStorage rather than OpenStorage
        bool streamOpen;   // a stream handle outlives the discard
    };
    const Case cases[] = {
        {"opened, changed, discarded", existing, false, false},
        {"opened, discarded while a stream is open", existing, false, true},
        {"created over a compound file", existing, true, false},
        {"created over another file", plain, true, true},
        {"created where nothing was", folder.File("new.orz"), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool isStorage = false;
        UKStorage* root = c.create ? CreateStorage(U16(c.path).c_str())
                                   : OpenStorage(U16(c.path).c_str(), &isStorage);
        ASSERT_NE(root, nullptr);
        UKStream* stream = CreateStream(root, u"Data");
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(FIOLEWrite(stream, "half", 4), 4u);
        if (!c.streamOpen)
            CloseStream(&stream);
        EXPECT_TRUE(DiscardStorage(&root));
        EXPECT_EQ(root, nullptr);
        if (stream)
            CloseStream(&stream); // the last handle: still nothing saved
        if (c.path == existing)
            EXPECT_EQ(ReadWholeFile(existing), before);
        else if (c.path == plain)
            EXPECT_EQ(ReadWholeFile(plain), plainBefore);
        else
            EXPECT_EQ(access(c.path.c_str(), F_OK), -1);
        EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"doc.orz", "notes.txt"}));
    }
}

// The largest stream the 32-bit interface can describe without wrapping is
// 2 GiB - 1; a file holding it is past what 512-byte sectors allow, so it is
// written with 4096-byte sectors around the reserved range-lock sector. The
// stream is sparse in memory and on disk, so this stays cheap.
TEST(CompoundFileSave, AStreamOfTwoGigabytesRoundTrips) {
    TempFolder folder;
    const std::string path = folder.File("huge.cfb");
    const uint32_t size = 0x7FFFFFFF;
    // Marks at the start, around the range-lock offset and at the very end.
    const uint32_t marks[] = {0, 0x7FFFEFFF, 0x7FFFFF00 - 4096, 0x7FFFFF00, size - 3};
    UKStorage* root = CreateStorage(U16(path).c_str());
    ASSERT_NE(root, nullptr);
    UKStream* stream = CreateStream(root, u"Huge");
    ASSERT_NE(stream, nullptr);
    for (uint32_t mark : marks) {
        FIOLESeek(stream, mark, 0);
        EXPECT_EQ(FIOLEWrite(stream, &mark, 3), 3u);
    }
    EXPECT_EQ(FIOLEFileSize(stream), size);
    CloseStream(&stream);
    ASSERT_TRUE(PutStream(root, "Small", PatternBytes(100, 1)));
    ASSERT_TRUE(CloseStorage(&root));
    ASSERT_EQ(GetFIOErrorCode(), 0);

    uint8_t header[34] = {};
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fread(header, 1, sizeof header, file), sizeof header);
    std::fclose(file);
    EXPECT_EQ(header[26], 4);  // major version
    EXPECT_EQ(header[30], 12); // 4096-byte sectors
    int status = 0;
    const std::string listing = RunCommand("gsf list '" + path + "'", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(listing.find(std::to_string(size) + " Huge"), std::string::npos) << listing;

    bool isStorage = false;
    root = OpenStorage(U16(path).c_str(), &isStorage);
    ASSERT_NE(root, nullptr) << GetFIOErrorCode();
    stream = OpenStream(root, u"Huge");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(FIOLEFileSize(stream), size);
    for (uint32_t mark : marks) {
        FIOLESeek(stream, mark, 0);
        uint32_t value = 0;
        EXPECT_EQ(FIOLERead(stream, &value, 3), 3u);
        EXPECT_EQ(value, mark & 0xFFFFFF) << mark;
    }
    FIOLESeek(stream, 4096, 0);
    Bytes zeros(65536, 0xEE);
    EXPECT_EQ(FIOLERead(stream, zeros.data(), 65536), 65536u);
    EXPECT_EQ(zeros, Bytes(65536, 0));
    CloseStream(&stream);
    EXPECT_EQ(GetStream(root, "Small"), PatternBytes(100, 1));
    CloseStorage(&root);
}

} // namespace
