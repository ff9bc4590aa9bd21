// Compound files built by hand, byte by byte, independent of the library's
// writer: a version 4 file (4096-byte sectors, which the library reads but
// does not write) and a table of damaged files that must be refused cleanly.
#include "test_compound_file_support.h"

#include "utilkit/utilkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <unistd.h>

namespace {

using namespace cfbtest;

// kEnd closes a sector chain, kFree marks an unused FAT or mini FAT slot, and kFat marks a sector
// that holds the FAT itself. kNone has the same value and is used for the missing sibling and
// child links in directory entries.
constexpr uint32_t kEnd = 0xFFFFFFFE;
constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kFat = 0xFFFFFFFD;
constexpr uint32_t kNone = 0xFFFFFFFF;

// Little-endian, low byte first, like every multi-byte field in the format: Put16(b, 30, 9) stores
// 09 00. Nothing checks the bounds, so the buffer must already be large enough.
void Put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A small compound file laid out by hand:
//   sector 0           FAT
//   sectors 1..        directory: 0 root, 1 "Big", 2 "Small", 3 "Folder",
//                      4 "Inner" (in Folder)
//   next sector        mini FAT
//   next sectors       mini stream: Small's mini sectors, then Inner's
//   next sectors       Big's data
// Root's sibling tree is Small with Big on its left and Folder on its right,
// all black.
struct Fixture {
    // bytes is the whole file image. The other fields are sector numbers that BuildFixture fills
    // in, and damage functions use them to find the structures they change.
    Bytes bytes;
    unsigned shift = 9;
    uint32_t directory = 1;
    uint32_t miniFat = 0;
    uint32_t miniStream = 0;
    uint32_t big = 0; // Big's first sector

