// The system code page of the 8-bit table-writer functions: Windows-1252,
// the code page of the Western European Windows installations whose programs
// read these files. Its bytes 0x80 to 0x9F hold typographic characters
// (euro sign, quotation marks, dashes); the rest is Latin-1.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace utilkit {

// Every byte has a character: the five bytes Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the same
// number, as Windows converts them.
std::u16string Windows1252ToUtf16(std::string_view text);

// At most maxBytes bytes; a character the code page lacks (a surrogate pair
// counts as one) becomes "?".
std::string Utf16ToWindows1252(std::u16string_view text, size_t maxBytes);

} // namespace utilkit
