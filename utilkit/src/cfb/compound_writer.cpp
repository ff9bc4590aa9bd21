/*
 * Saves a Model as a compound file in one pass over a planned layout. Run gives directory ids
 * breadth-first, sorts streams into regular ones and mini-stream runs, asks PlanLayout where
 * everything goes, and then sizes the output and writes the header. Next come each stream's bytes
 * (copied from the source file, written from memory, or skipped when already staged in place), and
 * last the directory, mini FAT, FAT and DIFAT. nodes_ and entries_ are indexed by directory id,
 * regular_ and layout_.regularStreams line up by position, and miniRuns_ stays sorted by start,
 * which the mini FAT pass relies on. Table bytes that the output still refers to are kept in
 * tables_ and wordTables_ until Finish.
 */
#include "cfb/compound_writer.h"

#include "cfb/compound_layout.h"
#include "cfb/output_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <unistd.h>

namespace utilkit::cfb {

namespace {

constexpr uint64_t kMiniSectorSize = uint64_t{1} << kMiniSectorShift;

// What the writer decides about a directory entry; the rest comes from its
// node.
struct EntryLinks {
    // Every link defaults to kNoStream, so leaves and storages without children need no extra
    // step.
    uint32_t leftSibling = kNoStream;
    uint32_t rightSibling = kNoStream;
    uint32_t child = kNoStream;
    // Set in AssignStarts for streams and the root; storages keep 0.
    uint32_t startSector = 0;
    uint64_t size = 0;
    Color color = Color::Black;
};

// Gives the sibling entries [first, first + count) of one storage their
// left and right links and colours, as a tree balanced by splitting at the
// middle. Returns the id of the tree's root.
class SiblingTree {
public:
    explicit SiblingTree(std::vector<EntryLinks>& entries) : entries_(entries) {}

    uint32_t Build(uint32_t first, uint32_t count) {
        if (count == 0)
            return kNoStream;
        // One depth per sibling, indexed from first, refilled on each call.
        depths_.assign(count, 0);
        first_ = first;
        const uint32_t root = Link(first, first + count, 0);
        unsigned deepest = 0;
        for (unsigned depth : depths_)
            deepest = std::max(deepest, depth);
        uint64_t onDeepest = 0;
        for (unsigned depth : depths_)
            onDeepest += depth == deepest;
        // Splitting at the middle fills every level but the deepest, so every
        // path to a leaf crosses the same number of black nodes.
        const bool deepestFull = onDeepest == (uint64_t{1} << deepest);
        // Example, count 4 over ids 10 to 13: 12 is the root at depth 0, 11 and 13 sit at depth 1,
        // 10 at depth 2; only one of the four depth-2 slots is filled, so 10 is red and the rest
        // black. With count 3 the deepest level holds 2 of 2, so all three are black.
        for (uint32_t i = 0; i < count; ++i)
            entries_[first + i].color =
                depths_[i] == deepest && !deepestFull ? Color::Red : Color::Black;
        return root;
    }

private:
    uint32_t Link(uint32_t begin, uint32_t end, unsigned depth) {
        if (begin >= end)
            return kNoStream;
        // Ids below middle go left and ids above go right, so an in-order walk yields the ids, and
        // so the sorted names, in order.
        const uint32_t middle = begin + (end - begin) / 2;
        depths_[middle - first_] = depth;
        entries_[middle].leftSibling = Link(begin, middle, depth + 1);
        entries_[middle].rightSibling = Link(middle + 1, end, depth + 1);
        return middle;
    }

