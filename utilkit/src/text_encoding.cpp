/*
 * Converts text between UTF-16 and UTF-8 in both directions, turning unpaired surrogates and
 * malformed byte sequences into U+FFFD instead of failing. The fixed-buffer Utf8ToUtf16 converts
 * through the string version and then truncates, so the decoding rules live in one place.
 */
#include "text_encoding.h"

namespace utilkit {

size_t Utf16Length(const char16_t* text) {
    if (!text)
        return 0;
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // A high surrogate followed by a low one forms one code point: D83D DE00 gives 0x10000
            // + (0x3D << 10) + 0x200 = 0x1F600, and the low half is consumed.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    static constexpr char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Continuation bytes, C0 and C1 (which could only start overlong forms), and F5 and above
        // leave extra at -1, so they decode as U+FFFD.
        int extra = -1;
        if (lead < 0x80)
            extra = 0;
        else if (lead >= 0xC2 && lead < 0xE0)
            extra = 1;
        else if (lead >= 0xE0 && lead < 0xF0)
            extra = 2;
        else if (lead >= 0xF0 && lead < 0xF5)
            extra = 3;

        char32_t c = 0xFFFD;
        // On any failure only the lead byte is consumed, so the bytes after it are decoded afresh
        // as possible leads.
        size_t used = 1;
        if (extra == 0) {
            c = lead;
        } else if (extra > 0 && i + static_cast<size_t>(extra) < text.size()) {
            // The lead's payload bits: 0x1F for two-byte, 0x0F for three-byte and 0x07 for
            // four-byte sequences.
            char32_t value = lead & (0x3F >> extra);
            bool valid = true;
            for (int k = 1; valid && k <= extra; ++k) {
                const auto next = static_cast<unsigned char>(text[i + k]);
                valid = (next & 0xC0) == 0x80;
                value = (value << 6) | (next & 0x3F);
            }
            // Refuses overlong forms (E0 80 80 gives 0, under the minimum 0x800), values past
            // U+10FFFF and encoded surrogates.
            if (valid && value >= minimum[extra] && value <= 0x10FFFF &&
                !(value >= 0xD800 && value <= 0xDFFF)) {
                c = value;
                used = static_cast<size_t>(extra) + 1;
            }
        }
        i += used;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

void Utf8ToUtf16(std::string_view text, char16_t* destination, uint32_t capacity) {
    if (capacity == 0)
        return;
    const std::u16string wide = Utf8ToUtf16(text);
    size_t n = wide.size() < capacity - 1 ? wide.size() : capacity - 1;
    // A high surrogate whose low partner was cut off is dropped rather than left unpaired.
    if (n > 0 && n < wide.size() && wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF)
        --n;
    wide.copy(destination, n);
    destination[n] = 0;
}

} // namespace utilkit
