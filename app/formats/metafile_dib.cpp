// Device-independent bitmaps inside metafile records: BITMAPCOREHEADER and
// BITMAPINFOHEADER (and its V4/V5 extensions), 1, 4, 8, 16, 24 and 32 bits per
// pixel, uncompressed or with bit fields.
#include "formats/metafile_player.h"
#include "formats/metafile_state.h"

#include <bit>

namespace metafile {

namespace {

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr uint32_t DIB_RGB_COLORS = 0;

// tableOffset counts from the start of the header. tableEntrySize is 3 for a 12-byte core header
// and 4 for the longer headers.
struct DibHeader {
    uint32_t headerSize = 0;
    int64_t width = 0;
    int64_t height = 0; // positive: rows stored bottom-up
    uint32_t bitCount = 0;
    uint32_t compression = BI_RGB;
    uint32_t colorsUsed = 0;
    uint32_t masks[3] = {0, 0, 0};
    size_t tableOffset = 0; // where the colour table starts
    size_t tableEntrySize = 4;
    size_t tableEntries = 0;
};

// Tells the header forms apart by their first field alone: 12 bytes is a core header, 40 or more
// is an info header or one of its extensions, and any other size is damaged. The reads are checked
// together through reader.ok() afterwards, before any of their values is trusted.
DibStatus ReadHeader(RecordReader& reader, DibHeader& header) {
    header.headerSize = reader.u32(0);
    if (!reader.ok())
        return DibStatus::Damaged;
    if (header.headerSize == 12) {
        header.width = reader.u16(4);
        header.height = reader.i16(6);
        header.bitCount = reader.u16(10);
        header.tableEntrySize = 3;
        header.tableOffset = 12;
    } else if (header.headerSize >= 40) {
        header.width = reader.i32(4);
        header.height = reader.i32(8);
        header.bitCount = reader.u16(14);
        header.compression = reader.u32(16);
        header.colorsUsed = reader.u32(32);
        header.tableOffset = header.headerSize;
        if (header.compression == BI_BITFIELDS) {
            // A plain header is followed by the masks; later versions hold them.
            for (size_t i = 0; i < 3; ++i)
                header.masks[i] = reader.u32(40 + 4 * i);
            // Only the 40-byte header has its three masks after it; the longer headers hold them,
            // so for those the table starts right at headerSize.
            if (header.headerSize == 40)
                header.tableOffset += 12;
        }
    } else {
        return DibStatus::Damaged;
    }
    if (!reader.ok() || !reader.has(0, header.tableOffset))
        return DibStatus::Damaged;
    // The width must be positive and the height non-zero; the height's sign only tells the row
    // order.
    if (header.width <= 0 || header.height == 0 || header.height == INT32_MIN)
        return DibStatus::Damaged;
    switch (header.bitCount) {
    case 1:
    case 4:
    case 8:
        // With colorsUsed 0 the table is full size. For example, 4 bits per pixel gives 16
        // entries.
        header.tableEntries = header.colorsUsed != 0 ? header.colorsUsed : 1u << header.bitCount;
        break;
    case 16:
    case 24:
    case 32:
        header.tableEntries = header.colorsUsed; // an optional table, unused
        break;
    default:
        return DibStatus::Damaged;
    }
    // Bit fields with the wrong depth are damaged, and that check runs before compressions this
    // code does not decode are reported as unsupported.
    if (header.compression == BI_BITFIELDS && header.bitCount != 16 && header.bitCount != 32)
        return DibStatus::Damaged;
    if (header.compression != BI_RGB && header.compression != BI_BITFIELDS)
        return DibStatus::Unsupported; // RLE, JPEG, PNG
    return DibStatus::Ok;
}

// One channel from a bit-field mask, scaled to 0..255.
uint32_t Channel(uint32_t pixel, uint32_t mask) {
    // A zero mask yields a channel of 0.
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const uint32_t value = (pixel & mask) >> shift;
    const uint32_t maximum = mask >> shift;
    // Rounds to the nearest value of 0..255. For example, mask 0x7C00 gives a shift of 10 and a
    // maximum of 31. A value of 16 then becomes (16·255 + 15) / 31 = 132.
    return maximum == 0 ? 0 : (value * 255 + maximum / 2) / maximum;
}

} // namespace

// info holds the header and colour table, and bits holds the pixel rows. Once the header is read,
// the status is set to Damaged, so every early return below reports damage unless it sets
// Unsupported itself.
DecodedDib DecodeDib(std::span<const uint8_t> info, std::span<const uint8_t> bits, uint32_t usage) {
    DecodedDib result;
    RecordReader reader(info);
    DibHeader header;
    result.status = ReadHeader(reader, header);
    if (result.status != DibStatus::Ok)
        return result;
    result.status = DibStatus::Damaged;

    const uint64_t width = static_cast<uint64_t>(header.width);
    const uint64_t height =
        static_cast<uint64_t>(header.height < 0 ? -header.height : header.height);
    // Each row is padded to a multiple of 4 bytes. For example, 10 pixels at 24 bits take 240
    // bits, so the stride is (240 + 31) / 32 · 4 = 32 bytes.
    const uint64_t stride = (width * header.bitCount + 31) / 32 * 4;
    // The rows must be in the record: that also bounds the image's size by the
    // file's.
    if (width > MetafileMaxSide * 4ull || height > MetafileMaxSide * 4ull ||
        stride * height > bits.size())
        return result;

    std::vector<QRgb> table;
    if (header.bitCount <= 8) {
        if (usage != DIB_RGB_COLORS) {
            result.status = DibStatus::Unsupported; // indices into a palette we do not keep
            return result;
        }
        // The table is read with at most 256 entries, but it is sized 2^bitCount. That way every
        // index a pixel can hold has a slot, and slots the file does not fill stay black.
        const size_t entries = std::min<size_t>(header.tableEntries, 256);
        if (!reader.has(header.tableOffset, entries * header.tableEntrySize))
            return result;
        table.resize(size_t(1) << header.bitCount, qRgb(0, 0, 0));
        for (size_t i = 0; i < entries; ++i) {
            const size_t at = header.tableOffset + i * header.tableEntrySize;
            table[i] = qRgb(reader.u8(at + 2), reader.u8(at + 1), reader.u8(at));
        }
    }
    uint32_t masks[3] = {header.masks[0], header.masks[1], header.masks[2]};
    // Uncompressed 16-bit pixels are 5-5-5 RGB, so fixed masks stand in for the file's.
    if (header.compression == BI_RGB && header.bitCount == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    }

    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    if (image.isNull())
        return result;
    // With a positive height the first stored row is the bottom of the picture, so rows are
    // written from the last scan line upwards.
    result.bottomUp = header.height > 0;
    for (uint64_t row = 0; row < height; ++row) {
        const uint8_t* in = bits.data() + row * stride;
        const int y = static_cast<int>(result.bottomUp ? height - 1 - row : row);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (uint64_t x = 0; x < width; ++x) {
            switch (header.bitCount) {
            case 1:
                out[x] = table[(in[x / 8] >> (7 - x % 8)) & 1];
                break;
            case 4:
                out[x] = table[(in[x / 2] >> (x % 2 ? 0 : 4)) & 0xF];
                break;
            case 8:
                out[x] = table[in[x]];
                break;
            case 16: {
                // 16-bit pixels are little-endian, low byte first.
                const uint32_t pixel = in[2 * x] | in[2 * x + 1] << 8;
                out[x] = qRgb(Channel(pixel, masks[0]), Channel(pixel, masks[1]),
                              Channel(pixel, masks[2]));
                break;
            }
            case 24:
                out[x] = qRgb(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
                break;
            case 32: {
                const uint8_t* p = in + 4 * x;
                if (header.compression == BI_BITFIELDS) {
                    const uint32_t pixel =
                        p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
                    out[x] = qRgb(Channel(pixel, masks[0]), Channel(pixel, masks[1]),
                                  Channel(pixel, masks[2]));
                } else {
                    out[x] = qRgb(p[2], p[1], p[0]);
                }
                break;
            }
            }
        }
    }
    result.image = std::move(image);
    result.status = DibStatus::Ok;
    return result;
}

// Splits a packed bitmap, where the header, the table and the rows lie in one block, into the two
// spans DecodeDib takes. With a usage other than RGB colours, table entries are 2 bytes each. For
// example, a 40-byte header with 8 bits and colorsUsed 0 has 256 · 4 bytes of table, so the rows
// start at 1064.
DecodedDib DecodePackedDib(std::span<const uint8_t> packed, uint32_t usage) {
    RecordReader reader(packed);
    DibHeader header;
    DecodedDib result;
    result.status = ReadHeader(reader, header);
    if (result.status != DibStatus::Ok)
        return result;
    const size_t entrySize = usage == DIB_RGB_COLORS ? header.tableEntrySize : 2;
    // Computed in 64 bits, so a huge colorsUsed cannot wrap the offset past the size check.
    const uint64_t bitsOffset = header.tableOffset + uint64_t(header.tableEntries) * entrySize;
    if (bitsOffset > packed.size()) {
        result.status = DibStatus::Damaged;
        return result;
    }
    return DecodeDib(packed.first(static_cast<size_t>(bitsOffset)),
                     packed.subspan(static_cast<size_t>(bitsOffset)), usage);
}

} // namespace metafile