    std::vector<EntryLinks>& entries_;
    std::vector<unsigned> depths_;
    uint32_t first_ = 0;
};

// Maps sector extents to byte ranges whose logical positions count from zero, clipped so the last
// range ends at size; with 512-byte sectors, extents of 2 and 1 sectors and a size of 1100 give
// ranges of 1024 and 76 bytes, and any extent wholly past size is dropped.
std::vector<FileRange> ExtentRanges(const std::vector<SectorExtent>& extents, unsigned shift,
                                    uint64_t size) {
    std::vector<FileRange> ranges;
    uint64_t logical = 0;
    for (const SectorExtent& extent : extents) {
        const uint64_t length =
            std::min<uint64_t>(static_cast<uint64_t>(extent.count) << shift, size - logical);
        if (length == 0)
            break;
        ranges.push_back({logical, SectorOffset(extent.first, shift), length});
        logical += length;
    }
    return ranges;
}

// Calls visit(FileRange) for the part [logical, logical + length) of a
// container laid out as ranges; each piece's logical position counts from
// the start of that part.
template <typename Visit>
void ForEachSubRange(const std::vector<FileRange>& container, uint64_t logical, uint64_t length,
                     Visit visit) {
    // upper_bound finds the first range starting past logical; stepping back one gives the range
    // that holds it, as the ranges are sorted by logical position.
    auto range = std::upper_bound(
        container.begin(), container.end(), logical,
        [](uint64_t value, const FileRange& candidate) { return value < candidate.logical; });
    if (range != container.begin())
        --range;
    // Example: with 512-byte ranges at logical 0 and 512, the part 400 to 700 yields 112 bytes at
    // the first range's offset plus 400, then 188 bytes from the start of the second, at logical 0
    // and 112; a container shorter than the part simply ends the loop early.
    for (uint64_t produced = 0; produced < length && range != container.end(); ++range) {
        // Guards the case where logical lies past the end of the range stepped back to.
        if (logical + produced >= range->logical + range->length)
            continue;
        const uint64_t within = logical + produced - range->logical;
        const uint64_t piece = std::min(length - produced, range->length - within);
        visit(FileRange{produced, range->offset + within, piece});
        produced += piece;
    }
}

// A stream's mini sectors [start, start + count), of directory id id.
struct MiniRun {
    uint64_t start;
    uint64_t count;
    size_t id;
    bool inPlace; // its bytes are staged there already
};

class Writer {
public:
    Writer(Model& model, int sourceFd, int outFd)
        : model_(model), sourceFd_(sourceFd), outFd_(outFd), output_(outFd) {}

    static WriteOutcome Failed(int error) {
        WriteOutcome outcome;
        outcome.error = error;
        return outcome;
    }

    // stagingEnd is where the staged area of outFd ends; wantPlacements asks where each stream
    // ended up, which is returned, with the new mini stream's ranges, only when Finish succeeds.
    WriteOutcome Run(uint64_t stagingEnd, bool wantPlacements) {
        request_.pinnedEnd = stagingEnd;
        wantPlacements_ = wantPlacements;
        Flatten();
        Classify();
        std::optional<Layout> planned = PlanLayout(request_);
        // nullopt means even version 4 cannot address the file, reported as EFBIG.
        if (!planned)
            return Failed(EFBIG);
        layout_ = std::move(*planned);
        shift_ = layout_.sectorShift;
        sectorSize_ = uint64_t{1} << shift_;
        // Sector numbers are known only now, so start sectors can be filled in.
        AssignStarts();

        // Sizing the file first lets every padding byte stay a hole.
        // Cutting back to the staging area first drops whatever an earlier,
        // failed save left behind it.
        if (ftruncate(outFd_, static_cast<off_t>(request_.pinnedEnd)) != 0 ||
            ftruncate(outFd_, static_cast<off_t>(layout_.FileSize())) != 0)
            return Failed(errno);
        WriteHeader();
        WriteStreams();
        WriteTables();
        WriteOutcome outcome;
        // The writes above return nothing; any failure among them comes back from Finish as an
        // errno value, and a failed outcome carries only that.
        outcome.error = output_.Finish();
        if (outcome.error == 0) {
            outcome.placements = std::move(placements_);
            outcome.miniStream = std::move(miniStream_);
            outcome.miniStreamSize = miniStreamSize_;
            outcome.fileSize = layout_.FileSize();
        }
        return outcome;
    }

private:
    // Directory ids in breadth-first order: each storage's children get
    // consecutive ids, sorted, so their tree is built over a plain range.
    void Flatten() {
        // One entry per node, so neither vector reallocates while the loop below appends to it.
        nodes_.reserve(model_.NodeCount());
        entries_.reserve(model_.NodeCount());
        nodes_.push_back(model_.Root());
        entries_.emplace_back();
        // Indexing, not iterators, since nodes_ grows during the loop; this makes it a
        // breadth-first queue in which every child comes after its parent.
        for (size_t i = 0; i < nodes_.size(); ++i) {
            Node* node = nodes_[i];
            if (!node->IsStorage())
                continue;
            const auto first = static_cast<uint32_t>(nodes_.size());
            for (const auto& [key, child] : node->children) {
                nodes_.push_back(child);
                entries_.emplace_back();
            }
            const auto count = static_cast<uint32_t>(nodes_.size() - first);
            entries_[i].child = SiblingTree(entries_).Build(first, count);
        }
        entries_[0].color = Color::Black;
        // The layout sizes the directory from this count; slots past it are written as unused
        // entries.
        request_.directoryEntryCount = entries_.size();
    }

