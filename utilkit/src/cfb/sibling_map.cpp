/*
 * Keeps siblings in two arrays. entries holds (key pointer, node) pairs densely. slots is a
 * power-of-two open-addressing table holding the top 32 bits of each key's hash and the entry's
 * position plus one. Lookups probe linearly from the home slot, comparing hash halves before
 * touching keys. Insert appends and tracks whether order survived. Erase moves the last entry into
 * the gap and closes the slot run by backward shifting, so no tombstones exist. Sort reorders
 * entries and rebuilds the slots, since every position changes.
 */
#include "cfb/sibling_map.h"

#include "cfb/compound_model.h"

#include <algorithm>
#include <bit>

namespace utilkit::cfb {

namespace {

constexpr size_t kInitialSlots = 8;

// Home takes the top bits of this half, so the same value serves every table size.
uint32_t High(uint64_t hash) {
    return static_cast<uint32_t>(hash >> 32);
}

const std::vector<SiblingMap::value_type>& NoEntries() {
    static const std::vector<SiblingMap::value_type> none;
    return none;
}

} // namespace

const std::vector<SiblingMap::value_type>& SiblingMap::Unordered() const {
    return table_ ? table_->entries : NoEntries();
}

const std::vector<SiblingMap::value_type>& SiblingMap::Sorted() const {
    if (!table_)
        return NoEntries();
    if (!table_->sorted)
        table_->Sort();
    return table_->entries;
}

Node* SiblingMap::Find(const EntryKey& key) const {
    if (!table_ || table_->entries.empty())
        return nullptr;
    const Table& t = *table_;
    const uint32_t high = High(HashEntryKey(key));
    // Terminates because the table is at most half full, so an empty slot always lies ahead.
    for (size_t i = t.Home(high);; i = (i + 1) & t.Mask()) {
        const Slot& slot = t.slots[i];
        if (slot.index == 0)
            return nullptr;
        if (slot.high == high && *t.entries[slot.index - 1].first == key)
            return t.entries[slot.index - 1].second;
    }
}

bool SiblingMap::Insert(Node* node) {
    if (!table_)
        table_ = std::make_unique<Table>();
    Table& t = *table_;
    const EntryKey& key = node->key;
    // At most half full, so probe sequences stay short.
    if (2 * (t.entries.size() + 1) > t.slots.size())
        t.Rehash(std::max(kInitialSlots, 2 * t.slots.size()));
    const uint32_t high = High(HashEntryKey(key));
    size_t i = t.Home(high);
    for (; t.slots[i].index != 0; i = (i + 1) & t.Mask())
        if (t.slots[i].high == high && *t.entries[t.slots[i].index - 1].first == key)
            return false;
    t.entries.emplace_back(&key, node);
    // An append keeps order only when the new key sorts after the previous last entry; otherwise
    // the next ordered walk sorts.
    if (t.sorted && t.entries.size() > 1 &&
        !EntryKeyLess()(*t.entries[t.entries.size() - 2].first, key))
        t.sorted = false;
    // The new size equals the new entry's position plus one.
    t.slots[i] = Slot{high, static_cast<uint32_t>(t.entries.size())};
    return true;
}

bool SiblingMap::Erase(const EntryKey& key) {
    if (!table_ || table_->entries.empty())
        return false;
    Table& t = *table_;
    const uint32_t high = High(HashEntryKey(key));
    size_t hole = t.Home(high);
    for (;; hole = (hole + 1) & t.Mask()) {
        const Slot& slot = t.slots[hole];
        if (slot.index == 0)
            return false;
        if (slot.high == high && *t.entries[slot.index - 1].first == key)
            break;
    }
    const uint32_t index = t.slots[hole].index;
    // Backward-shift deletion: move later members of the probe run into
    // the hole while that keeps them reachable from their home slot.
    for (size_t next = (hole + 1) & t.Mask(); t.slots[next].index != 0;
         next = (next + 1) & t.Mask()) {
        const size_t home = t.Home(t.slots[next].high);
        // Movable when home does not lie cyclically in (hole, next].
        const bool homeInRange =
            hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
        if (!homeInRange) {
            t.slots[hole] = t.slots[next];
            hole = next;
        }
    }
    t.slots[hole] = Slot{0, 0};

    // The last entry takes the erased one's place.
    const auto last = static_cast<uint32_t>(t.entries.size());
    if (index != last) {
        // SlotOf finds the last entry's slot by its old index, and that slot is pointed at the
        // freed position.
        t.slots[t.SlotOf(High(HashEntryKey(*t.entries[last - 1].first)), last)].index = index;
        t.entries[index - 1] = t.entries[last - 1];
        t.sorted = false;
    }
    t.entries.pop_back();
    return true;
}

void SiblingMap::Table::Sort() {
    std::sort(entries.begin(), entries.end(), [](const value_type& a, const value_type& b) {
        return EntryKeyLess()(*a.first, *b.first);
    });
    // Positions changed: the table is refilled where it is, so an ordered
    // walk never allocates.
    std::fill(slots.begin(), slots.end(), Slot{0, 0});
    // The slots were emptied first, so Place sees no stale index.
    for (size_t i = 0; i < entries.size(); ++i)
        Place(High(HashEntryKey(*entries[i].first)), static_cast<uint32_t>(i + 1));
    sorted = true;
}

void SiblingMap::Table::Rehash(size_t capacity) {
    std::vector<Slot> old(capacity, Slot{0, 0});
    slots.swap(old);
    // capacity is a power of two, so this is its log2: 16 slots give 4 bits.
    bits = static_cast<unsigned>(std::countr_zero(capacity));
    // Only hash halves and indices move; no key is read.
    for (const Slot& slot : old)
        if (slot.index != 0)
            Place(slot.high, slot.index);
}

void SiblingMap::Table::Place(uint32_t high, uint32_t index) {
    size_t i = Home(high);
    while (slots[i].index != 0)
        i = (i + 1) & Mask();
    slots[i] = Slot{high, index};
}

size_t SiblingMap::Table::SlotOf(uint32_t high, uint32_t slotIndex) const {
    size_t i = Home(high);
    while (slots[i].index != slotIndex)
        i = (i + 1) & Mask();
    return i;
}

} // namespace utilkit::cfb