    // The header takes the first sector-sized block, so sector s starts one block later: at shift
    // 9, Sector(0) is 512 and Sector(3) is 2048. FatEntry assumes the only FAT sector is sector 0.
    // Entry counts 128-byte entries from the first directory sector, which works because the
    // directory sectors are consecutive.
    size_t Sector(uint32_t s) const { return (static_cast<size_t>(s) + 1) << shift; }
    size_t FatEntry(uint32_t s) const { return Sector(0) + 4 * s; }
    size_t Entry(uint32_t id) const { return Sector(directory) + 128 * id; }
};

// Big, at 10000 bytes, is over the 4096-byte cutoff written into the header, so it lives in
// regular sectors. Small and Inner are under the cutoff and live in the mini stream.
const Bytes kBig = PatternBytes(10000, 21);
const Bytes kSmall = PatternBytes(150, 22);
const Bytes kInner = PatternBytes(64, 23);

// At shift 9: the directory takes 2 sectors (1 and 2), the mini FAT is sector 3, the mini stream
// sector 4, and Big sectors 5 to 24, so the file is 26 blocks or 13312 bytes. At shift 12: the
// directory is sector 1, the mini FAT 2, the mini stream 3, Big 4 to 6, and the file is 32768
// bytes.
Fixture BuildFixture(unsigned shift) {
    Fixture f;
    f.shift = shift;
    const uint32_t sectorSize = 1u << shift;
    const auto sectorsFor = [&](size_t bytes) {
        return static_cast<uint32_t>((bytes + sectorSize - 1) / sectorSize);
    };
    // Small needs 150 / 64 rounded up, which is 3 mini sectors, and Inner needs 1.
    const uint32_t smallMini = 3, innerMini = 1; // 150 and 64 bytes in 64-byte mini sectors
    const uint32_t directorySectors = sectorsFor(5 * 128);
    f.miniFat = f.directory + directorySectors;
    f.miniStream = f.miniFat + 1;
    f.big = f.miniStream + sectorsFor((smallMini + innerMini) * 64);
    const uint32_t total = f.big + sectorsFor(kBig.size());
    // The image starts zero-filled, so name padding, unused directory slots and the high half of
    // each size field stay zero unless written.
    f.bytes.assign(f.Sector(total), 0);
    Bytes& b = f.bytes;

    // Header.
    const uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(std::begin(signature), std::end(signature), b.begin());
    // In order: minor version, major version (4 with 4096-byte sectors, 3 with 512), byte order
    // mark, sector shift, and mini sector shift 6, which gives 64-byte mini sectors.
    Put16(b, 24, 0x3E);
    Put16(b, 26, shift == 12 ? 4 : 3);
    Put16(b, 28, 0xFFFE);
    Put16(b, 30, static_cast<uint16_t>(shift));
    Put16(b, 32, 6);
    // Only version 4 headers give the number of directory sectors; version 3 headers must leave it
    // zero.
    Put32(b, 40, shift == 12 ? directorySectors : 0);
    Put32(b, 44, 1); // FAT sectors
    Put32(b, 48, f.directory);
    // This is the mini stream cutoff: streams shorter than 4096 bytes are stored in the mini
    // stream.
    Put32(b, 56, 4096);
    Put32(b, 60, f.miniFat);
    Put32(b, 64, 1);
    Put32(b, 68, kEnd); // no DIFAT sectors
    // There are no DIFAT sectors. Of the 109 header slots, the first names sector 0 as the only
    // FAT sector and the rest are left free.
    Put32(b, 72, 0);
    Put32(b, 76, 0); // the FAT is sector 0
    for (int i = 1; i < 109; ++i)
        Put32(b, 76 + 4 * i, kFree);

    // FAT: each structure a chain of consecutive sectors.
    for (uint32_t s = 0; s < sectorSize / 4; ++s)
        Put32(b, f.FatEntry(s), kFree);
    // Sector 0 is marked as a FAT sector so that no chain can claim it.
    Put32(b, f.FatEntry(0), kFat);
    // Links count consecutive sectors and ends the last with kEnd. For example, chain(5, 20) makes
    // entries 5 to 23 point to the next sector and entry 24 hold kEnd.
    const auto chain = [&](uint32_t first, uint32_t count) {
        for (uint32_t s = first; s < first + count; ++s)
            Put32(b, f.FatEntry(s), s + 1 < first + count ? s + 1 : kEnd);
    };
    chain(f.directory, directorySectors);
    chain(f.miniFat, 1);
    // The mini stream is an ordinary chain starting at the root entry's start sector. It is one
    // sector long at both shifts.
    chain(f.miniStream, f.big - f.miniStream);
    chain(f.big, total - f.big);

    // Mini FAT: Small in mini sectors 0..2, Inner in 3.
    for (uint32_t m = 0; m < sectorSize / 4; ++m)
        Put32(b, f.Sector(f.miniFat) + 4 * m, kFree);
    // Mini FAT entries are indexed by mini sector: 0 to 1 to 2 then end for Small, and 3 then end
    // for Inner.
    Put32(b, f.Sector(f.miniFat) + 0, 1);
    Put32(b, f.Sector(f.miniFat) + 4, 2);
    Put32(b, f.Sector(f.miniFat) + 8, kEnd);
    Put32(b, f.Sector(f.miniFat) + 12, kEnd);
    std::copy(kSmall.begin(), kSmall.end(), b.begin() + f.Sector(f.miniStream));
    // Inner's mini sector 3 starts 3 * 64 = 192 bytes into the mini stream.
    std::copy(kInner.begin(), kInner.end(), b.begin() + f.Sector(f.miniStream) + 3 * 64);
    std::copy(kBig.begin(), kBig.end(), b.begin() + f.Sector(f.big));

    // Directory.
    struct Entry {
        const char* name;
        uint8_t type;
        uint32_t left, right, child, start, size;
    };
    // The root's start and size describe the mini stream itself, 256 bytes. Small and Inner are
    // under the cutoff, so their start fields are mini sector numbers; Big's is a regular sector.
    // The root's child, 2, is the top of its sibling tree.
    const Entry entries[] = {
        {"Root Entry", 5, kNone, kNone, 2, f.miniStream, (smallMini + innerMini) * 64},
        {"Big", 2, kNone, kNone, kNone, f.big, static_cast<uint32_t>(kBig.size())},
        {"Small", 2, 1, 3, kNone, 0, static_cast<uint32_t>(kSmall.size())},
        {"Folder", 1, kNone, kNone, 4, 0, 0},
        {"Inner", 2, kNone, kNone, kNone, 3, static_cast<uint32_t>(kInner.size())},
    };
    // Covers every slot in the directory sectors: 8 at shift 9 (2 sectors of 4) and 32 at shift
    // 12. Unused slots keep type 0 but get kNone in all three links.
    for (uint32_t id = 0; id < directorySectors * sectorSize / 128; ++id) {
        const size_t at = f.Entry(id);
        Put32(b, at + 68, kNone);
        Put32(b, at + 72, kNone);
        Put32(b, at + 76, kNone);
        if (id >= 5)
            continue;
        const Entry& e = entries[id];
        size_t length = 0;
        // Names are stored as UTF-16LE by widening each ASCII character to 16 bits.
        for (; e.name[length]; ++length)
            Put16(b, at + 2 * length, static_cast<uint8_t>(e.name[length]));
        // The name length field counts bytes including the terminating null: "Root Entry" gives 22
        // and "Big" gives 8.
        Put16(b, at + 64, static_cast<uint16_t>(2 * (length + 1)));
        b[at + 66] = e.type;
        b[at + 67] = 1; // black
        Put32(b, at + 68, e.left);
        Put32(b, at + 72, e.right);
        Put32(b, at + 76, e.child);
        // Start sector and low half of the size. The high half at offset 124 stays zero, and the
        // version 4 damage case writes it.
        Put32(b, at + 116, e.start);
        Put32(b, at + 120, e.size);
    }
    return f;
}

// Paths relative to the root as the checker script should report them, with Folder as a storage
// without a class id.
std::vector<ExpectedEntry> FixtureContents() {
    return {{"Big", false, kBig, ""},
            {"Small", false, kSmall, ""},
            {"Folder", true, {}, ""},
            {"Folder/Inner", false, kInner, ""}};
}

TEST(CompoundFileFixture, VersionFourFilesReadBackAndAreRewrittenAsVersionThree) {
    TempFolder folder;
    const std::string path = folder.File("v4.cfb");
    // Shift 12 builds the version 4 layout with 4096-byte sectors.
    WriteWholeFile(path, BuildFixture(12).bytes);
    // The hand-made file is what olefile expects, so it is a fair input.
    ASSERT_EQ(DescribeWithOlefile(path), DescribeExpected("", 4096, FixtureContents()));

    bool isStorage = false;
    UKStorage* root = OpenStorage(U16(path).c_str(), &isStorage);
    ASSERT_NE(root, nullptr) << std::hex << GetFIOErrorCode();
    // Piece sizes of 999 and 10 make reads stop in the middle of sectors and mini sectors.
    EXPECT_EQ(GetStream(root, "Big", nullptr, 999), kBig);
    EXPECT_EQ(GetStream(root, "Small", nullptr, 10), kSmall);
    // Asked for in lowercase while the stored name is "Folder", so this lookup only succeeds if it
    // ignores case.
    UKStorage* sub = OpenSubStorage(root, u"folder");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(GetStream(sub, "Inner"), kInner);
    CloseStorage(&sub);
    const Bytes added = PatternBytes(5, 24);
    // Closing writes the storage back. The expected description afterwards has 512-byte sectors.
    EXPECT_TRUE(PutStream(root, "Added", added));
    EXPECT_TRUE(CloseStorage(&root));
    EXPECT_EQ(GetFIOErrorCode(), 0);

    std::vector<ExpectedEntry> expected = FixtureContents();
    expected.push_back({"Added", false, added, ""});
    EXPECT_EQ(DescribeWithOlefile(path), DescribeExpected("", 512, expected));
}

// Moves the mini stream into a new sector at the end of the file, where
// its streams take the first half, and cuts the file keep bytes into that
// sector.
void EndInsideTheMiniStream(Fixture& f, size_t keep) {
    // At shift 9 the file is 13312 bytes, or 26 blocks including the header, so added is 25: the
    // first sector past the old end, which the resize creates.
    const size_t sectorSize = size_t{1} << f.shift;
    const auto added = static_cast<uint32_t>(f.bytes.size() / sectorSize) - 1;
    f.bytes.resize(f.Sector(added) + sectorSize);
    std::copy_n(f.bytes.begin() + f.Sector(f.miniStream), sectorSize,
                f.bytes.begin() + f.Sector(added));
    // The old mini stream sector becomes free and the new one forms a chain of one sector.
    // FatEntry(25) still falls inside the single FAT sector.
    Put32(f.bytes, f.FatEntry(f.miniStream), kFree);
    Put32(f.bytes, f.FatEntry(added), kEnd);
    Put32(f.bytes, f.Entry(0) + 116, added);
    // The root claims the whole sector as the mini stream, though the streams use only its first
    // 256 bytes.
    Put32(f.bytes, f.Entry(0) + 120, static_cast<uint32_t>(sectorSize));
    // keep = 256 leaves every mini stream byte in place. keep = 202 cuts Inner, which occupies
    // bytes 192 to 255, after 10 bytes.
    f.bytes.resize(f.Sector(added) + keep);
}

// damage changes a freshly built fixture.
struct DamageCase {
    const char* name;
    unsigned shift;
    std::function<void(Fixture&)> damage;
    bool isStorage; // what OpenStorage says about the damaged file
    int32_t error;  // and the error it records (0: none)
};

TEST(CompoundFileFixture, DamagedFilesAreRefusedCleanly) {
    // The loop cases point Big's fourth sector back to its second, the directory's second sector
    // (2) back to its first (1), and mini FAT entry 1 back to 0. "Two streams share sectors"
    // starts Big at the mini stream's sector. "Stream of 4 GB, version 4" sets the high half of
    // the 64-bit size. A short header or wrong signature is not reported as a storage at all, and
    // records no error.
    const DamageCase cases[] = {
        {"undamaged", 9, [](Fixture&) {}, true, 0},
        {"undamaged, version 4", 12, [](Fixture&) {}, true, 0},
        {"header cut short", 9, [](Fixture& f) { f.bytes.resize(300); }, false, 0},
        {"wrong signature", 9, [](Fixture& f) { f.bytes[7] = 0; }, false, 0},
        {"sector shift 0", 9, [](Fixture& f) { Put16(f.bytes, 30, 0); }, true,
         STG_E_DOCFILECORRUPT},
        {"sector shift 30", 9, [](Fixture& f) { Put16(f.bytes, 30, 30); }, true,
         STG_E_DOCFILECORRUPT},
        {"mini sector as large as a sector", 9, [](Fixture& f) { Put16(f.bytes, 32, 9); }, true,
         STG_E_DOCFILECORRUPT},
        {"byte order", 9, [](Fixture& f) { Put16(f.bytes, 28, 0xFEFF); }, true,
         STG_E_DOCFILECORRUPT},
        {"more FAT sectors than the file has", 9,
         [](Fixture& f) { Put32(f.bytes, 44, 0x10000000); }, true, STG_E_DOCFILECORRUPT},
        {"FAT sector past the end", 9, [](Fixture& f) { Put32(f.bytes, 76, 5000); }, true,
         STG_E_DOCFILECORRUPT},
        {"FAT chain loops", 9, [](Fixture& f) { Put32(f.bytes, f.FatEntry(f.big + 3), f.big + 1); },
         true, STG_E_DOCFILECORRUPT},
        {"FAT chain points past the end", 9,
         [](Fixture& f) { Put32(f.bytes, f.FatEntry(f.big), 100000); }, true, STG_E_DOCFILECORRUPT},
        {"FAT chain ends early", 9, [](Fixture& f) { Put32(f.bytes, f.FatEntry(f.big + 5), kEnd); },
         true, STG_E_DOCFILECORRUPT},
        {"two streams share sectors", 9,
         [](Fixture& f) { Put32(f.bytes, f.Entry(1) + 116, f.miniStream); }, true,
         STG_E_DOCFILECORRUPT},
        {"directory chain loops", 9, [](Fixture& f) { Put32(f.bytes, f.FatEntry(2), 1); }, true,
         STG_E_DOCFILECORRUPT},
        {"mini FAT chain loops", 9, [](Fixture& f) { Put32(f.bytes, f.Sector(f.miniFat) + 4, 0); },
         true, STG_E_DOCFILECORRUPT},
        {"mini sector past the mini stream", 9,
         [](Fixture& f) { Put32(f.bytes, f.Entry(4) + 116, 1000); }, true, STG_E_DOCFILECORRUPT},
        {"stream of 4 GB", 9, [](Fixture& f) { Put32(f.bytes, f.Entry(1) + 120, 0xFFFFF000); },
         true, STG_E_DOCFILECORRUPT},
        {"stream of 4 GB, version 4", 12, [](Fixture& f) { Put32(f.bytes, f.Entry(1) + 124, 1); },
         true, STG_E_DOCFILECORRUPT},
        {"stream longer than the file", 9,
         [](Fixture& f) {
             // The size equals the whole file length, 13312 bytes at shift 9, so the stream cannot
             // fit in the sectors it has.
             Put32(f.bytes, f.Entry(1) + 120, static_cast<uint32_t>(f.bytes.size()));
         },
         true, STG_E_DOCFILECORRUPT},
        {"child id out of range", 9, [](Fixture& f) { Put32(f.bytes, f.Entry(0) + 76, 999); }, true,
         STG_E_DOCFILECORRUPT},
        {"sibling id out of range", 9, [](Fixture& f) { Put32(f.bytes, f.Entry(3) + 72, 70000); },
         true, STG_E_DOCFILECORRUPT},
        {"directory cycle", 9, [](Fixture& f) { Put32(f.bytes, f.Entry(4) + 68, 3); }, true,
         STG_E_DOCFILECORRUPT},
        {"storage holds itself", 9, [](Fixture& f) { Put32(f.bytes, f.Entry(3) + 76, 3); }, true,
         STG_E_DOCFILECORRUPT},
        {"root entry missing", 9, [](Fixture& f) { f.bytes[f.Entry(0) + 66] = 1; }, true,
         STG_E_DOCFILECORRUPT},
        {"unused entry in the tree", 9, [](Fixture& f) { f.bytes[f.Entry(1) + 66] = 0; }, true,
         STG_E_DOCFILECORRUPT},
        {"two siblings of one name", 9,
         [](Fixture& f) {
             // Renames Big to "SmALL", which equals its sibling "Small" when case is ignored. The
             // old name had 3 units, so the zero after the fifth remains as the terminator, and
             // the length is 2 * (5 + 1) = 12.
             Put16(f.bytes, f.Entry(1), 'S');
             Put16(f.bytes, f.Entry(1) + 2, 'm');
             Put16(f.bytes, f.Entry(1) + 4, 'A');
             Put16(f.bytes, f.Entry(1) + 6, 'l');
             Put16(f.bytes, f.Entry(1) + 8, 'L');
             Put16(f.bytes, f.Entry(1) + 64, 12);
         },
         true, STG_E_DOCFILECORRUPT},
        {"file ends inside the mini stream, after its streams", 9,
         [](Fixture& f) { EndInsideTheMiniStream(f, 4 * 64); }, true, 0},
        {"file ends inside a stream in the mini stream", 9,
         [](Fixture& f) { EndInsideTheMiniStream(f, 3 * 64 + 10); }, true, STG_E_DOCFILECORRUPT},
        {"file cut inside the big stream", 9,
         [](Fixture& f) { f.bytes.resize(f.Sector(f.big) + 700); }, true, STG_E_DOCFILECORRUPT},
    };
    TempFolder folder;
    const std::string path = folder.File("damaged.cfb");
    // Each case rebuilds the fixture and overwrites the same file.
    for (const DamageCase& c : cases) {
        Fixture fixture = BuildFixture(c.shift);
        c.damage(fixture);
        WriteWholeFile(path, fixture.bytes);
        // Starts at the opposite of the expected value, so a pass shows OpenStorage actually set
        // the flag.
        bool isStorage = !c.isStorage;
        UKStorage* root = OpenStorage(U16(path).c_str(), &isStorage);
        EXPECT_EQ(isStorage, c.isStorage) << c.name;
        EXPECT_EQ(GetFIOErrorCode(), c.error) << c.name;
        // A file refused as corrupt must report a storage-kind error, with the generic text for
        // its code.
        if (c.error != 0) {
            EXPECT_EQ(GetFIOErrorKind(), FIO_ERROR_STORAGE) << c.name;
            char16_t text[64];
            GetFIOErrorString(text, 64);
            EXPECT_EQ(std::u16string(text), u"Unknown error.") << c.name;
        }
        // Only cases that open without error read streams back; every other case must yield a null
        // root.
        if (c.error == 0 && c.isStorage) {
            ASSERT_NE(root, nullptr) << c.name;
            EXPECT_EQ(GetStream(root, "Big"), kBig) << c.name;
            EXPECT_EQ(GetStream(root, "Small"), kSmall) << c.name;
        } else {
            EXPECT_EQ(root, nullptr) << c.name;
        }
        CloseStorage(&root);
        // A refused file is left exactly as it was.
        EXPECT_EQ(ReadWholeFile(path), fixture.bytes) << c.name;
    }
}

// Cut short by another program while open, the file reads short where it
// ends, never as zeros.
TEST(CompoundFileFixture, AFileCutShortWhileOpenReadsShort) {
    TempFolder folder;
    const std::string path = folder.File("cut.cfb");
    const Fixture fixture = BuildFixture(9);
    WriteWholeFile(path, fixture.bytes);
    bool isStorage = false;
    UKStorage* root = OpenStorage(U16(path).c_str(), &isStorage);
    ASSERT_NE(root, nullptr);
    // Cuts the file 100 bytes into the mini stream sector, at byte 2660 at shift 9. Small starts
    // at mini sector 0, so its first 100 bytes survive, while Big's sectors lie wholly past the
    // new end.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(fixture.Sector(fixture.miniStream) + 100)),
              0);
    UKStream* small = OpenStream(root, u"Small");
    ASSERT_NE(small, nullptr);
    Bytes got(kSmall.size());
    // Asks for all 150 bytes and gets only the 100 still in the file.
    EXPECT_EQ(FIOLERead(small, got.data(), static_cast<uint32_t>(got.size())), 100u);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 100, kSmall.begin()));
    CloseStream(&small);
    // Big yields no bytes.
    EXPECT_EQ(GetStream(root, "Big"), Bytes());
    CloseStorage(&root);
}

} // namespace