    void Classify() {
        std::vector<MiniRun> unplaced;
        // Id 0 is the root, whose size and start describe the mini stream instead.
        for (size_t i = 1; i < nodes_.size(); ++i) {
            const Node* node = nodes_[i];
            // Empty streams take no sectors: AssignStarts leaves them kEndOfChain and size 0.
            if (node->type != EntryType::Stream || node->size == 0)
                continue;
            // A stream of exactly kMiniStreamCutoff bytes goes to regular sectors; one byte less
            // and it goes to the mini stream.
            if (node->size >= kMiniStreamCutoff) {
                regular_.push_back(i);
                std::vector<StreamPiece> pieces;
                // Each chunk becomes one piece, pinned at its staged offset when it has one, so
                // the layout keeps staged chunks where they lie; a stream not in memory is one
                // unpinned piece.
                if (node->inMemory)
                    node->buffer.ForEachChunk([&](const StreamBuffer::ChunkView& chunk) {
                        pieces.push_back({chunk.length, chunk.staged});
                    });
                else
                    pieces.push_back({node->size, std::nullopt});
                request_.regularStreams.push_back(std::move(pieces));
            } else {
                // Rounded up: a stream one byte longer than a mini sector takes two.
                const uint64_t count = (node->size + kMiniSectorSize - 1) >> kMiniSectorShift;
                const std::optional<uint64_t> inPlace =
                    node->inMemory ? node->buffer.StagedInMiniStream() : std::nullopt;
                // A stream staged as a small block keeps its mini-stream position, turned from
                // bytes into mini sectors.
                if (inPlace)
                    miniRuns_.push_back({*inPlace >> kMiniSectorShift, count, i, true});
                else
                    unplaced.push_back({0, count, i, false});
            }
        }
        PlanMiniStream(std::move(unplaced));
    }

