#include "cfb/compound_reader.h"

#include "cfb/posix_io.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace utilkit::cfb {

namespace {

struct Extent {
    uint32_t first;
    uint32_t count;
};

// Raised inside the parser; turned into a ParseStatus at its boundary.
struct ParseFailure {
    ParseStatus status;
};

[[noreturn]] void Corrupt() {
    throw ParseFailure{ParseStatus::Corrupt};
}

void AppendExtent(std::vector<Extent>& extents, uint32_t first, uint32_t count) {
    if (!extents.empty() && extents.back().first + extents.back().count == first)
        extents.back().count += count;
    else
        extents.push_back({first, count});
}

// One bit per sector: whether a chain has claimed it already. Chains are
// claimed a run of neighbouring sectors at a time, a word of bits at once.
class ClaimedSectors {
public:
    void Reset(uint64_t count) {
        count_ = count;
        words_.assign((count + 63) / 64, 0);
    }
    // Claims [first, first + count); false (claiming nothing more) when
    // any of them lies past the end or was claimed before.
    bool Claim(uint64_t first, uint64_t count) {
        if (first >= count_ || count > count_ - first)
            return false;
        for (uint64_t at = first, end = first + count; at < end;) {
            const uint64_t bit = at % 64;
            const uint64_t take = std::min<uint64_t>(64 - bit, end - at);
            const uint64_t mask = (take == 64 ? ~uint64_t{0} : ((uint64_t{1} << take) - 1)) << bit;
            uint64_t& word = words_[at / 64];
            if (word & mask)
                return false;
            word |= mask;
            at += take;
        }
        return true;
    }

private:
    uint64_t count_ = 0;
    std::vector<uint64_t> words_;
};

// Appends [offset, offset + length) at logical position to ranges, merging
// with the previous range when the two touch in the file.
void AppendRange(FileRangeList& ranges, uint64_t logical, uint64_t offset, uint64_t length) {
    ranges.Append(logical, offset, length);
}

void AppendRange(std::vector<FileRange>& ranges, uint64_t logical, uint64_t offset,
                 uint64_t length) {
    if (length == 0)
        return;
    if (!ranges.empty()) {
        FileRange& last = ranges.back();
        if (last.offset + last.length == offset && last.logical + last.length == logical) {
            last.length += length;
            return;
        }
    }
    ranges.push_back({logical, offset, length});
}

class Parser {
public:
    Parser(int fd, uint64_t fileSize) : fd_(fd), fileSize_(fileSize) {}

    ParseResult Run() {
        ReadHeader();
        ReadFat();
        ReadDirectory();
        auto model = std::make_unique<Model>();
        BuildTree(*model);
        if (miniLoaded_)
            model->GetMiniStream().Reset(std::move(miniContainer_), miniSize_, fileSize_);
        ParseResult result;
        result.status = ParseStatus::Ok;
        result.model = std::move(model);
        result.sectorShift = shift_;
        return result;
    }

private:
    void Read(void* buffer, size_t count, uint64_t offset) {
        const int64_t got = ReadAt(fd_, buffer, count, offset);
        if (got < 0)
            throw ParseFailure{ParseStatus::ReadError};
        // The last sector may be cut short by the file's end; it reads as zeros.
        std::memset(static_cast<uint8_t*>(buffer) + got, 0, count - static_cast<size_t>(got));
    }

    // Little-endian 32-bit words from the file.
    void ReadWords(uint32_t* words, size_t count, uint64_t offset) {
        Read(words, count * 4, offset);
        if constexpr (std::endian::native != std::endian::little) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(words);
            for (size_t i = 0; i < count; ++i) {
                uint8_t word[4];
                std::memcpy(word, bytes + 4 * i, 4);
                words[i] = Load32(word);
            }
        }
    }

