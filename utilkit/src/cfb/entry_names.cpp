#include "cfb/entry_names.h"

#include <clocale>
#include <cwctype>
#include <random>

namespace utilkit::cfb {

namespace {

// glibc's C.UTF-8 carries the Unicode simple case mappings and, unlike the
// process locale, does not change under the program's feet.
locale_t CaseLocale() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    return locale;
}

// One odd multiplier per unit position and one for the length. The sum of
// products, kept to its high bits, is a universal hash (multiply-shift over
// vectors): two different names share a probe slot with a probability set
// by the table size alone, whatever names a file chooses.
struct HashMultipliers {
    std::array<uint64_t, kMaxNameLength + 1> values;
    HashMultipliers() {
        std::seed_seq seed{Entropy(), Entropy()};
        std::mt19937_64 generator(seed);
        for (uint64_t& value : values)
            value = generator() | 1;
    }

    static uint32_t Entropy() {
        try {
            return std::random_device()();
        } catch (...) {
            // No entropy source: the address of the table still varies with
            // every run when the address space is randomised.
            static const int anchor = 0;
            return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&anchor) >> 4);
        }
    }
};

} // namespace

bool IsValidEntryName(std::u16string_view name) {
    if (name.empty() || name.size() > kMaxNameLength)
        return false;
    for (char16_t unit : name)
        if (unit == u'/' || unit == u'\\' || unit == u':' || unit == u'!' || unit == 0)
            return false;
    return true;
}

char16_t UpperCaseNonAscii(char16_t unit) {
    if (unit < 0x80 || (unit >= 0xD800 && unit <= 0xDFFF))
        return unit;
    const locale_t locale = CaseLocale();
    if (locale == locale_t(0)) {
        // Latin-1 fallback when the locale is missing.
        if ((unit >= 0xE0 && unit <= 0xFE && unit != 0xF7))
            return static_cast<char16_t>(unit - 0x20);
        return unit;
    }
    const wint_t upper = towupper_l(static_cast<wint_t>(unit), locale);
    return upper <= 0xFFFF ? static_cast<char16_t>(upper) : unit;
}

uint64_t HashEntryKey(const EntryKey& key) {
    static const HashMultipliers multipliers;
    uint64_t hash = multipliers.values[kMaxNameLength] * (key.size() + 1);
    for (size_t i = 0; i < key.size(); ++i)
        hash += multipliers.values[i] * (static_cast<uint64_t>(key[i]) + 1);
    return hash;
}

} // namespace utilkit::cfb