    // The small blocks already staged (see small_blocks.h) start the mini
    // stream, as far as the last one a stream uses; every other stream in
    // the mini stream follows them.
    void PlanMiniStream(std::vector<MiniRun> unplaced) {
        // Sorted so the last staged run decides how many slabs the mini stream starts with, and so
        // miniRuns_ is in position order once the unplaced runs follow.
        std::sort(miniRuns_.begin(), miniRuns_.end(),
                  [](const MiniRun& a, const MiniRun& b) { return a.start < b.start; });
        const std::vector<uint64_t>& slabs = model_.Blocks().StagedSlabs();
        // Covers every slab up to the one holding the start of the last staged run, including
        // slabs no stream uses any more, since the pinned pieces must keep their positions; slabs
        // gives each slab's staged file offset.
        const uint64_t slabCount =
            miniRuns_.empty()
                ? 0
                : ((miniRuns_.back().start << kMiniSectorShift) / SmallBlocks::kSlabSize) + 1;
        for (uint64_t slab = 0; slab < slabCount; ++slab)
            request_.miniStreamPieces.push_back({SmallBlocks::kSlabSize, slabs[slab]});
        request_.miniSectorCount = (slabCount * SmallBlocks::kSlabSize) >> kMiniSectorShift;
        const uint64_t placedEnd = request_.miniSectorCount;
        // Unplaced runs are packed one after another, in directory-id order, right after the
        // staged slabs.
        for (MiniRun& run : unplaced) {
            run.start = request_.miniSectorCount;
            request_.miniSectorCount += run.count;
            miniRuns_.push_back(run);
        }
        // Without slabs no piece is listed, which lets the layout place the whole mini stream
        // anywhere; with slabs, the unplaced tail becomes one extra piece placed anywhere.
        if (slabCount > 0 && request_.miniSectorCount > placedEnd)
            request_.miniStreamPieces.push_back(
                {(request_.miniSectorCount - placedEnd) << kMiniSectorShift, std::nullopt});
    }

    void AssignStarts() {
        for (size_t i = 1; i < nodes_.size(); ++i) {
            // Empty streams keep kEndOfChain as start; storages get start 0 and size 0.
            entries_[i].startSector = nodes_[i]->type == EntryType::Stream ? kEndOfChain : 0;
            entries_[i].size = nodes_[i]->type == EntryType::Stream ? nodes_[i]->size : 0;
        }
        for (size_t k = 0; k < regular_.size(); ++k)
            entries_[regular_[k]].startSector = layout_.regularStreams[k].front().first;
        for (const MiniRun& run : miniRuns_)
            entries_[run.id].startSector = static_cast<uint32_t>(run.start);
        // The root's start and size describe the mini stream itself: its first regular sector and
        // its length, a whole number of mini sectors.
        entries_[0].startSector =
            layout_.miniStream.empty() ? kEndOfChain : layout_.miniStream.front().first;
        entries_[0].size = request_.miniSectorCount << kMiniSectorShift;
    }

    void WriteHeader() {
        Header header;
        header.majorVersion = layout_.majorVersion;
        header.sectorShift = static_cast<uint16_t>(shift_);
        // Version 3 headers store 0 here; version 4 stores the directory's sector count.
        header.directorySectorCount =
            layout_.majorVersion == 3 ? 0
                                      : static_cast<uint32_t>(ExtentSectorCount(layout_.directory));
        header.fatSectorCount = static_cast<uint32_t>(ExtentSectorCount(layout_.fat));
        header.firstDirectorySector = layout_.directory.front().first;
        header.firstMiniFatSector =
            layout_.miniFat.empty() ? kEndOfChain : layout_.miniFat.front().first;
        header.miniFatSectorCount = static_cast<uint32_t>(ExtentSectorCount(layout_.miniFat));
        header.firstDifatSector = layout_.difat.empty() ? kEndOfChain : layout_.difat.front().first;
        header.difatSectorCount = static_cast<uint32_t>(ExtentSectorCount(layout_.difat));
        // Unused header DIFAT slots must read as free.
        header.difat.fill(kFreeSector);
        size_t index = 0;
        // Only the first kHeaderDifatEntries FAT sectors go into the header; WriteTables lists the
        // rest in DIFAT sectors, starting from the same index.
        for (const SectorExtent& extent : layout_.fat)
            for (uint32_t s = extent.first; s < extent.first + extent.count; ++s, ++index)
                if (index < kHeaderDifatEntries)
                    header.difat[index] = s;
        // Encoded into a member so the bytes outlive this call until the output is finished, like
        // the table bytes.
        EncodeHeader(header, headerBytes_.data());
        output_.Write(0, headerBytes_.data(), kHeaderSize);
    }

