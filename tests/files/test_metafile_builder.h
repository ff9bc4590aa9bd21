// Small WMF and EMF writers for the metafile tests: they lay out headers and
// records byte by byte from the published record layouts, so a test can state
// exactly what a file holds, and damage it on purpose.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace metafile_test {

// Writes the value little-endian, low byte first, and keeps only its low 16 bits: Put16(out,
// 0x1234) appends 0x34 then 0x12.
inline void Put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
// Writes the low half first, so the 32-bit value is little-endian: 0x0300 becomes 00 03 00 00.
inline void Put32(std::vector<uint8_t>& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// The QByteArray is built from the vector's data and size, so the result does not depend on the
// vector staying alive.
inline QByteArray ToBytes(const std::vector<uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// A packed DIB: BITMAPINFOHEADER, colour table, rows bottom-up (height > 0)
// padded to 4 bytes. rows are given top-down as bytes per row, unpadded.
inline std::vector<uint8_t> Dib(int width, int height, int bitCount,
                                const std::vector<uint32_t>& palette,
                                const std::vector<std::vector<uint8_t>>& rowsTopDown) {
    // The 40-byte header fields go in BITMAPINFOHEADER order: size, width, height, one plane, bit
    // count, compression, image size, the two resolution fields, colours used and colours
    // important.
    std::vector<uint8_t> out;
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(width));
    Put32(out, static_cast<uint32_t>(height));
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(bitCount));
    Put32(out, 0); // BI_RGB
    Put32(out, 0);
    Put32(out, 2835);
    Put32(out, 2835);
    // Colours used is set to the palette length, so it always matches the number of table entries
    // written just below.
    Put32(out, static_cast<uint32_t>(palette.size()));
    Put32(out, 0);
    for (uint32_t rgb : palette) // 0xRRGGBB as RGBQUAD: blue, green, red, 0
        Put32(out, rgb & 0xFFFFFF);
    // Each row is rounded up to whole 32-bit words. A width of 4 at 24 bits is 96 bits, and (96 +
    // 31) / 32 * 4 gives 12 bytes. A width of 3 at 24 bits is 72 bits, which also gives 12 bytes:
    // 9 of data and 3 of padding.
    const size_t stride = (static_cast<size_t>(width) * bitCount + 31) / 32 * 4;
    // A negative height marks a top-down bitmap; the row count is the same either way.
    const int rows = height < 0 ? -height : height;
    for (int i = 0; i < rows; ++i) {
        // With a positive height the last given row is written first, which produces the bottom-up
        // order. rowsTopDown must hold at least rows entries.
        const auto& row = rowsTopDown[static_cast<size_t>(height > 0 ? rows - 1 - i : i)];
        std::vector<uint8_t> padded(row);
        // Short rows are zero-padded up to the stride, and longer rows are cut to it, so every row
        // takes exactly stride bytes.
        padded.resize(stride, 0);
        out.insert(out.end(), padded.begin(), padded.end());
    }
    return out;
}

// Records pile up in records_ as they are added. Placeable or Plain then wraps them, on each call,
// in a header and an end record, so one builder can produce both forms.
class WmfBuilder {
public:
    // A record of 16-bit words (negative values as two's complement).
    WmfBuilder& Record(uint16_t function, std::initializer_list<int> words,
                       const std::vector<uint8_t>& tail = {}) {
        // The size is counted in 16-bit words: 2 for the size field, 1 for the function, one per
        // parameter, and the tail rounded up to whole words. Five parameters give 8 words; a
        // 3-byte tail adds 2 more.
        const size_t size = 3 + words.size() + (tail.size() + 1) / 2;
        Put32(records_, static_cast<uint32_t>(size));
        Put16(records_, function);
        for (int word : words)
            Put16(records_, static_cast<uint32_t>(word) & 0xFFFF);
        records_.insert(records_.end(), tail.begin(), tail.end());
        // An odd tail gets one zero byte, so the bytes match the word count and the next record
        // starts on a word.
        if (tail.size() % 2)
            records_.push_back(0);
        return *this;
    }
    // The bytes are appended as they stand, with no size, function or padding. This lets a test
    // write records whose fields disagree with the file.
    WmfBuilder& Raw(const std::vector<uint8_t>& bytes) {
        records_.insert(records_.end(), bytes.begin(), bytes.end());
        return *this;
    }