    void ReadHeader() {
        uint8_t bytes[kHeaderSize];
        if (fileSize_ < kHeaderSize)
            throw ParseFailure{ParseStatus::NotCompoundFile};
        const int64_t got = ReadAt(fd_, bytes, kHeaderSize, 0);
        if (got < 0)
            throw ParseFailure{ParseStatus::ReadError};
        if (got < static_cast<int64_t>(kHeaderSize) || !HasSignature(bytes, kHeaderSize))
            throw ParseFailure{ParseStatus::NotCompoundFile};
        header_ = DecodeHeader(bytes);
        if (header_.byteOrder != 0xFFFE)
            Corrupt();
        if (header_.majorVersion != 3 && header_.majorVersion != 4)
            Corrupt();
        if (header_.sectorShift < 9 || header_.sectorShift > 16)
            Corrupt();
        if (header_.miniSectorShift < 2 || header_.miniSectorShift >= header_.sectorShift)
            Corrupt();
        shift_ = header_.sectorShift;
        sectorSize_ = uint32_t{1} << shift_;
        miniShift_ = header_.miniSectorShift;
        // Sectors the file holds, counting a last one cut short.
        sectorCount_ =
            fileSize_ > sectorSize_ ? (fileSize_ - sectorSize_ + sectorSize_ - 1) >> shift_ : 0;
        sectorCount_ = std::min<uint64_t>(sectorCount_, uint64_t{kMaxRegularSector} + 1);
        if (header_.fatSectorCount == 0 || header_.fatSectorCount > sectorCount_)
            Corrupt();
        claimed_.Reset(sectorCount_);
    }

    void Claim(uint32_t sector) {
        if (!claimed_.Claim(sector, 1))
            Corrupt();
    }