    // Writes the stream's bytes to [start, start + size) of the container
    // (its own sectors, or the mini stream).
    void EmitStream(Node& node, const std::vector<FileRange>& container, uint64_t start,
                    bool toMiniStream, bool inPlace = false) {
        // The four branches match where a stream's bytes can be: staged in the new mini stream at
        // its final place, in memory, in the old file's mini stream, or in the old file's regular
        // sectors.
        if (inPlace) {
            // Its small block is staged where the mini stream puts it.
        } else if (node.inMemory) {
            // Staged chunks are in place already; the rest is written.
            node.buffer.ForEachChunk([&](const StreamBuffer::ChunkView& chunk) {
                // Only the chunk's stored bytes are written, at start plus its position; staged
                // chunks already lie where the layout pinned them.
                if (chunk.staged || chunk.stored == 0)
                    return;
                ForEachSubRange(
                    container, start + chunk.position, chunk.stored, [&](const FileRange& piece) {
                        const auto length = static_cast<size_t>(piece.length);
                        if (chunk.bytes) {
                            // piece.logical counts from the chunk's position, so it is also the
                            // offset into chunk.bytes.
                            output_.Write(piece.offset, chunk.bytes + piece.logical, length);
                            return;
                        }
                        // A small block written ahead, at the start of a stream
                        // that has since grown past the mini stream.
                        output_.WriteFilled(piece.offset, length, [&](uint8_t* target) {
                            // Read back through the buffer when the output needs the bytes; a
                            // short read becomes EIO.
                            const uint64_t from = chunk.position + piece.logical;
                            return node.buffer.Read(from, target, length) == length ? 0 : EIO;
                        });
                    });
            });
        } else if (node.inMiniStream) {
            EmitFromMiniStream(node, container, start);
        } else {
            for (const FileRange& source : node.ranges)
                ForEachSubRange(container, start + source.logical, source.length,
                                [&](const FileRange& piece) {
                                    // source.offset plus piece.logical is where that part of the
                                    // stream sits in the old file.
                                    output_.Copy(sourceFd_, source.offset + piece.logical,
                                                 piece.offset, piece.length);
                                });
        }
        if (!wantPlacements_)
            return;
        Placement placement{&node, {}, toMiniStream};
        // A mini-stream stream is one contiguous run there, so one range of mini-stream positions
        // describes it.
        if (toMiniStream)
            placement.ranges.Append(0, start, node.size);
        else
            ForEachSubRange(container, start, node.size, [&](const FileRange& piece) {
                placement.ranges.Append(piece.logical, piece.offset, piece.length);
            });
        placements_.push_back(std::move(placement));
    }

    // A kept stream of the old mini stream, read through its cache.
    void EmitFromMiniStream(const Node& node, const std::vector<FileRange>& container,
                            uint64_t start) {
        for (const FileRange& range : node.ranges)
            ForEachSubRange(
                container, start + range.logical, range.length, [&](const FileRange& piece) {
                    // range.offset is a position in the old mini stream, which the model's
                    // MiniStream maps onto the old file.
                    CopyFromMiniStream(range.offset + piece.logical, piece.offset, piece.length);
                });
    }

    void CopyFromMiniStream(uint64_t from, uint64_t to, uint64_t length) {
        MiniStream& source = model_.GetMiniStream();
        while (length > 0) {
            // Split into at most OutputFile::kMaxFilled bytes per WriteFilled call.
            const auto piece =
                static_cast<size_t>(std::min<uint64_t>(length, OutputFile::kMaxFilled));
            output_.WriteFilled(to, piece, [&](uint8_t* target) {
                // Short only when the old file cannot be read.
                return source.Read(sourceFd_, from, target, piece) == piece ? 0 : EIO;
            });
            from += piece;
            to += piece;
            length -= piece;
        }
    }