    // A placeable file with an end record: bounds in logical units.
    QByteArray Placeable(int left, int top, int right, int bottom, int unitsPerInch,
                         int objectCount = 8) const {
        std::vector<uint8_t> out;
        // This writes the placeable key, a zero handle, the four bounds as 16-bit two's
        // complement, the units per inch and a zero reserved field. Together they make 20 bytes
        // before the checksum.
        Put32(out, 0x9AC6CDD7);
        Put16(out, 0);
        for (int v : {left, top, right, bottom})
            Put16(out, static_cast<uint32_t>(v) & 0xFFFF);
        Put16(out, static_cast<uint32_t>(unitsPerInch));
        Put32(out, 0);
        // The checksum is the XOR of the ten little-endian words written so far, the key and
        // reserved halves included.
        uint16_t checksum = 0;
        for (size_t i = 0; i < 20; i += 2)
            checksum ^= static_cast<uint16_t>(out[i] | out[i + 1] << 8);
        Put16(out, checksum);
        // The standard header follows the 22-byte placeable header directly.
        AppendBody(out, objectCount);
        return ToBytes(out);
    }
    // Without the placeable header the file starts with the standard header, so no bounds or units
    // per inch are stated anywhere.
    QByteArray Plain(int objectCount = 8) const {
        std::vector<uint8_t> out;
        AppendBody(out, objectCount);
        return ToBytes(out);
    }

private:
    void AppendBody(std::vector<uint8_t>& out, int objectCount) const {
        // The file size is counted in words: 9 for the header, the records, and 3 for the end
        // record. One 8-word record gives 9 + 8 + 3 = 20.
        const size_t words = 9 + records_.size() / 2 + 3;
        // These fields are the file type, the header size of 9 words, version 0x0300, the file
        // size, the object count, a constant 64 in the largest-record field, and zero parameters.
        Put16(out, 1);
        Put16(out, 9);
        Put16(out, 0x0300);
        Put32(out, static_cast<uint32_t>(words));
        Put16(out, static_cast<uint32_t>(objectCount));
        Put32(out, 64);
        Put16(out, 0);
        out.insert(out.end(), records_.begin(), records_.end());
        // The end record is 3 words long with function 0, and it is counted in the size written
        // above.
        Put32(out, 3); // META_EOF
        Put16(out, 0);
    }
    std::vector<uint8_t> records_;
};

// Each Record call appends one record and counts it. Build places an 88-byte header in front and
// an end record behind, working from the same records_ and count_.
class EmfBuilder {
public:
    // A record of 32-bit values.
    EmfBuilder& Record(uint32_t type, std::initializer_list<int64_t> values,
                       const std::vector<uint8_t>& tail = {}) {
        Put32(records_, type);
        // The size is in bytes: 8 for type and size, 4 per value, and the tail rounded up to 4.
        // Two values and a 6-byte tail give 8 + 8 + 8 = 24.
        Put32(records_, static_cast<uint32_t>(8 + 4 * values.size() + (tail.size() + 3) / 4 * 4));
        for (int64_t v : values)
            Put32(records_, static_cast<uint32_t>(v));
        records_.insert(records_.end(), tail.begin(), tail.end());
        // records_ is always 4-aligned before the tail is added, so this padding brings the bytes
        // into line with the size written above.
        while (records_.size() % 4)
            records_.push_back(0);
        ++count_;
        return *this;
    }
    // Copying the bytes hands over the float's bit pattern unchanged, for use as one of the 32-bit
    // record values.
    static uint32_t Float(float value) {
        uint32_t bits;
        static_assert(sizeof bits == sizeof value);
        __builtin_memcpy(&bits, &value, sizeof bits);
        return bits;
    }

