// Conversions between the library's UTF-16 strings and the UTF-8 of the file
// system and of the C library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace utilkit {

// Length of a zero-terminated UTF-16 string; 0 for null.
size_t Utf16Length(const char16_t* text);

// UTF-16 to UTF-8. Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
inline std::string Utf16ToUtf8(const char16_t* text) {
    return Utf16ToUtf8(std::u16string_view(text ? text : u"", Utf16Length(text)));
}

// UTF-8 to UTF-16. Invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

// UTF-8 into a fixed-capacity UTF-16 buffer, truncated to capacity - 1
// characters (never splitting a surrogate pair) and terminated.
void Utf8ToUtf16(std::string_view text, char16_t* destination, uint32_t capacity);

} // namespace utilkit
