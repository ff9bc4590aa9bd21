// Where each part of a compound file goes. Pieces already staged in the
// file keep their place; after them, the writer lays out everything else in
// one sequential pass: every other stream's sectors in one run, then the mini
// stream, the directory, the mini FAT, the FAT and the DIFAT. Chains are
// therefore contiguous or made of 1 MiB runs (stepping only over the
// reserved range-lock sector of files past 2 GB), which keeps both the write
// and later reads to a few large calls.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace utilkit::cfb {

struct SectorExtent {
    uint32_t first;
    uint32_t count;
};

// A run of a stream's bytes: placed anywhere, or pinned at a byte offset
// where it already is (a staged block). Every piece but a stream's last is
// a whole number of sectors long.
struct StreamPiece {
    uint64_t length;
    std::optional<uint64_t> pinnedOffset;
};

struct LayoutRequest {
    std::vector<std::vector<StreamPiece>> regularStreams; // streams kept out of the mini stream
    // The file's bytes below this offset are the staging area: only pinned
    // pieces lie there, the rest of it is free.
    uint64_t pinnedEnd = 0;
    uint64_t miniSectorCount = 0; // the mini stream's length in mini sectors
    // Where the mini stream lies, when it starts with pinned pieces: those,
    // then one piece placed anywhere. Empty: all of it placed anywhere.
    std::vector<StreamPiece> miniStreamPieces;
    uint64_t directoryEntryCount = 0;
};

struct Layout {
    unsigned sectorShift = 9;
    uint16_t majorVersion = 3;
    std::vector<std::vector<SectorExtent>> regularStreams; // in request order
    std::vector<SectorExtent> miniStream;
    std::vector<SectorExtent> directory;
    std::vector<SectorExtent> miniFat;
    std::vector<SectorExtent> fat;
    std::vector<SectorExtent> difat;
    std::optional<uint32_t> rangeLockSector;
    uint64_t sectorCount = 0; // all sectors after the header, the range-lock one included

    uint64_t FileSize() const { return (sectorCount + 1) << sectorShift; }
};

// Version 3 when the file stays below the 2 GB that 512-byte sectors allow,
// version 4 otherwise; nullopt when even version 4 cannot address it.
std::optional<Layout> PlanLayout(const LayoutRequest& request);

// Number of sectors in a list of extents.
uint64_t ExtentSectorCount(const std::vector<SectorExtent>& extents);

} // namespace utilkit::cfb