    void WriteStreams() {
        for (size_t k = 0; k < regular_.size(); ++k) {
            Node& node = *nodes_[regular_[k]];
            // Each regular stream starts at logical 0 of a container made of its own sectors,
            // clipped to its size.
            EmitStream(node, ExtentRanges(layout_.regularStreams[k], shift_, node.size), 0, false);
        }
        const uint64_t miniStreamSize = request_.miniSectorCount << kMiniSectorShift;
        // The new mini stream as file ranges, so mini-stream runs are written through it like any
        // other container.
        std::vector<FileRange> miniStream =
            ExtentRanges(layout_.miniStream, shift_, miniStreamSize);
        // inPlace runs write nothing but still get a placement.
        for (const MiniRun& run : miniRuns_)
            EmitStream(*nodes_[run.id], miniStream, run.start << kMiniSectorShift, true,
                       run.inPlace);
        if (!wantPlacements_)
            return;
        // Empty streams get a placement with no ranges, so every stream gets one.
        for (size_t i = 1; i < nodes_.size(); ++i)
            if (nodes_[i]->type == EntryType::Stream && nodes_[i]->size == 0)
                placements_.push_back({nodes_[i], {}, false});
        // Moved only now, after every EmitStream has used it as the container.
        miniStream_ = std::move(miniStream);
        miniStreamSize_ = miniStreamSize;
    }

    // The bytes are kept until the output is finished, which writes from them.
    void WriteSectors(const std::vector<SectorExtent>& extents, std::vector<uint8_t> table) {
        // tables_ owns the bytes; a later push_back may move the inner vectors but not their heap
        // buffers, so the pointer handed to the output stays valid.
        tables_.push_back(std::move(table));
        WriteSectors(extents, tables_.back().data());
    }

    // Lays the bytes over the extents in order; bytes must hold at least the extents' total sector
    // bytes.
    void WriteSectors(const std::vector<SectorExtent>& extents, const uint8_t* bytes) {
        uint64_t at = 0;
        for (const SectorExtent& extent : extents) {
            const size_t length = static_cast<size_t>(extent.count) << shift_;
            output_.Write(SectorOffset(extent.first, shift_), bytes + at, length);
            at += length;
        }
    }

    // Writes a table over its extents, its bytes made by
    // produce(firstSector, bytes, length) a few hundred kilobytes at a
    // time (firstSector counts from the table's start), so that a large
    // directory or mini FAT is never held whole.
    template <typename Produce>
    void WriteProduced(const std::vector<SectorExtent>& extents, Produce produce) {
        // How many sectors fit in kDirectSize bytes; each extent is cut into pieces of at most
        // that many.
        const size_t pieceSectors = OutputFile::kDirectSize >> shift_;
        std::vector<uint8_t> piece;
        uint64_t tableSector = 0;
        for (const SectorExtent& extent : extents) {
            for (uint32_t done = 0; done < extent.count;) {
                const auto count =
                    static_cast<uint32_t>(std::min<uint64_t>(extent.count - done, pieceSectors));
                const size_t length = static_cast<size_t>(count) << shift_;
                piece.resize(length);
                produce(tableSector, piece.data(), length);
                // Full-size pieces are written directly, so piece can be reused for the next one;
                // shorter pieces are gathered by the output and so must be kept.
                if (length >= OutputFile::kDirectSize) {
                    output_.Write(SectorOffset(extent.first + done, shift_), piece.data(), length);
                } else {
                    // Gathered: the bytes are kept until the output is finished.
                    tables_.push_back(std::move(piece));
                    output_.Write(SectorOffset(extent.first + done, shift_), tables_.back().data(),
                                  length);
                    // A fresh buffer, since the moved-from one now belongs to tables_.
                    piece = {};
                }
                done += count;
                tableSector += count;
            }
        }
    }

