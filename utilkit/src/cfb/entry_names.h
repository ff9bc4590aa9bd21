// Names of storages and streams inside a compound file: which names are
// valid, and the order the format sorts siblings in (shorter names first,
// equal lengths compared unit by unit after upper-casing). Lookups are
// case-insensitive in that same sense, so siblings are found by their
// upper-cased name.
#pragma once

#include "cfb/cfb_format.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace utilkit::cfb {

// Empty, longer than 31 units, or containing '/', '\\', ':' or '!'.
bool IsValidEntryName(std::u16string_view name);

// The simple upper-case mapping of a unit outside ASCII; units without one
// (and surrogates) map to themselves.
char16_t UpperCaseNonAscii(char16_t unit);

// The simple upper-case mapping of one UTF-16 unit. Names are nearly always
// ASCII, which needs no table.
inline char16_t UpperCaseUnit(char16_t unit) {
    if (unit < 0x80)
        return (unit >= u'a' && unit <= u'z') ? static_cast<char16_t>(unit - 0x20) : unit;
    return UpperCaseNonAscii(unit);
}

// The key under which an entry is found among its siblings: the upper-cased
// name.
using EntryKey = EntryName;

// Names longer than 31 units (never valid) are cut to 31.
inline EntryKey MakeEntryKey(std::u16string_view name) {
    EntryKey key;
    const size_t length = name.size() < kMaxNameLength ? name.size() : kMaxNameLength;
    for (size_t i = 0; i < length; ++i)
        key.push_back(UpperCaseUnit(name[i]));
    return key;
}

// Sibling order over keys: length first, then unit values.
struct EntryKeyLess {
    bool operator()(const EntryKey& a, const EntryKey& b) const {
        if (a.size() != b.size())
            return a.size() < b.size();
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i])
                return a[i] < b[i];
        return false;
    }
};

// A hash of a key with multipliers drawn at random once per process, so
// that no file can be made to put its names on one probe sequence.
uint64_t HashEntryKey(const EntryKey& key);

} // namespace utilkit::cfb
