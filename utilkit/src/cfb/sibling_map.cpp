#include "cfb/sibling_map.h"

#include <algorithm>
#include <bit>

namespace utilkit::cfb {

namespace {

constexpr size_t kInitialSlots = 8;

uint32_t Fragment(uint64_t hash) {
    // The home slot comes from the top bits; these come from below them.
    return static_cast<uint32_t>(hash >> 8);
}

} // namespace

Node* SiblingMap::Find(const EntryKey& key) const {
    if (entries_.empty())
        return nullptr;
    const uint64_t hash = HashEntryKey(key);
    const uint32_t fragment = Fragment(hash);
    const size_t mask = slots_.size() - 1;
    for (size_t i = Home(hash);; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.index == 0)
            return nullptr;
        if (slot.fragment == fragment && entries_[slot.index - 1].first == key)
            return entries_[slot.index - 1].second;
    }
}

bool SiblingMap::Insert(const EntryKey& key, Node* node) {
    // At most half full, so probe sequences stay short.
    if (2 * (entries_.size() + 1) > slots_.size())
        Rehash(std::max(kInitialSlots, 2 * slots_.size()));
    const uint64_t hash = HashEntryKey(key);
    const uint32_t fragment = Fragment(hash);
    const size_t mask = slots_.size() - 1;
    size_t i = Home(hash);
    for (; slots_[i].index != 0; i = (i + 1) & mask)
        if (slots_[i].fragment == fragment && entries_[slots_[i].index - 1].first == key)
            return false;
    entries_.emplace_back(key, node);
    if (sorted_ && entries_.size() > 1 && !EntryKeyLess()(entries_[entries_.size() - 2].first, key))
        sorted_ = false;
    slots_[i] = Slot{fragment, static_cast<uint32_t>(entries_.size())};
    return true;
}

bool SiblingMap::Erase(const EntryKey& key) {
    if (entries_.empty())
        return false;
    const uint64_t hash = HashEntryKey(key);
    const uint32_t fragment = Fragment(hash);
    const size_t mask = slots_.size() - 1;
    size_t hole = Home(hash);
    for (;; hole = (hole + 1) & mask) {
        const Slot& slot = slots_[hole];
        if (slot.index == 0)
            return false;
        if (slot.fragment == fragment && entries_[slot.index - 1].first == key)
            break;
    }
    const uint32_t index = slots_[hole].index;
    // Backward-shift deletion: move later members of the probe run into
    // the hole while that keeps them reachable from their home slot.
    for (size_t next = (hole + 1) & mask; slots_[next].index != 0; next = (next + 1) & mask) {
        const size_t home = Home(HashEntryKey(entries_[slots_[next].index - 1].first));
        // Movable when home does not lie cyclically in (hole, next].
        const bool homeInRange =
            hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
        if (!homeInRange) {
            slots_[hole] = slots_[next];
            hole = next;
        }
    }
    slots_[hole] = Slot{0, 0};

    // The last entry takes the erased one's place.
    const auto last = static_cast<uint32_t>(entries_.size());
    if (index != last) {
        slots_[SlotOf(HashEntryKey(entries_[last - 1].first), last)].index = index;
        entries_[index - 1] = entries_[last - 1];
        sorted_ = false;
    }
    entries_.pop_back();
    return true;
}

void SiblingMap::SortNow() const {
    std::sort(entries_.begin(), entries_.end(), [](const value_type& a, const value_type& b) {
        return EntryKeyLess()(a.first, b.first);
    });
    // Positions changed: the table is refilled where it is, so an ordered
    // walk never allocates.
    std::fill(slots_.begin(), slots_.end(), Slot{0, 0});
    PlaceAll();
    sorted_ = true;
}

void SiblingMap::Rehash(size_t capacity) {
    std::vector<Slot> slots(capacity, Slot{0, 0});
    slots_.swap(slots);
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(capacity));
    PlaceAll();
}

void SiblingMap::PlaceAll() const {
    for (size_t i = 0; i < entries_.size(); ++i)
        Place(HashEntryKey(entries_[i].first), static_cast<uint32_t>(i + 1));
}

void SiblingMap::Place(uint64_t hash, uint32_t index) const {
    const size_t mask = slots_.size() - 1;
    size_t i = Home(hash);
    while (slots_[i].index != 0)
        i = (i + 1) & mask;
    slots_[i] = Slot{Fragment(hash), index};
}

size_t SiblingMap::SlotOf(uint64_t hash, uint32_t index) const {
    const size_t mask = slots_.size() - 1;
    size_t i = Home(hash);
    while (slots_[i].index != index)
        i = (i + 1) & mask;
    return i;
}

} // namespace utilkit::cfb
