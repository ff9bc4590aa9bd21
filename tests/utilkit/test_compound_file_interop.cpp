// Compound files checked against independent implementations: files we
// write must read back in python3-olefile (strict mode, plus a red-black
// check of every sibling tree) and in libgsf's gsf tool; files libgsf writes
// must read back here byte for byte and survive our changes.
#include "test_compound_file_support.h"

#include "utilkit/utilkit.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace cfbtest;

// {C148E4AB-820D-4583-A84A-C3EF91D9C118}
constexpr UKGuid kDocumentClass = {
    0xC148E4AB, 0x820D, 0x4583, {0xA8, 0x4A, 0xC3, 0xEF, 0x91, 0xD9, 0xC1, 0x18}};
// Written to every storage whose entry has a non-empty class id.
constexpr UKGuid kFolderClass = {
    0x01020304, 0x0506, 0x0708, {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}};

// Writes the entries through the C API; storages before what they hold.
void WriteEntries(UKStorage* root, const std::vector<ExpectedEntry>& entries) {
    // Entries are handled in list order, and each level of a path is opened with OpenSubStorage,
    // so a storage must come before anything it holds.
    for (const ExpectedEntry& entry : entries) {
        // Walk down to the parent storage, opening each level.
        std::vector<UKStorage*> chain{root};
        std::string rest = entry.path;
        // For "Objects/Deeper/Leaf" this opens Objects, then Deeper, and leaves rest as "Leaf".
        for (size_t slash; (slash = rest.find('/')) != std::string::npos;
             rest = rest.substr(slash + 1)) {
            UKStorage* next = OpenSubStorage(chain.back(), U16(rest.substr(0, slash)).c_str());
            ASSERT_NE(next, nullptr) << entry.path;
            chain.push_back(next);
        }
        if (entry.isStorage) {
            UKStorage* created = CreateSubStorage(chain.back(), U16(rest).c_str());
            ASSERT_NE(created, nullptr) << entry.path;
            // Any non-empty class id text writes kFolderClass, the only class whose text
            // DocumentLikeContents uses.
            if (!entry.classId.empty()) {
                EXPECT_TRUE(WriteClassStorage(created, &kFolderClass));
            }
            CloseStorage(&created);
        } else {
            EXPECT_TRUE(PutStream(chain.back(), rest, entry.data)) << entry.path;
        }
        // Closes the opened levels deepest first. chain[0] is the caller's root and stays open.
        for (size_t i = chain.size() - 1; i > 0; --i)
            CloseStorage(&chain[i]);
    }
}

// At 512-byte sectors the 10 MB stream takes 20480 sectors, which need 160 FAT sectors of 128
// entries, more than the header's 109 slots. The 4095- and 4096-byte streams sit either side of
// the mini stream cutoff. The last name has 31 characters, which with its terminator fills the
// 64-byte name field.
std::vector<ExpectedEntry> DocumentLikeContents() {
    std::vector<ExpectedEntry> entries = {
        {"OrvalisData", false, PatternBytes(300, 1), ""},       // mini stream
        {"OrvalisImage", false, PatternBytes(10 << 20, 2), ""}, // > 109 FAT sectors
        {"Below cutoff", false, PatternBytes(4095, 3), ""},
        {"At cutoff", false, PatternBytes(4096, 4), ""},
        {"Empty", false, {}, ""},
        {"\x05SummaryInformation", false, PatternBytes(180, 5), ""},
        {"Gr\xC3\xB6\xC3\x9F"
         "e \xC2\xB5m",
         false, PatternBytes(70, 6), ""}, // "Größe µm"
        {"Objects", true, {}, ClassIdText(kFolderClass)},
        {"Objects/Points", false, PatternBytes(5000, 7), ""},
        {"Objects/Deeper", true, {}, ClassIdText(kFolderClass)},
        {"Objects/Deeper/Leaf", false, PatternBytes(10, 8), ""},
        {"Objects/Deeper/0123456789012345678901234567890", false, PatternBytes(64, 9), ""},
    };
    // Sibling trees of every size up to 33 (perfect, one short, one over).
    for (int count = 1; count <= 33; ++count) {
        // Names run s0, s919, s838 and so on. Since 7919 shares no factor with 1000 they are
        // distinct, and they are not inserted in sorted order.
        const std::string folder = "Count" + std::to_string(count);
        entries.push_back({folder, true, {}, ""});
        for (int i = 0; i < count; ++i)
            entries.push_back({folder + "/s" + std::to_string(i * 7919 % 1000), false,
                               PatternBytes(static_cast<size_t>(i), static_cast<uint32_t>(i)), ""});
    }
    return entries;
}

