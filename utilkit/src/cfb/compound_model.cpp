#include "cfb/compound_model.h"

namespace utilkit::cfb {

Model::Model() {
    auto root = std::make_unique<Node>();
    root->type = EntryType::Root;
    root->name = u"Root Entry";
    nodes_.push_back(std::move(root));
}

Node* Model::Add(Node* storage, EntryType type, std::u16string name) {
    auto node = std::make_unique<Node>();
    node->type = type;
    node->parent = storage;
    node->slot = nodes_.size();
    const EntryKey key = MakeEntryKey(name);
    node->name = std::move(name);
    Node* raw = node.get();
    nodes_.push_back(std::move(node));
    try {
        storage->children.emplace(key, raw);
    } catch (...) {
        nodes_.pop_back();
        throw;
    }
    return raw;
}

Node* Model::Find(const Node* storage, std::u16string_view name) const {
    const auto it = storage->children.find(MakeEntryKey(name));
    return it == storage->children.end() ? nullptr : it->second;
}

bool Model::HasOpenElement(const Node* node) const {
    std::vector<const Node*> pending{node};
    while (!pending.empty()) {
        const Node* current = pending.back();
        pending.pop_back();
        if (current->open)
            return true;
        for (const auto& [key, child] : current->children)
            pending.push_back(child);
    }
    return false;
}

void Model::Remove(Node* node) {
    if (node->parent)
        node->parent->children.erase(MakeEntryKey(node->name));
    std::vector<Node*> doomed{node};
    for (size_t i = 0; i < doomed.size(); ++i)
        for (const auto& [key, child] : doomed[i]->children)
            doomed.push_back(child);
    for (Node* victim : doomed) {
        // Swap with the last node so removal stays constant time.
        const size_t slot = victim->slot;
        if (slot != nodes_.size() - 1) {
            std::swap(nodes_[slot], nodes_.back());
            nodes_[slot]->slot = slot;
        }
        nodes_.pop_back();
    }
}

} // namespace utilkit::cfb