    void EncodeEntry(uint64_t id, uint8_t* out) const {
        DirectoryEntry entry;
        // Directory sectors hold more slots than there are entries; the tail of the last one is
        // filled with unused entries.
        if (id >= entries_.size()) {
            entry.color = Color::Red; // an unused entry is all zeros but for its links
            EncodeDirectoryEntry(entry, {}, out);
            return;
        }
        const Node& node = *nodes_[id];
        const EntryLinks& links = entries_[id];
        entry.type = node.type;
        entry.color = links.color;
        entry.leftSibling = links.leftSibling;
        entry.rightSibling = links.rightSibling;
        entry.child = links.child;
        entry.classId = node.classId;
        entry.stateBits = node.stateBits;
        // The root's times stay at their defaults.
        if (node.type != EntryType::Root) {
            entry.creationTime = node.creationTime;
            entry.modifiedTime = node.modifiedTime;
        }
        entry.startSector = links.startSector;
        entry.size = links.size;
        EncodeDirectoryEntry(entry, node.name, out);
    }

    // An allocation table, written straight from its words where they are
    // stored little-endian already.
    void WriteTable(const std::vector<SectorExtent>& extents, std::vector<uint32_t> table) {
        // On a little-endian machine the words are their own encoding, so the vector is kept in
        // wordTables_ and its memory written as bytes; otherwise each word is stored little-endian
        // into a byte table.
        if constexpr (std::endian::native == std::endian::little) {
            wordTables_.push_back(std::move(table));
            WriteSectors(extents, reinterpret_cast<const uint8_t*>(wordTables_.back().data()));
        } else {
            std::vector<uint8_t> bytes(table.size() * 4);
            for (size_t i = 0; i < table.size(); ++i)
                Store32(bytes.data() + 4 * i, table[i]);
            WriteSectors(extents, std::move(bytes));
        }
    }

    // Links the sectors of extents into one chain across extent boundaries; extents {4,2} and
    // {9,1} set table[4] to 5, table[5] to 9 and table[9] to kEndOfChain, and an empty list
    // changes nothing.
    static void Chain(std::vector<uint32_t>& table, const std::vector<SectorExtent>& extents) {
        uint32_t previous = kEndOfChain;
        for (const SectorExtent& extent : extents)
            for (uint32_t s = extent.first; s < extent.first + extent.count; ++s) {
                if (previous != kEndOfChain)
                    table[previous] = s;
                previous = s;
            }
        if (previous != kEndOfChain)
            table[previous] = kEndOfChain;
    }

