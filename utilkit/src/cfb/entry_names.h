// Names of storages and streams inside a compound file: which names are
// valid, and the order the format sorts siblings in (shorter names first,
// equal lengths compared unit by unit after upper-casing). Lookups are
// case-insensitive in that same sense, so the map key is the upper-cased name.
#pragma once

#include "cfb/cfb_format.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace utilkit::cfb {

// Empty, longer than 31 units, or containing '/', '\\', ':' or '!'.
bool IsValidEntryName(std::u16string_view name);

// The simple upper-case mapping of one UTF-16 unit; units without one (and
// surrogates) map to themselves.
char16_t UpperCaseUnit(char16_t unit);

// The key under which an entry is found among its siblings: the upper-cased
// name, held inline (names are short, and a directory of thousands of
// entries is looked up often).
struct EntryKey {
    uint8_t length = 0;
    std::array<char16_t, kMaxNameLength> units{};
};

// Names longer than 31 units (never valid) are cut to 31.
EntryKey MakeEntryKey(std::u16string_view name);

// Sibling order over keys: length first, then unit values.
struct EntryKeyLess {
    bool operator()(const EntryKey& a, const EntryKey& b) const {
        if (a.length != b.length)
            return a.length < b.length;
        for (size_t i = 0; i < a.length; ++i)
            if (a.units[i] != b.units[i])
                return a.units[i] < b.units[i];
        return false;
    }
};

} // namespace utilkit::cfb
