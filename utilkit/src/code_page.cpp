/*
 * Converts between Windows-1252 bytes and UTF-16 through one 32-entry table for bytes 0x80 to
 * 0x9F; every other byte maps to the code unit of the same value. Decoding indexes the table
 * directly; encoding checks the Latin ranges first and otherwise searches the table linearly,
 * giving 0 for a character without a byte.
 */
#include "code_page.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace utilkit {

namespace {

// Characters of the bytes 0x80 to 0x9F.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t CharacterOf(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : char16_t{byte};
}

// The byte of a character, or 0 when the code page lacks it.
unsigned char ByteOf(char16_t c) {
    // Other code units are looked up in the table, and the position found gives the byte.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<unsigned char>(c);
    const auto found = std::find(kHighControls.begin(), kHighControls.end(), c);
    return found == kHighControls.end()
               ? 0
               : static_cast<unsigned char>(0x80 + (found - kHighControls.begin()));
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

std::u16string Windows1252ToUtf16(std::string_view text) {
    std::u16string result;
    result.reserve(text.size());
    for (const char byte : text)
        result += CharacterOf(static_cast<unsigned char>(byte));
    return result;
}

std::string Utf16ToWindows1252(std::u16string_view text, size_t maxBytes) {
    std::string result;
    result.reserve(std::min(text.size(), maxBytes));
    // Each character gives exactly one byte, so the loop stops at maxBytes: maxBytes 3 on "abcd"
    // gives "abc".
    for (size_t i = 0; i < text.size() && result.size() < maxBytes; ++i) {
        const char16_t c = text[i];
        // A valid pair is consumed as one character; its high half has no byte, so the pair yields
        // a single '?'.
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
            ++i;
        // U+0000 cannot occur inside a zero-terminated text; 0 means "none".
        const unsigned char byte = ByteOf(c);
        result += byte != 0 ? static_cast<char>(byte) : '?';
    }
    return result;
}

} // namespace utilkit
