#include "cfb/compound_layout.h"

#include "cfb/cfb_format.h"

#include <algorithm>

namespace utilkit::cfb {

namespace {

uint64_t DivideRoundingUp(uint64_t value, uint64_t divisor) {
    return (value + divisor - 1) / divisor;
}

// Hands out sectors in increasing order, stepping over the range-lock sector.
class SectorAllocator {
public:
    explicit SectorAllocator(std::optional<uint32_t> reserved) : reserved_(reserved) {}

    std::vector<SectorExtent> Take(uint64_t count) {
        std::vector<SectorExtent> extents;
        while (count > 0) {
            if (reserved_ && next_ == *reserved_)
                ++next_;
            uint64_t run = count;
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
    uint64_t next_ = 0;
};

std::optional<Layout> PlanWithShift(const LayoutRequest& request, unsigned shift,
                                    bool allowRangeLock) {
    const uint64_t sectorSize = uint64_t{1} << shift;
    const uint64_t perFatSector = sectorSize / 4;
    uint64_t base = 0;
    for (uint64_t size : request.regularStreamSizes)
        base += DivideRoundingUp(size, sectorSize);
    const uint64_t miniStreamSectors =
        DivideRoundingUp(request.miniSectorCount << kMiniSectorShift, sectorSize);
    const uint64_t directorySectors =
        DivideRoundingUp(request.directoryEntryCount * kDirectoryEntrySize, sectorSize);
    const uint64_t miniFatSectors = DivideRoundingUp(request.miniSectorCount * 4, sectorSize);
    base += miniStreamSectors + directorySectors + miniFatSectors;

    // The FAT must also cover its own sectors and the DIFAT's: iterate to the
    // fixed point (it grows monotonically and settles within a few rounds).
    const uint64_t rangeLock = (kRangeLockOffset >> shift) - 1;
    uint64_t fatSectors = 0, difatSectors = 0, total = 0;
    bool needsLock = false;
    for (;;) {
        const uint64_t used = base + fatSectors + difatSectors;
        needsLock = used > rangeLock;
        total = used + (needsLock ? 1 : 0);
        const uint64_t fat = DivideRoundingUp(total, perFatSector);
        const uint64_t difat = fat > kHeaderDifatEntries
                                   ? DivideRoundingUp(fat - kHeaderDifatEntries, perFatSector - 1)
                                   : 0;
        if (fat == fatSectors && difat == difatSectors)
            break;
        fatSectors = fat;
        difatSectors = difat;
    }
    if ((needsLock && !allowRangeLock) || total > kMaxRegularSector)
        return std::nullopt;

    Layout layout;
    layout.sectorShift = shift;
    layout.majorVersion = shift == kVersion3SectorShift ? 3 : 4;
    if (needsLock)
        layout.rangeLockSector = static_cast<uint32_t>(rangeLock);
    layout.sectorCount = total;
    SectorAllocator allocator(layout.rangeLockSector);
    for (uint64_t size : request.regularStreamSizes)
        layout.regularStreams.push_back(allocator.Take(DivideRoundingUp(size, sectorSize)));
    layout.miniStream = allocator.Take(miniStreamSectors);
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
    return PlanWithShift(request, kVersion4SectorShift, true);
}

uint64_t ExtentSectorCount(const std::vector<SectorExtent>& extents) {
    uint64_t count = 0;
    for (const SectorExtent& extent : extents)
        count += extent.count;
    return count;
}

} // namespace utilkit::cfb
