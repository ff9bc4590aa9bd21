// The children of one storage, keyed by upper-cased name. Lookups go
// through an open-addressing hash table; walks see the siblings in the
// format's order (see entry_names.h), which is established by sorting only
// when a walk asks for it, so adding thousands of streams costs no ordered
// insertion and the sort is paid once, when the directory is written.
//
// Not thread-safe even for const use: the first ordered walk after a change
// sorts in place.
#pragma once

#include "cfb/entry_names.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace utilkit::cfb {

struct Node;

class SiblingMap {
public:
    using value_type = std::pair<EntryKey, Node*>;
    using const_iterator = std::vector<value_type>::const_iterator;
    using const_reverse_iterator = std::vector<value_type>::const_reverse_iterator;

    Node* Find(const EntryKey& key) const;
    // False (changing nothing) when the key is present already. May throw
    // std::bad_alloc, leaving the map as it was.
    bool Insert(const EntryKey& key, Node* node);
    // False when the key is not present.
    bool Erase(const EntryKey& key);

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // In sibling order. Sorting happens in place and never reallocates, so
    // iterators taken before a sort stay valid.
    const_iterator begin() const {
        Sort();
        return entries_.begin();
    }
    const_iterator end() const {
        Sort();
        return entries_.end();
    }
    const_reverse_iterator rbegin() const {
        Sort();
        return entries_.rbegin();
    }
    const_reverse_iterator rend() const {
        Sort();
        return entries_.rend();
    }
    // In no particular order, without sorting: for walks that do not care.
    const std::vector<value_type>& Unordered() const { return entries_; }

private:
    // index is a position in entries_ plus one; 0 marks an empty slot.
    struct Slot {
        uint32_t fragment; // bits of the hash, compared before the key
        uint32_t index;
    };

    void Sort() const {
        if (!sorted_)
            SortNow();
    }
    void SortNow() const;
    // Rebuilds the table for capacity slots (a power of two) from entries_.
    void Rehash(size_t capacity);
    void PlaceAll() const;
    void Place(uint64_t hash, uint32_t index) const;
    // The slot that holds index, found along the key's probe sequence.
    size_t SlotOf(uint64_t hash, uint32_t index) const;
    size_t Home(uint64_t hash) const { return static_cast<size_t>(hash >> shift_); }

    mutable std::vector<value_type> entries_;
    mutable std::vector<Slot> slots_;
    unsigned shift_ = 64; // 64 - log2(slots_.size())
    mutable bool sorted_ = true;
};

} // namespace utilkit::cfb
