// Bounded UTF-16 string helpers. Every writer takes the destination's capacity
// in characters (terminator included) and truncates silently; a capacity of 0
// writes nothing and one above INT32_MAX is refused with the destination
// emptied, since no buffer of the program is that large and such a value is a
// sign of a negative length passed through an unsigned parameter.
#include "text_encoding.h"
#include "utilkit/utilkit.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <locale.h>
#include <string>
#include <string_view>
#include <wctype.h>

namespace {

constexpr uint32_t largestCapacity = 2147483647u;

// False when nothing may be written; empties the destination for an absurd
// capacity so the caller never reads stale text.
bool UsableCapacity(char16_t* destination, uint32_t capacity) {
    if (!destination || capacity == 0)
        return false;
    if (capacity > largestCapacity) {
        destination[0] = 0;
        return false;
    }
    return true;
}

std::u16string_view View(const char16_t* text) {
    return text ? std::u16string_view(text, utilkit::Utf16Length(text)) : std::u16string_view();
}

// Copies text to a place in the destination; the text may lie anywhere,
// also inside the destination, since its length is known beforehand.
void Place(char16_t* at, std::u16string_view text) {
    if (!text.empty())
        std::memmove(at, text.data(), text.size() * sizeof(char16_t));
}

bool Overlaps(std::u16string_view text, const char16_t* start, size_t length) {
    const std::less<const char16_t*> before;
    return before(text.data(), start + length) && before(start, text.data() + text.size());
}

// Case folding for StrEqualI: the C.UTF-8 locale's lower-case mapping covers
// all of Unicode, independently of the locale the process runs in. Without
// it only ASCII letters fold.
locale_t FoldingLocale() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return locale;
}

char32_t NextCodePoint(std::u16string_view text, size_t& i) {
    char32_t c = text[i++];
    if (c >= 0xD800 && c <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
    return c;
}

char32_t Lower(char32_t c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    const locale_t locale = FoldingLocale();
    if (!locale)
        return c;
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale));
}

} // namespace

extern "C" {

void StrCopy(char16_t* destination, uint32_t capacity, const char16_t* source) {
    if (!UsableCapacity(destination, capacity))
        return;
    const std::u16string_view text = View(source).substr(0, capacity - 1);
    Place(destination, text);
    destination[text.size()] = 0;
}

void StrAppend(char16_t* destination, uint32_t capacity, const char16_t* source) {
    if (!UsableCapacity(destination, capacity))
        return;
    // A destination not terminated within its capacity is cut like any
    // other result.
    const size_t length = std::find(destination, destination + (capacity - 1), u'\0') - destination;
    const std::u16string_view text = View(source).substr(0, capacity - 1 - length);
    Place(destination + length, text);
    destination[length + text.size()] = 0;
}

void StrConcat(char16_t* destination, uint32_t capacity, const char16_t* first,
               const char16_t* second) {
    if (!UsableCapacity(destination, capacity))
        return;
    std::u16string_view head = View(first).substr(0, capacity - 1);
    const std::u16string_view tail = View(second).substr(0, capacity - 1 - head.size());
    // The tail goes in first, so a head that is the destination itself stays
    // intact; any other head in its way is set aside.
    std::u16string spare;
    if (Overlaps(head, destination + head.size(), tail.size())) {
        spare.assign(head);
        head = spare;
    }
    Place(destination + head.size(), tail);
    Place(destination, head);
    destination[head.size() + tail.size()] = 0;
}

int32_t StrLength(const char16_t* text) {
    return static_cast<int32_t>(std::min<size_t>(utilkit::Utf16Length(text), largestCapacity));
}

void StrDelete(char16_t* text, int32_t position, int32_t count) {
    if (!text || position < 0 || count <= 0)
        return;
    const size_t length = utilkit::Utf16Length(text);
    const auto start = static_cast<size_t>(position);
    if (start >= length)
        return;
    const size_t removed = std::min(static_cast<size_t>(count), length - start);
    // Moves the tail and its terminator down.
    std::memmove(text + start, text + start + removed,
                 (length - start - removed + 1) * sizeof(char16_t));
}

bool StrEqual(const char16_t* first, const char16_t* second) {
    return View(first) == View(second);
}

bool StrEqualI(const char16_t* first, const char16_t* second) {
    const std::u16string_view a = View(first);
    const std::u16string_view b = View(second);
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size())
        if (Lower(NextCodePoint(a, i)) != Lower(NextCodePoint(b, j)))
            return false;
    return i == a.size() && j == b.size();
}

int32_t StrSearch(const char16_t* text, const char16_t* pattern) {
    const size_t found = View(text).find(View(pattern));
    if (found == std::u16string_view::npos || found > largestCapacity)
        return -1;
    return static_cast<int32_t>(found);
}

} // extern "C"