    void WriteTables() {
        const uint64_t perSector = sectorSize_ / 4;

        // A piece starting at table sector f holds the entries from id (f << shift) /
        // kDirectoryEntrySize on.
        WriteProduced(layout_.directory, [&](uint64_t firstSector, uint8_t* out, size_t length) {
            const uint64_t first = (firstSector << shift_) / kDirectoryEntrySize;
            for (size_t at = 0; at < length; at += kDirectoryEntrySize)
                EncodeEntry(first + at / kDirectoryEntrySize, out + at);
        });

        // Each stream is one run of mini sectors; between runs they are free.
        size_t run = 0;
        // run only moves forward, which works because pieces come in increasing sector order and
        // miniRuns_ is sorted by start; runs {0,2} and {2,1} give sector 0 next 1, sector 1 and 2
        // kEndOfChain, and every later word up to the sector's end kFreeSector.
        WriteProduced(layout_.miniFat, [&](uint64_t firstSector, uint8_t* out, size_t length) {
            const uint64_t first = (firstSector << shift_) / 4;
            for (size_t at = 0; at < length; at += 4) {
                const uint64_t sector = first + at / 4;
                while (run < miniRuns_.size() &&
                       miniRuns_[run].start + miniRuns_[run].count <= sector)
                    ++run;
                uint32_t next = kFreeSector;
                if (run < miniRuns_.size() && miniRuns_[run].start <= sector) {
                    const uint64_t end = miniRuns_[run].start + miniRuns_[run].count;
                    next = sector + 1 < end ? static_cast<uint32_t>(sector + 1) : kEndOfChain;
                }
                Store32(out + at, next);
            }
        });

        // Sized to every slot the FAT sectors hold, all free to begin with, so sectors no chain
        // claims stay free.
        std::vector<uint32_t> fat(ExtentSectorCount(layout_.fat) * perSector, kFreeSector);
        for (const auto& extents : layout_.regularStreams)
            Chain(fat, extents);
        Chain(fat, layout_.miniStream);
        Chain(fat, layout_.directory);
        Chain(fat, layout_.miniFat);
        // FAT and DIFAT sectors are marked with their own values rather than chained.
        for (const SectorExtent& extent : layout_.fat)
            std::fill_n(fat.begin() + extent.first, extent.count, kFatSector);
        for (const SectorExtent& extent : layout_.difat)
            std::fill_n(fat.begin() + extent.first, extent.count, kDifatSector);
        // The range-lock sector is marked end-of-chain so that it never reads as free.
        if (layout_.rangeLockSector)
            fat[*layout_.rangeLockSector] = kEndOfChain;
        WriteTable(layout_.fat, std::move(fat));

        // FAT sectors past the 109 in the header, each DIFAT sector ending
        // with the next one's number.
        std::vector<uint32_t> fatSectors;
        for (const SectorExtent& extent : layout_.fat)
            for (uint32_t s = extent.first; s < extent.first + extent.count; ++s)
                fatSectors.push_back(s);
        std::vector<uint32_t> difatSectors;
        for (const SectorExtent& extent : layout_.difat)
            for (uint32_t s = extent.first; s < extent.first + extent.count; ++s)
                difatSectors.push_back(s);
        // Each DIFAT sector holds perSector - 1 FAT sector numbers and, in its last word, the next
        // DIFAT sector or kEndOfChain; with 128 words per sector and 200 FAT sectors, the header
        // lists 109, one DIFAT sector lists the other 91, and the slots after them stay free.
        std::vector<uint32_t> difat(difatSectors.size() * perSector, kFreeSector);
        // Continues where the header's list stopped.
        size_t next = kHeaderDifatEntries;
        for (size_t d = 0; d < difatSectors.size(); ++d) {
            for (uint64_t i = 0; i + 1 < perSector && next < fatSectors.size(); ++i)
                difat[d * perSector + i] = fatSectors[next++];
            difat[d * perSector + perSector - 1] =
                d + 1 < difatSectors.size() ? difatSectors[d + 1] : kEndOfChain;
        }
        WriteTable(layout_.difat, std::move(difat));
    }

    Model& model_;
    int sourceFd_;
    int outFd_;
    OutputFile output_;
    std::array<uint8_t, kHeaderSize> headerBytes_{};
    // Written from until the output is finished.
    std::vector<std::vector<uint8_t>> tables_;
    // Little-endian allocation tables, written straight from their words.
    std::vector<std::vector<uint32_t>> wordTables_;
    std::vector<Node*> nodes_;
    std::vector<EntryLinks> entries_; // by directory id, as nodes_
    LayoutRequest request_;
    std::vector<size_t> regular_;   // directory ids of streams outside the mini stream
    std::vector<MiniRun> miniRuns_; // the streams in the mini stream, by position
    Layout layout_;
    unsigned shift_ = 9;
    uint64_t sectorSize_ = 512;
    bool wantPlacements_ = false;
    std::vector<Placement> placements_;
    // Filled only when placements were asked for, and handed back with them.
    std::vector<FileRange> miniStream_; // where the new mini stream lies
    uint64_t miniStreamSize_ = 0;
};

} // namespace

WriteOutcome WriteCompoundFile(Model& model, int sourceFd, int outFd, uint64_t stagingEnd,
                               bool wantPlacements) {
    // Each call uses a fresh Writer, so no state carries over between saves.
    return Writer(model, sourceFd, outFd).Run(stagingEnd, wantPlacements);
}

} // namespace utilkit::cfb
