/*
 * Keeps every node in blocks of 16, 32, 64, 128 and then 256 nodes, lists the live ones in nodes_
 * with each node's slot equal to its index there, and recycles removed nodes through spare_. Add
 * and Remove reserve whatever they will grow before they change anything, so an allocation failure
 * leaves the tree as it was. The tree walks use explicit stacks, not recursion.
 */
#include "cfb/compound_model.h"

#include <algorithm>

namespace utilkit::cfb {

namespace {

// Room for extra more elements, growing geometrically (a plain reserve
// would reallocate on every call).
template <typename T> void MakeRoom(std::vector<T>& items, size_t extra) {
    const size_t needed = items.size() + extra;
    if (needed > items.capacity())
        items.reserve(std::max(needed, 2 * items.capacity()));
}

} // namespace

Model::Model() {
    Node* root = NewNode();
    root->type = EntryType::Root;
    root->name = std::u16string_view(u"Root Entry");
    nodes_.push_back(root);
}

Node* Model::NewNode() {
    // Both counters start at zero, so the first call always starts a block.
    if (usedInLastBlock_ == lastBlockSize_) {
        const size_t size = std::min(kLargestBlock, std::max<size_t>(16, 2 * lastBlockSize_));
        nodeBlocks_.push_back(std::make_unique<Node[]>(size));
        lastBlockSize_ = size;
        usedInLastBlock_ = 0;
    }
    return &nodeBlocks_.back()[usedInLastBlock_++];
}

Node* Model::Add(Node* storage, EntryType type, std::u16string_view name) {
    // Everything that can fail comes before the first change.
    if (spare_.empty())
        spare_.push_back(NewNode());
    MakeRoom(nodes_, 1);
    Node* node = spare_.back();
    node->key = MakeEntryKey(name);
    // A duplicate name fails here and leaves the node on spare_; its key is overwritten by the
    // next Add, so nothing needs undoing.
    if (!storage->children.Insert(node))
        return nullptr;
    spare_.pop_back();
    node->type = type;
    node->name = name;
    node->parent = storage;
    node->slot = nodes_.size();
    nodes_.push_back(node);
    return node;
}

Node* Model::Find(const Node* storage, std::u16string_view name) const {
    return storage->children.Find(MakeEntryKey(name));
}

bool Model::HasOpenElement(const Node* node) const {
    std::vector<const Node*> pending{node};
    while (!pending.empty()) {
        const Node* current = pending.back();
        pending.pop_back();
        if (current->open)
            return true;
        for (const auto& [key, child] : current->children.Unordered())
            pending.push_back(child);
    }
    return false;
}

void Model::Remove(Node* node) {
    std::vector<Node*> doomed{node};
    // Indexing, not iterators, since push_back may reallocate doomed while it is walked; the list
    // ends up holding node and all of its descendants.
    for (size_t i = 0; i < doomed.size(); ++i)
        for (const auto& [key, child] : doomed[i]->children.Unordered())
            doomed.push_back(child);
    // Reserved before the parent link is cut, so the loop below cannot throw halfway through.
    MakeRoom(spare_, doomed.size());
    if (node->parent)
        node->parent->children.Erase(node->key);
    for (Node* victim : doomed) {
        // Swap with the last node so removal stays constant time.
        const size_t slot = victim->slot;
        if (slot != nodes_.size() - 1) {
            std::swap(nodes_[slot], nodes_.back());
            // The moved node's slot is updated so that slot keeps matching its index in nodes_.
            nodes_[slot]->slot = slot;
        }
        nodes_.pop_back();
        *victim = Node{};
        spare_.push_back(victim);
    }
}

} // namespace utilkit::cfb
