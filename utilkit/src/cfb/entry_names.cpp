#include "cfb/entry_names.h"

#include <algorithm>
#include <clocale>
#include <cwctype>

namespace utilkit::cfb {

namespace {

// glibc's C.UTF-8 carries the Unicode simple case mappings and, unlike the
// process locale, does not change under the program's feet.
locale_t CaseLocale() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    return locale;
}

} // namespace

bool IsValidEntryName(std::u16string_view name) {
    if (name.empty() || name.size() > kMaxNameLength)
        return false;
    for (char16_t unit : name)
        if (unit == u'/' || unit == u'\\' || unit == u':' || unit == u'!' || unit == 0)
            return false;
    return true;
}

char16_t UpperCaseUnit(char16_t unit) {
    if (unit < 0x80)
        return (unit >= u'a' && unit <= u'z') ? static_cast<char16_t>(unit - 0x20) : unit;
    if (unit >= 0xD800 && unit <= 0xDFFF)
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

EntryKey MakeEntryKey(std::u16string_view name) {
    EntryKey key;
    key.length = static_cast<uint8_t>(std::min(name.size(), kMaxNameLength));
    for (size_t i = 0; i < key.length; ++i)
        key.units[i] = UpperCaseUnit(name[i]);
    return key;
}

} // namespace utilkit::cfb
