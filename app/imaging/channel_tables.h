// Point operations as look-up tables: a table of 256 results per channel,
// applied to every byte of a 24-bit image. Most point operations of the Image
// menu reduce to one table (the same for all channels) or three.
#pragma once

#include "imaging/pixel_access.h"

#include <array>
#include <cstdint>

using LevelTable = std::array<uint8_t, 256>;

// The table that leaves every value as it is.
LevelTable IdentityTable();

// Clamps to 0..255: below 0 gives 0, above 255 gives 255.
inline uint8_t ClampByte(int value) {
    return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// destination byte = table[source byte] for every channel byte. Source and
// destination must have the same size (false otherwise, nothing written);
// they may be the same pixels. Row padding is neither read nor written.
bool MapAllChannels(const ConstPixelView& source, const PixelView& destination,
                    const LevelTable& table);

// The same with a table per channel.
bool MapChannels(const ConstPixelView& source, const PixelView& destination, const LevelTable& blue,
                 const LevelTable& green, const LevelTable& red);

// A copy of `source` (Format_BGR888) mapped through the tables; null when
// source is null or memory runs out.
QImage MappedImage(const QImage& source, const LevelTable& table);
QImage MappedImage(const QImage& source, const LevelTable& blue, const LevelTable& green,
                   const LevelTable& red);
