/*
 * Plans where each part of a written compound file goes: stream sectors, the mini stream,
 * directory, mini FAT, FAT and DIFAT. It works from their sizes and from pieces already pinned in
 * the staging area. PlanLayout tries 512-byte sectors, which may not need the range-lock sector,
 * and falls back to 4096-byte sectors. PlanWithShift counts the sectors still to place and grows
 * the FAT and DIFAT to a fixed point. It then hands out sectors in order through SectorAllocator
 * and merges adjacent runs into extents.
 */
#include "cfb/compound_layout.h"

#include "cfb/cfb_format.h"

#include <algorithm>

namespace utilkit::cfb {

namespace {

uint64_t DivideRoundingUp(uint64_t value, uint64_t divisor) {
    // 1000 bytes in 512-byte sectors gives 2; a value of 0 gives 0.
    return (value + divisor - 1) / divisor;
}

// Hands out sectors in increasing order, stepping over the range-lock sector.
class SectorAllocator {
public:
    SectorAllocator(std::optional<uint32_t> reserved, uint64_t first)
        : reserved_(reserved), next_(first) {}

    // Splits a request around the reserved sector. With reserved 10, next_ 8 and count 5, it
    // returns {8, 2} and {11, 3}.
    std::vector<SectorExtent> Take(uint64_t count) {
        std::vector<SectorExtent> extents;
        while (count > 0) {
            if (reserved_ && next_ == *reserved_)
                ++next_;
            uint64_t run = count;
            // Once next_ has passed the reserved sector, this is false and the rest is taken in
            // one run.
            if (reserved_ && next_ < *reserved_)
                run = std::min<uint64_t>(run, *reserved_ - next_);
            extents.push_back({static_cast<uint32_t>(next_), static_cast<uint32_t>(run)});
            next_ += run;
            count -= run;
        }
        return extents;
    }

private:
    std::optional<uint32_t> reserved_;
    uint64_t next_;
};

void AppendExtents(std::vector<SectorExtent>& extents, const std::vector<SectorExtent>& more) {
    for (const SectorExtent& extent : more) {
        if (extent.count == 0)
            continue;
        // A run that starts where the previous one ends is merged, so {4, 2} followed by {6, 3}
        // becomes {4, 5}.
        if (!extents.empty() && extents.back().first + extents.back().count == extent.first)
            extents.back().count += extent.count;
        else
            extents.push_back(extent);
    }
}

std::optional<Layout> PlanWithShift(const LayoutRequest& request, unsigned shift,
                                    bool allowRangeLock) {
    const uint64_t sectorSize = uint64_t{1} << shift;
    // One FAT sector holds sectorSize / 4 entries: 128 for 512-byte sectors.
    const uint64_t perFatSector = sectorSize / 4;
    // Sectors [0, reserved) are the staging area.
    const uint64_t reserved = request.pinnedEnd > sectorSize
                                  ? DivideRoundingUp(request.pinnedEnd - sectorSize, sectorSize)
                                  : 0;
    // reserved counts staged sectors past the header slot. A pinnedEnd of 2012 with 512-byte
    // sectors gives ceil(1500 / 512) = 3, so new sectors start at 3.
    std::vector<StreamPiece> miniStreamPieces = request.miniStreamPieces;
    // Mini sectors without explicit pieces become a single unpinned piece of miniSectorCount * 64
    // bytes.
    if (miniStreamPieces.empty() && request.miniSectorCount > 0)
        miniStreamPieces.push_back({request.miniSectorCount << kMiniSectorShift, std::nullopt});
    // Pinned pieces already lie inside the reserved sectors and are not counted again.
    const auto unpinnedSectors = [&](const std::vector<StreamPiece>& pieces) {
        uint64_t sectors = 0;
        for (const StreamPiece& piece : pieces)
            if (!piece.pinnedOffset)
                sectors += DivideRoundingUp(piece.length, sectorSize);
        return sectors;
    };
    uint64_t base = 0;
    for (const auto& pieces : request.regularStreams)
        base += unpinnedSectors(pieces);
    const uint64_t miniStreamSectors = unpinnedSectors(miniStreamPieces);
    const uint64_t directorySectors =
        DivideRoundingUp(request.directoryEntryCount * kDirectoryEntrySize, sectorSize);
    const uint64_t miniFatSectors = DivideRoundingUp(request.miniSectorCount * 4, sectorSize);
    base += miniStreamSectors + directorySectors + miniFatSectors;

    // The FAT must also cover its own sectors and the DIFAT's: iterate to the
    // fixed point (it grows monotonically and settles within a few rounds).
    const uint64_t rangeLock = (kRangeLockOffset >> shift) - 1;
    // rangeLock is the sector, counted after the header slot, that holds offset kRangeLockOffset.
    uint64_t fatSectors = 0, difatSectors = 0, total = 0;
    bool needsLock = false;
    for (;;) {
        const uint64_t used = reserved + base + fatSectors + difatSectors;
        // Staging already reaches past the lock sector, so reserved counts it and no extra sector
        // is added.
        if (rangeLock < reserved) {
            // Staged blocks step over the range-lock sector themselves.
            needsLock = true;
            total = used;
        } else {
            needsLock = used > rangeLock;
            total = used + (needsLock ? 1 : 0);
        }
        const uint64_t fat = DivideRoundingUp(total, perFatSector);
        // The header holds 109 DIFAT entries, and each DIFAT sector holds one entry fewer than a
        // FAT sector, the last slot linking onward. With 237 FAT sectors of 128 entries: ceil(128
        // / 127) = 2.
        const uint64_t difat = fat > kHeaderDifatEntries
                                   ? DivideRoundingUp(fat - kHeaderDifatEntries, perFatSector - 1)
                                   : 0;
        if (fat == fatSectors && difat == difatSectors)
            break;
        fatSectors = fat;
        difatSectors = difat;
    }
    // With 512-byte sectors, needing the lock sector fails the plan, so PlanLayout retries with
    // 4096-byte sectors.
    if ((needsLock && !allowRangeLock) || total > kMaxRegularSector)
        return std::nullopt;

    Layout layout;
    layout.sectorShift = shift;
    layout.majorVersion = shift == kVersion3SectorShift ? 3 : 4;
    if (needsLock)
        layout.rangeLockSector = static_cast<uint32_t>(rangeLock);
    layout.sectorCount = total;
    SectorAllocator allocator(layout.rangeLockSector, reserved);
    const auto place = [&](const std::vector<StreamPiece>& pieces) {
        std::vector<SectorExtent> extents;
        for (const StreamPiece& piece : pieces) {
            const uint64_t count = DivideRoundingUp(piece.length, sectorSize);
            // A pinned offset maps back to its sector by dropping the header slot: offset 1536 at
            // shift 9 is sector 2.
            if (piece.pinnedOffset)
                AppendExtents(extents, {{static_cast<uint32_t>((*piece.pinnedOffset >> shift) - 1),
                                         static_cast<uint32_t>(count)}});
            else
                AppendExtents(extents, allocator.Take(count));
        }
        return extents;
    };
    for (const auto& pieces : request.regularStreams)
        layout.regularStreams.push_back(place(pieces));
    layout.miniStream = place(miniStreamPieces);
    // Metadata comes after all streams, in this order; any of it may split around the lock sector.
    layout.directory = allocator.Take(directorySectors);
    layout.miniFat = allocator.Take(miniFatSectors);
    layout.fat = allocator.Take(fatSectors);
    layout.difat = allocator.Take(difatSectors);
    return layout;
}

} // namespace

std::optional<Layout> PlanLayout(const LayoutRequest& request) {
    if (auto layout = PlanWithShift(request, kVersion3SectorShift, false))
        return layout;
    // Null when even 4096-byte sectors would need more than kMaxRegularSector sectors.
    return PlanWithShift(request, kVersion4SectorShift, true);
}

uint64_t ExtentSectorCount(const std::vector<SectorExtent>& extents) {
    uint64_t count = 0;
    for (const SectorExtent& extent : extents)
        count += extent.count;
    return count;
}

} // namespace utilkit::cfb
