// The children of one storage, keyed by upper-cased name. Lookups go
// through an open-addressing hash table; walks see the siblings in the
// format's order (see entry_names.h), which is established by sorting only
// when a walk asks for it, so adding thousands of streams costs no ordered
// insertion and the sort is paid once, when the directory is written.
//
// The map is intrusive: each node holds its own key (Node::key), and the
// map lists pairs of a pointer to that key and the node, sixteen bytes per
// sibling, which keeps lookups and the sort in the processor's cache.
//
// Not thread-safe even for const use: the first ordered walk after a change
// sorts in place.
#pragma once

#include "cfb/entry_names.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace utilkit::cfb {

struct Node;

class SiblingMap {
public:
    using value_type = std::pair<const EntryKey*, Node*>;
    using const_iterator = std::vector<value_type>::const_iterator;
    using const_reverse_iterator = std::vector<value_type>::const_reverse_iterator;

    Node* Find(const EntryKey& key) const;
    // Adds node under node->key, which must not change while it is in the
    // map. False (changing nothing) when the key is present already. May
    // throw std::bad_alloc, leaving the map as it was.
    bool Insert(Node* node);
    // False when the key is not present.
    bool Erase(const EntryKey& key);

    size_t size() const { return Unordered().size(); }
    bool empty() const { return Unordered().empty(); }

    // In sibling order. Sorting happens in place and never reallocates, so
    // iterators taken before a sort stay valid.
    const_iterator begin() const { return Sorted().begin(); }
    const_iterator end() const { return Sorted().end(); }
    const_reverse_iterator rbegin() const { return Sorted().rbegin(); }
    const_reverse_iterator rend() const { return Sorted().rend(); }
    // In no particular order, without sorting: for walks that do not care.
    const std::vector<value_type>& Unordered() const;

private:
    // index is a position in entries plus one; 0 marks an empty slot. The
    // top half of the key's hash picks the home slot at any table size and
    // is compared before the key, so the table is rebuilt and probed
    // without touching the keys.
    struct Slot {
        uint32_t high;
        uint32_t index;
    };
    struct Table {
        std::vector<value_type> entries;
        std::vector<Slot> slots;
        unsigned bits = 0; // log2(slots.size())
        bool sorted = true;

        size_t Home(uint32_t high) const { return high >> (32 - bits); }
        size_t Mask() const { return slots.size() - 1; }
        void Place(uint32_t high, uint32_t index);
        // The slot of the entry at index + 1 == slotIndex, found along its
        // probe sequence.
        size_t SlotOf(uint32_t high, uint32_t slotIndex) const;
        // Moves the entries to a table of capacity slots (a power of two).
        void Rehash(size_t capacity);
        void Sort();
    };

    const std::vector<value_type>& Sorted() const;

    // Made by the first insert: most nodes are streams, which have no
    // children and so cost a pointer here.
    std::unique_ptr<Table> table_;
};

} // namespace utilkit::cfb
