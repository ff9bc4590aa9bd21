// Where each part of a compound file goes. The writer lays a file out in one
// sequential pass: every stream's sectors in one run, then the mini stream,
// the directory, the mini FAT, the FAT and the DIFAT. Chains are therefore
// contiguous (except across the reserved range-lock sector of files past
// 2 GB), which keeps both the write and later reads to a few large calls.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace utilkit::cfb {

struct SectorExtent {
    uint32_t first;
    uint32_t count;
};

struct LayoutRequest {
    std::vector<uint64_t> regularStreamSizes; // streams kept out of the mini stream
    uint64_t miniSectorCount = 0;             // the mini stream's length in mini sectors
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
