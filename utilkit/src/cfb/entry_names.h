// Names of storages and streams inside a compound file: which names are
// valid, and the order the format sorts siblings in (shorter names first,
// equal lengths compared unit by unit after upper-casing). Lookups are
// case-insensitive in that same sense, so the map key is the upper-cased name.
#pragma once

#include <string>
#include <string_view>

namespace utilkit::cfb {

// Empty, longer than 31 units, or containing '/', '\\', ':' or '!'.
bool IsValidEntryName(std::u16string_view name);

// The simple upper-case mapping of one UTF-16 unit; units without one (and
// surrogates) map to themselves.
char16_t UpperCaseUnit(char16_t unit);

// The key under which an entry is found among its siblings.
std::u16string EntryKey(std::u16string_view name);

// Sibling order over keys: length first, then unit values.
struct EntryKeyLess {
    bool operator()(const std::u16string& a, const std::u16string& b) const {
        if (a.size() != b.size())
            return a.size() < b.size();
        return a < b;
    }
};

} // namespace utilkit::cfb