TEST(CompoundFileInterop, OlefileAndGsfReadWhatWeWrite) {
    TempFolder folder;
    const std::string path = folder.File("document.orz");
    const std::vector<ExpectedEntry> entries = DocumentLikeContents();

    UKStorage* root = CreateStorage(U16(path).c_str());
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(WriteClassStorage(root, &kDocumentClass));
    WriteEntries(root, entries);
    EXPECT_TRUE(CloseStorage(&root));
    EXPECT_EQ(GetFIOErrorCode(), 0);

    // The expected side is sorted by path, with the root's class and 512-byte sectors.
    EXPECT_EQ(DescribeWithOlefile(path),
              DescribeExpected(ClassIdText(kDocumentClass), 512, entries));

    // And back through the library itself, the stream with a DIFAT included.
    bool isStorage = false;
    root = OpenStorage(U16(path).c_str(), &isStorage);
    ASSERT_NE(root, nullptr);
    // Storages are skipped because they have no data. A piece of 100000 bytes reads most streams
    // in a single call.
    for (const ExpectedEntry& entry : entries) {
        if (entry.isStorage)
            continue;
        std::vector<UKStorage*> chain{root};
        std::string rest = entry.path;
        for (size_t slash; (slash = rest.find('/')) != std::string::npos;
             rest = rest.substr(slash + 1))
            chain.push_back(OpenSubStorage(chain.back(), U16(rest.substr(0, slash)).c_str()));
        ASSERT_NE(chain.back(), nullptr) << entry.path;
        EXPECT_TRUE(GetStream(chain.back(), rest, nullptr, 100000) == entry.data) << entry.path;
        for (size_t i = chain.size() - 1; i > 0; --i)
            CloseStorage(&chain[i]);
    }
    CloseStorage(&root);

    // libgsf, a second reader: a stream in the mini stream, a nested one and
    // the large one.
    for (const char* name : {"OrvalisData", "Objects/Deeper/Leaf", "OrvalisImage"}) {
        int status = 0;
        const std::string output = RunCommand("gsf cat '" + path + "' '" + name + "'", &status);
        EXPECT_EQ(status, 0) << name;
        // Every name in the list is a path in entries, so find_if never reaches the end.
        const auto expected = std::find_if(entries.begin(), entries.end(),
                                           [&](const ExpectedEntry& e) { return e.path == name; });
        EXPECT_TRUE(Bytes(output.begin(), output.end()) == expected->data) << name;
    }
}

TEST(CompoundFileInterop, FilesFromGsfReadBackAndKeepEveryStreamWhenOneIsAdded) {
    TempFolder folder;
    // The tree gsf stores: files become streams, folders storages.
    const std::string source = folder.File("source");
    std::vector<ExpectedEntry> entries = {
        {"tiny", false, PatternBytes(1, 11), ""},
        {"mini", false, PatternBytes(3000, 12), ""},
        {"regular", false, PatternBytes(70000, 13), ""},
        {"large", false, PatternBytes(3 << 20, 14), ""},
        {"folder", true, {}, ""},
        {"folder/nested", false, PatternBytes(5000, 15), ""},
        {"folder/inner", true, {}, ""},
        {"folder/inner/deep", false, PatternBytes(100, 16), ""},
    };
    std::filesystem::create_directories(source);
    // Folders come before their files in the list, so each file's directory exists when it is
    // written.
    for (const ExpectedEntry& entry : entries) {
        const std::string target = source + "/" + entry.path;
        if (entry.isStorage)
            std::filesystem::create_directories(target);
        else
            WriteWholeFile(target, entry.data);
    }
    const std::string path = folder.File("from-gsf.ole");
    int status = 0;
    // Only the top-level names are passed; folder's subtree is expected to arrive as nested
    // storages.
    const std::string log = RunCommand("cd '" + source + "' && gsf createole '" + path +
                                           "' tiny mini regular large folder 2>&1",
                                       &status);
    ASSERT_EQ(status, 0) << log;

    bool isStorage = false;
    UKStorage* root = OpenStorage(U16(path).c_str(), &isStorage);
    ASSERT_NE(root, nullptr) << GetFIOErrorCode();
    EXPECT_TRUE(isStorage);
    EXPECT_EQ(GetStream(root, "tiny"), entries[0].data);
    // Streams are read with different piece sizes: whole, 7, 4000, and the default.
    EXPECT_EQ(GetStream(root, "mini", nullptr, 7), entries[1].data); // odd piece size
    EXPECT_EQ(GetStream(root, "regular", nullptr, 4000), entries[2].data);
    EXPECT_EQ(GetStream(root, "large"), entries[3].data);
    UKStorage* sub = OpenSubStorage(root, u"folder");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(GetStream(sub, "nested"), entries[5].data);
    UKStorage* inner = OpenSubStorage(sub, u"inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(GetStream(inner, "deep"), entries[7].data);
    CloseStorage(&inner);
    CloseStorage(&sub);

    // After a stream is added and the file is written back, olefile must still see every original
    // entry plus Added, with no root class and 512-byte sectors.
    const ExpectedEntry added{"Added", false, PatternBytes(777, 17), ""};
    EXPECT_TRUE(PutStream(root, added.path, added.data));
    EXPECT_TRUE(CloseStorage(&root));
    EXPECT_EQ(GetFIOErrorCode(), 0);

    entries.push_back(added);
    EXPECT_EQ(DescribeWithOlefile(path), DescribeExpected("", 512, entries));
}

} // namespace
