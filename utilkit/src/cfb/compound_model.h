// The in-memory picture of an open compound file: a tree of storages and
// streams. A stream's bytes are either still where they are in the backing
// file (a list of byte ranges, in the file itself or in its mini stream)
// or, once written, in a StreamBuffer.
#pragma once

#include "cfb/cfb_format.h"
#include "cfb/entry_names.h"
#include "cfb/file_ranges.h"
#include "cfb/mini_stream.h"
#include "cfb/sibling_map.h"
#include "cfb/small_blocks.h"
#include "cfb/stream_buffer.h"

#include <memory>
#include <string_view>
#include <vector>

namespace utilkit::cfb {

struct Node {
    EntryType type = EntryType::Stream;
    EntryName name;
    EntryKey key; // the upper-cased name, under which its parent finds it
    ClassId classId{};
    uint32_t stateBits = 0;
    uint64_t creationTime = 0;
    uint64_t modifiedTime = 0;
    Node* parent = nullptr;
    SiblingMap children; // storages and the root

    uint64_t size = 0;         // streams
    FileRangeList ranges;      // when !inMemory
    bool inMiniStream = false; // the ranges are positions in the model's mini stream
    StreamBuffer buffer;       // when inMemory
    bool inMemory = false;

    bool open = false; // a handle refers to it; elements are opened exclusively
    size_t slot = 0;   // position in the model's node list

    bool IsStorage() const { return type == EntryType::Storage || type == EntryType::Root; }
};

// Owns every node in one flat list, so that neither destruction nor any
// walk over a deeply nested file needs recursion. Nodes are made in blocks
// and removed ones are reused: a file of many small streams costs a few
// allocations, not several per stream.
class Model {
public:
    Model();
    // Freeing the blocks of small streams whole spares a release per stream.
    ~Model() { blocks_.Closing(); }
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    Node* Root() { return nodes_.front(); }
    const Node* Root() const { return nodes_.front(); }

    // A new child of storage, or null when the name is taken. May throw
    // std::bad_alloc, leaving the model as it was.
    Node* Add(Node* storage, EntryType type, std::u16string_view name);
    Node* Find(const Node* storage, std::u16string_view name) const;
    // Removes node and everything below it.
    void Remove(Node* node);
    // True when node or anything below it is open.
    bool HasOpenElement(const Node* node) const;
    // Calls visit(Node&) for node and everything below it.
    template <typename Visit> void ForEachIn(Node* node, Visit visit) {
        std::vector<Node*> pending{node};
        while (!pending.empty()) {
            Node* current = pending.back();
            pending.pop_back();
            visit(*current);
            for (const auto& [key, child] : current->children.Unordered())
                pending.push_back(child);
        }
    }

    size_t NodeCount() const { return nodes_.size(); }
    template <typename Visit> void ForEachNode(Visit visit) {
        for (Node* node : nodes_)
            visit(*node);
    }

    // Where the bytes of small written streams live.
    SmallBlocks& Blocks() { return blocks_; }
    // The mini stream of the file the model was read from (or last saved to).
    MiniStream& GetMiniStream() { return miniStream_; }

private:
    // Blocks start small, so a file of a few elements costs little, and
    // double up to this many nodes.
    static constexpr size_t kLargestBlock = 256;

    // A default node from the newest block, starting a block when it is full.
    Node* NewNode();

    // Declared before the nodes, whose buffers give their memory back to
    // it when they are destroyed.
    SmallBlocks blocks_;
    MiniStream miniStream_;
    std::vector<std::unique_ptr<Node[]>> nodeBlocks_;
    size_t lastBlockSize_ = 0;
    size_t usedInLastBlock_ = 0;
    std::vector<Node*> spare_; // removed nodes, reset, for reuse
    std::vector<Node*> nodes_; // the live ones
};

} // namespace utilkit::cfb