    // A picture of width x height pixels at 96 dpi on a reference device of
    // 96 dpi, so one device pixel is one output pixel.
    QByteArray Build(int width, int height, int handles = 8) const {
        std::vector<uint8_t> out;
        // The total is the 88-byte header, the records, and the 20-byte end record.
        const size_t total = 88 + records_.size() + 20;
        Put32(out, 1);
        Put32(out, 88);
        // The bounds are inclusive device pixels, so a width of 48 spans 0 to 47.
        for (int v : {0, 0, width - 1, height - 1})
            Put32(out, static_cast<uint32_t>(v));
        // The frame is in hundredths of a millimetre at 96 dpi: 48 * 2540 / 96 = 1270. Integer
        // division truncates any remainder.
        for (int v : {0, 0, width * 2540 / 96, height * 2540 / 96})
            Put32(out, static_cast<uint32_t>(v));
        Put32(out, 0x464D4520);
        Put32(out, 0x10000);
        Put32(out, static_cast<uint32_t>(total));
        // The record count includes the header and the end record as well as every added record.
        Put32(out, static_cast<uint32_t>(count_ + 2));
        Put16(out, static_cast<uint32_t>(handles));
        Put16(out, 0);
        Put32(out, 0); // description
        Put32(out, 0);
        Put32(out, 0);   // palette entries
        Put32(out, 960); // device: 960 x 960 pixels on 254 x 254 mm, 96 dpi
        Put32(out, 960);
        Put32(out, 254);
        Put32(out, 254);
        out.insert(out.end(), records_.begin(), records_.end());
        // The end record holds no palette entries, a palette offset of 16, and a final field that
        // repeats the record's size of 20.
        Put32(out, 14); // EMR_EOF
        Put32(out, 20);
        Put32(out, 0);
        Put32(out, 16);
        Put32(out, 20);
        return ToBytes(out);
    }

private:
    std::vector<uint8_t> records_;
    size_t count_ = 0;
};

// Common record numbers.
namespace wmf {
inline constexpr uint16_t SETBKMODE = 0x0102, SETMAPMODE = 0x0103, SETWINDOWORG = 0x020B,
                          SETWINDOWEXT = 0x020C, SELECTOBJECT = 0x012D, DELETEOBJECT = 0x01F0,
                          CREATEPENINDIRECT = 0x02FA, CREATEBRUSHINDIRECT = 0x02FC,
                          RECTANGLE = 0x041B, POLYLINE = 0x0325, POLYGON = 0x0324,
                          STRETCHDIB = 0x0F43, TEXTOUT = 0x0521, CREATEFONTINDIRECT = 0x02FB,
                          INTERSECTCLIPRECT = 0x0416, ELLIPSE = 0x0418;
}
namespace emr {
// These are the EMF record types, written by EmfBuilder::Record as the first 32-bit value of each
// record.
inline constexpr uint32_t POLYLINE16 = 87, POLYGON16 = 86, SETWINDOWEXTEX = 9,
                          SETVIEWPORTEXTEX = 11, SETVIEWPORTORGEX = 12, SETMAPMODE = 17,
                          SETBKMODE = 18, SETBKCOLOR = 25, MOVETOEX = 27, INTERSECTCLIPRECT = 30,
                          SETWORLDTRANSFORM = 35, SELECTOBJECT = 37, CREATEPEN = 38,
                          CREATEBRUSHINDIRECT = 39, DELETEOBJECT = 40, RECTANGLE = 43, LINETO = 54,
                          BEGINPATH = 59, ENDPATH = 60, FILLPATH = 62, STRETCHDIBITS = 81,
                          EXTCREATEFONTINDIRECTW = 82, EXTTEXTOUTW = 84;
}

} // namespace metafile_test
