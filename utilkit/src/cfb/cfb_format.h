// On-disk structures of a compound file ([MS-CFB]): the header, the special
// sector numbers and the 128-byte directory entry, with their little-endian
// encoding. Everything here is a plain value; no I/O.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace utilkit::cfb {

constexpr std::array<uint8_t, 8> kSignature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Sector numbers above kMaxRegularSector are markers, never locations.
constexpr uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr uint32_t kDifatSector = 0xFFFFFFFC;
constexpr uint32_t kFatSector = 0xFFFFFFFD;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr uint32_t kNoStream = 0xFFFFFFFF;

constexpr size_t kHeaderSize = 512;
constexpr size_t kHeaderDifatEntries = 109;
constexpr size_t kDirectoryEntrySize = 128;
// 32 UTF-16 units including the terminator.
constexpr size_t kMaxNameLength = 31;

// What this library writes: version 3, 512-byte sectors, 64-byte mini
// sectors, streams below 4096 bytes in the mini stream.
constexpr uint16_t kMinorVersion = 0x003E;
constexpr uint16_t kVersion3SectorShift = 9;
constexpr uint16_t kVersion4SectorShift = 12;
constexpr uint16_t kMiniSectorShift = 6;
constexpr uint32_t kMiniStreamCutoff = 4096;

// A file with 512-byte sectors must stay below 2 GB; past that, the sector
// holding the byte range 0x7FFFFF00..0x7FFFFFFF is reserved for the range
// locks of other implementations and must not hold data.
constexpr uint64_t kRangeLockOffset = 0x7FFFFF00;

enum class EntryType : uint8_t { Unallocated = 0, Storage = 1, Stream = 2, Root = 5 };
enum class Color : uint8_t { Red = 0, Black = 1 };

using ClassId = std::array<uint8_t, 16>;

struct Header {
    uint16_t minorVersion = kMinorVersion;
    uint16_t majorVersion = 3;
    uint16_t byteOrder = 0xFFFE;
    uint16_t sectorShift = kVersion3SectorShift;
    uint16_t miniSectorShift = kMiniSectorShift;
    uint32_t directorySectorCount = 0;
    uint32_t fatSectorCount = 0;
    uint32_t firstDirectorySector = kEndOfChain;
    uint32_t transactionSignature = 0;
    uint32_t miniStreamCutoff = kMiniStreamCutoff;
    uint32_t firstMiniFatSector = kEndOfChain;
    uint32_t miniFatSectorCount = 0;
    uint32_t firstDifatSector = kEndOfChain;
    uint32_t difatSectorCount = 0;
    std::array<uint32_t, kHeaderDifatEntries> difat{};
};

bool HasSignature(const uint8_t* bytes, size_t size);
void EncodeHeader(const Header& header, uint8_t* out); // kHeaderSize bytes
Header DecodeHeader(const uint8_t* in);                // kHeaderSize bytes

// A name of at most 31 units, held inline: a file holds thousands of them,
// and none is longer.
class EntryName {
public:
    EntryName() = default;
    // Names longer than 31 units (never valid) are cut to 31.
    explicit EntryName(std::u16string_view name) { Assign(name); }
    EntryName& operator=(std::u16string_view name) {
        Assign(name);
        return *this;
    }

    size_t size() const { return length_; }
    bool empty() const { return length_ == 0; }
    char16_t operator[](size_t i) const { return units_[i]; }
    std::u16string_view View() const { return {units_.data(), length_}; }
    operator std::u16string_view() const { return View(); }

    void push_back(char16_t unit) {
        if (length_ < kMaxNameLength)
            units_[length_++] = unit;
    }

    friend bool operator==(const EntryName& a, const EntryName& b) { return a.View() == b.View(); }

private:
    void Assign(std::u16string_view name) {
        length_ = static_cast<uint8_t>(name.size() < kMaxNameLength ? name.size() : kMaxNameLength);
        for (size_t i = 0; i < length_; ++i)
            units_[i] = name[i];
    }

    uint8_t length_ = 0;
    std::array<char16_t, kMaxNameLength> units_{};
};

struct DirectoryEntry {
    EntryName name; // without terminator
    EntryType type = EntryType::Unallocated;
    Color color = Color::Black;
    uint32_t leftSibling = kNoStream;
    uint32_t rightSibling = kNoStream;
    uint32_t child = kNoStream;
    ClassId classId{};
    uint32_t stateBits = 0;
    uint64_t creationTime = 0;
    uint64_t modifiedTime = 0;
    uint32_t startSector = 0;
    uint64_t size = 0;
};

// The name is passed apart from the entry (whose own name is ignored), so a
// writer need not copy every name. out holds kDirectoryEntrySize bytes.
void EncodeDirectoryEntry(const DirectoryEntry& entry, std::u16string_view name, uint8_t* out);
// Names are read up to the first terminator, at most kMaxNameLength units,
// whatever the length field claims.
DirectoryEntry DecodeDirectoryEntry(const uint8_t* in);

inline uint16_t Load16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t Load32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t Load64(const uint8_t* p) {
    return Load32(p) | (static_cast<uint64_t>(Load32(p + 4)) << 32);
}
inline void Store16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Store32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void Store64(uint8_t* p, uint64_t v) {
    Store32(p, static_cast<uint32_t>(v));
    Store32(p + 4, static_cast<uint32_t>(v >> 32));
}

// Byte offset of a sector: the header occupies the first sector-sized slot.
inline uint64_t SectorOffset(uint32_t sector, unsigned sectorShift) {
    return (static_cast<uint64_t>(sector) + 1) << sectorShift;
}

} // namespace utilkit::cfb