    void ReadFat() {
        const uint32_t fatCount = header_.fatSectorCount;
        const uint32_t perSector = sectorSize_ / 4;
        std::vector<uint32_t> fatSectors;
        fatSectors.reserve(fatCount);
        for (size_t i = 0; i < kHeaderDifatEntries && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(header_.difat[i]);
        std::vector<uint8_t> sector(sectorSize_);
        uint32_t next = header_.firstDifatSector;
        while (fatSectors.size() < fatCount) {
            Claim(next); // also rejects markers and loops in the DIFAT chain
            Read(sector.data(), sectorSize_, SectorOffset(next, shift_));
            for (uint32_t i = 0; i + 1 < perSector && fatSectors.size() < fatCount; ++i)
                fatSectors.push_back(Load32(sector.data() + 4 * i));
            next = Load32(sector.data() + 4 * (perSector - 1));
        }
        for (uint32_t fatSector : fatSectors)
            Claim(fatSector);

        fat_.resize(static_cast<size_t>(fatCount) * perSector);
        // Neighbouring FAT sectors are read in one call.
        for (size_t i = 0; i < fatSectors.size();) {
            size_t run = 1;
            while (i + run < fatSectors.size() && fatSectors[i + run] == fatSectors[i] + run &&
                   run < 256)
                ++run;
            ReadWords(fat_.data() + i * perSector, run * perSector,
                      SectorOffset(fatSectors[i], shift_));
            i += run;
        }
        chainLimit_ = std::min<uint64_t>(sectorCount_, fat_.size());
    }

    // Follows a chain from start. With a known length, exactly that many
    // sectors are taken and a shorter chain is corrupt; otherwise the chain
    // runs to its end marker.
    std::vector<Extent> Walk(uint32_t start, uint64_t needed, bool untilEnd) {
        std::vector<Extent> extents;
        uint32_t sector = start;
        for (uint64_t taken = 0; untilEnd || taken < needed;) {
            if (sector == kEndOfChain) {
                if (untilEnd)
                    break;
                Corrupt();
            }
            if (sector >= chainLimit_)
                Corrupt();
            // The run of sectors that each lead to the next one.
            const uint64_t limit =
                std::min<uint64_t>(chainLimit_ - sector, untilEnd ? UINT64_MAX : needed - taken);
            uint32_t count = 1;
            while (count < limit && fat_[sector + count - 1] == sector + count)
                ++count;
            if (!claimed_.Claim(sector, count))
                Corrupt();
            AppendExtent(extents, sector, count);
            taken += count;
            sector = fat_[sector + count - 1];
        }
        return extents;
    }

    template <typename Ranges>
    void SectorRanges(const std::vector<Extent>& extents, uint64_t size, Ranges& ranges) const {
        uint64_t logical = 0;
        for (const Extent& extent : extents) {
            const uint64_t length =
                std::min<uint64_t>(static_cast<uint64_t>(extent.count) << shift_, size - logical);
            AppendRange(ranges, logical, SectorOffset(extent.first, shift_), length);
            logical += length;
        }
    }

    void ReadDirectory() {
        const std::vector<Extent> extents = Walk(header_.firstDirectorySector, 0, true);
        uint64_t sectors = 0;
        for (const Extent& extent : extents)
            sectors += extent.count;
        if (sectors == 0)
            Corrupt();
        directory_.resize(sectors << shift_);
        uint64_t at = 0;
        for (const Extent& extent : extents) {
            const size_t length = static_cast<size_t>(extent.count) << shift_;
            Read(directory_.data() + at, length, SectorOffset(extent.first, shift_));
            at += length;
        }
        entryCount_ = directory_.size() / kDirectoryEntrySize;
    }

    uint64_t EntrySize(const DirectoryEntry& entry) const {
        // Old writers left garbage in the high half of version 3 sizes.
        return header_.majorVersion == 3 ? (entry.size & 0xFFFFFFFFu) : entry.size;
    }

    // The mini stream and its allocation table are read only when a stream
    // needs them.
    void LoadMiniStream() {
        if (miniLoaded_)
            return;
        miniLoaded_ = true;
        const uint64_t containerSize = EntrySize(root_);
        if (containerSize > fileSize_)
            Corrupt();
        const uint64_t containerSectors = (containerSize + sectorSize_ - 1) >> shift_;
        SectorRanges(Walk(root_.startSector, containerSectors, false), containerSize,
                     miniContainer_);
        miniSize_ = containerSize;
        // Only the file's last sector can be cut short by its end; the part
        // of the mini stream that lies there holds no stream.
        for (const FileRange& range : miniContainer_)
            if (range.offset + range.length > fileSize_) {
                miniCutStart_ =
                    range.logical + (range.offset < fileSize_ ? fileSize_ - range.offset : 0);
                miniCutEnd_ = range.logical + range.length;
            }

        const std::vector<Extent> extents = Walk(header_.firstMiniFatSector, 0, true);
        uint64_t sectors = 0;
        for (const Extent& extent : extents)
            sectors += extent.count;
        miniFat_.resize(static_cast<size_t>(sectors << shift_) / 4);
        size_t at = 0;
        for (const Extent& extent : extents) {
            const size_t words = (static_cast<size_t>(extent.count) << shift_) / 4;
            ReadWords(miniFat_.data() + at, words, SectorOffset(extent.first, shift_));
            at += words;
        }
        miniLimit_ = std::min<uint64_t>(miniFat_.size(), containerSize >> miniShift_);
        miniClaimed_.Reset(miniLimit_);
    }

    // The stream's ranges as positions in the mini stream.
    void MiniRanges(uint32_t start, uint64_t size, FileRangeList& ranges) {
        LoadMiniStream();
        const uint64_t miniSize = uint64_t{1} << miniShift_;
        const uint64_t needed = (size + miniSize - 1) >> miniShift_;
        uint32_t sector = start;
        uint64_t logical = 0;
        for (uint64_t taken = 0; taken < needed;) {
            // Below miniLimit_, a mini sector lies wholly inside the mini stream.
            if (sector >= miniLimit_)
                Corrupt();
            const uint64_t limit = std::min<uint64_t>(miniLimit_ - sector, needed - taken);
            uint32_t count = 1;
            while (count < limit && miniFat_[sector + count - 1] == sector + count)
                ++count;
            if (!miniClaimed_.Claim(sector, count))
                Corrupt();
            const uint64_t length = std::min(uint64_t{count} << miniShift_, size - logical);
            const uint64_t position = static_cast<uint64_t>(sector) << miniShift_;
            if (position < miniCutEnd_ && miniCutStart_ < position + length)
                Corrupt();
            ranges.Append(logical, position, length);
            logical += length;
            taken += count;
            sector = miniFat_[sector + count - 1];
        }
    }

    void LoadStream(Node& node, const DirectoryEntry& entry) {
        node.size = EntrySize(entry);
        if (node.size == 0)
            return;
        if (node.size > fileSize_)
            Corrupt();
        if (node.size < header_.miniStreamCutoff) {
            MiniRanges(entry.startSector, node.size, node.ranges);
            node.inMiniStream = true;
            return;
        }
        const uint64_t sectors = (node.size + sectorSize_ - 1) >> shift_;
        SectorRanges(Walk(entry.startSector, sectors, false), node.size, node.ranges);
        for (const FileRange& range : node.ranges)
            if (range.offset + range.length > fileSize_)
                Corrupt();
    }

    DirectoryEntry Entry(uint64_t id) const {
        return DecodeDirectoryEntry(directory_.data() + id * kDirectoryEntrySize);
    }

    void BuildTree(Model& model) {
        root_ = Entry(0);
        if (root_.type != EntryType::Root)
            Corrupt();
        Node* root = model.Root();
        root->classId = root_.classId;
        root->stateBits = root_.stateBits;
        root->modifiedTime = root_.modifiedTime;

        std::vector<bool> seen(entryCount_, false);
        seen[0] = true;
        // Pending sibling-tree nodes with the storage they belong to; an
        // explicit stack, since a hostile file can nest as deep as it likes.
        // Each tree is walked in order (left subtree, node, right subtree),
        // so the siblings of a well-formed file arrive sorted and need no
        // sort when the file is saved again.
        struct Pending {
            Node* storage;
            uint32_t id;
            bool leftDone;
        };
        std::vector<Pending> pending;
        if (root_.child != kNoStream)
            pending.push_back({root, root_.child, false});
        while (!pending.empty()) {
            const Pending current = pending.back();
            pending.pop_back();
            if (!current.leftDone) {
                if (current.id >= entryCount_ || seen[current.id])
                    Corrupt();
                seen[current.id] = true;
                pending.push_back({current.storage, current.id, true});
                const uint32_t left =
                    Load32(directory_.data() + uint64_t{current.id} * kDirectoryEntrySize + 68);
                if (left != kNoStream)
                    pending.push_back({current.storage, left, false});
                continue;
            }
            const DirectoryEntry entry = Entry(current.id);
            if (entry.type != EntryType::Storage && entry.type != EntryType::Stream)
                Corrupt();
            Node* node = model.Add(current.storage, entry.type, entry.name);
            if (!node) // two siblings of one name
                Corrupt();
            node->classId = entry.classId;
            node->stateBits = entry.stateBits;
            node->creationTime = entry.creationTime;
            node->modifiedTime = entry.modifiedTime;
            if (entry.rightSibling != kNoStream)
                pending.push_back({current.storage, entry.rightSibling, false});
            if (entry.type == EntryType::Stream)
                LoadStream(*node, entry);
            else if (entry.child != kNoStream)
                pending.push_back({node, entry.child, false});
        }
    }

    int fd_;
    uint64_t fileSize_;
    Header header_;
    unsigned shift_ = 0;
    uint32_t sectorSize_ = 0;
    unsigned miniShift_ = 0;
    uint64_t sectorCount_ = 0;
    uint64_t chainLimit_ = 0;
    ClaimedSectors claimed_;
    std::vector<uint32_t> fat_;
    std::vector<uint8_t> directory_;
    uint64_t entryCount_ = 0;
    DirectoryEntry root_;

    bool miniLoaded_ = false;
    std::vector<FileRange> miniContainer_; // where the mini stream lies in the file
    uint64_t miniSize_ = 0;
    uint64_t miniCutStart_ = 0; // the part of the mini stream past the file's end
    uint64_t miniCutEnd_ = 0;
    std::vector<uint32_t> miniFat_;
    uint64_t miniLimit_ = 0;
    ClaimedSectors miniClaimed_;
};

} // namespace

ParseResult ParseCompoundFile(int fd, uint64_t fileSize) {
    try {
        return Parser(fd, fileSize).Run();
    } catch (const ParseFailure& failure) {
        ParseResult result;
        result.status = failure.status;
        return result;
    }
}

} // namespace utilkit::cfb
