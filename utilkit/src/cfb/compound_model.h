// The in-memory picture of an open compound file: a tree of storages and
// streams. A stream's bytes are either still where they are in the backing
// file (a list of byte ranges) or, once written, in a StreamBuffer.
#pragma once

#include "cfb/cfb_format.h"
#include "cfb/entry_names.h"
#include "cfb/stream_buffer.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace utilkit::cfb {

// length bytes of the stream from logical position sit at offset in the file.
struct FileRange {
    uint64_t logical;
    uint64_t offset;
    uint64_t length;
};

struct Node {
    EntryType type = EntryType::Stream;
    std::u16string name;
    ClassId classId{};
    uint32_t stateBits = 0;
    uint64_t creationTime = 0;
    uint64_t modifiedTime = 0;
    Node* parent = nullptr;
    std::map<EntryKey, Node*, EntryKeyLess> children; // storages and the root

    uint64_t size = 0;             // streams
    std::vector<FileRange> ranges; // when !inMemory
    StreamBuffer buffer;           // when inMemory
    bool inMemory = false;

    bool open = false; // a handle refers to it; elements are opened exclusively
    size_t slot = 0;   // position in the model's node list

    bool IsStorage() const { return type == EntryType::Storage || type == EntryType::Root; }
};

// Owns every node in one flat list, so that neither destruction nor any
// walk over a deeply nested file needs recursion.
class Model {
public:
    Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    Node* Root() { return nodes_.front().get(); }
    const Node* Root() const { return nodes_.front().get(); }

    // A new child of storage; the caller has made sure the name is free.
    Node* Add(Node* storage, EntryType type, std::u16string name);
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
            for (const auto& [key, child] : current->children)
                pending.push_back(child);
        }
    }

    size_t NodeCount() const { return nodes_.size(); }
    template <typename Visit> void ForEachNode(Visit visit) {
        for (auto& node : nodes_)
            visit(*node);
    }

private:
    std::vector<std::unique_ptr<Node>> nodes_;
};

} // namespace utilkit::cfb
