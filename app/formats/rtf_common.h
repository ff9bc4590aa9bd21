// What the RTF writer and reader share: code page 1252, the characters the
// text drops, the size limits and the format of a run of text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace rtf {

// Code page 1252: bytes 0x80 to 0x9F; the rest equals Latin-1. Undefined
// bytes map to themselves, as Windows' own conversion does.
inline constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

inline char16_t FromCp1252(uint8_t byte) {
    return byte >= 0x80 && byte <= 0x9F ? Cp1252High[byte - 0x80] : char16_t(byte);
}

inline std::optional<uint8_t> ToCp1252(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return uint8_t(c);
    for (size_t i = 0; i < Cp1252High.size(); ++i)
        if (Cp1252High[i] == c && c > 0xFF)
            return uint8_t(0x80 + i);
    return std::nullopt;
}

// Control characters have no place in the text; tabs do.
inline bool IsDroppedControl(char16_t c) {
    return (c < 0x20 && c != u'\t') || c == 0x7F;
}

// RTF's default font size is 12 points (\fs24).
constexpr int DefaultHalfPoints = 24;
// Sizes a rich-edit control accepts: 1 to 1638 points.
constexpr int MaxHalfPoints = 3276;

struct RunFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = DefaultHalfPoints;
    int colorIndex = 0; // 0: the automatic colour
    int fontIndex = 0;
    bool operator==(const RunFormat&) const = default;
};

} // namespace rtf
