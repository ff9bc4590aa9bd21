/*
 * Encodes and decodes the tagged records declared in the header. RecordWriter turns typed values
 * into little-endian bytes and appends each one to its buffer as a length, a tag and the data.
 * RecordReader walks such bytes back into tag and data spans, and the Read functions convert those
 * spans. The fixed-size readers refuse data of the wrong size. Writing needs a little-endian host,
 * which AppendRaw checks at compile time, and the readers copy bytes in that same native order.
 * The reader's spans point into the caller's bytes, so those bytes must outlive them.
 */
#include "formats/document_records.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

// Copies the value's in-memory bytes, which on the asserted little-endian host are already in
// record order.
template <typename T> void AppendRaw(std::vector<uint8_t>& bytes, T value) {
    static_assert(std::endian::native == std::endian::little, "records are little-endian");
    const auto* raw = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// The bytes of one number, as a record holds it.
template <typename T> std::vector<uint8_t> RawBytes(T value) {
    std::vector<uint8_t> bytes;
    AppendRaw(bytes, value);
    return bytes;
}

// Record data can start at any byte offset, so the value is copied with memcpy rather than read
// through a cast pointer.
template <typename T> bool LoadExact(std::span<const uint8_t> data, T& value) {
    if (data.size() != sizeof(T))
        return false;
    std::memcpy(&value, data.data(), sizeof(T));
    return true;
}

// With capacity 5, "abcdefg" becomes 4 characters plus the zero, 10 bytes; a capacity of 0 or less
// keeps the whole text.
std::vector<uint8_t> Utf16WithZero(const QString& text, int capacity) {
    const qsizetype characters =
        capacity > 0 ? std::min<qsizetype>(text.size(), capacity - 1) : text.size();
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(characters + 1) * 2);
    for (qsizetype i = 0; i < characters; ++i)
        AppendUInt16(bytes, text.at(i).unicode());
    AppendUInt16(bytes, 0);
    return bytes;
}

} // namespace

void AppendUInt16(std::vector<uint8_t>& bytes, uint16_t value) {
    AppendRaw(bytes, value);
}

void AppendUInt32(std::vector<uint8_t>& bytes, uint32_t value) {
    AppendRaw(bytes, value);
}

uint16_t LoadUInt16(const uint8_t* bytes) {
    // bytes[1] is promoted to int before the shift, so the high byte is not lost.
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint32_t LoadUInt32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void RecordWriter::add(uint16_t tag, std::span<const uint8_t> data) {
    // Longer data are cut without notice; the cut length always fits the 2-byte length field.
    const size_t length = std::min<size_t>(data.size(), MaxRecordLength);
    AppendUInt16(buffer, static_cast<uint16_t>(length));
    AppendUInt16(buffer, tag);
    buffer.insert(buffer.end(), data.begin(), data.begin() + static_cast<ptrdiff_t>(length));
}

void RecordWriter::addSplit(uint16_t tag, uint16_t continuationTag, std::span<const uint8_t> data,
                            uint32_t chunkAlignment) {
    // The largest multiple of the alignment within the limit: 65,535 for 1, 65,534 for 2 and
    // 65,520 for 16. An alignment of 0 counts as 1.
    const size_t chunk = MaxRecordLength - MaxRecordLength % std::max<uint32_t>(chunkAlignment, 1);
    size_t offset = 0;
    uint16_t currentTag = tag;
    // A do-while loop, so empty data still produce one record of length 0 under tag.
    do {
        const size_t length = std::min(chunk, data.size() - offset);
        add(currentTag, data.subspan(offset, length));
        offset += length;
        currentTag = continuationTag;
    } while (offset < data.size());
}

void RecordWriter::addBool(uint16_t tag, bool value) {
    const uint8_t byte = value ? 1 : 0;
    add(tag, std::span(&byte, 1));
}

void RecordWriter::addInt16(uint16_t tag, int16_t value) {
    add(tag, RawBytes(value));
}

void RecordWriter::addInt32(uint16_t tag, int32_t value) {
    add(tag, RawBytes(value));
}

void RecordWriter::addFloat(uint16_t tag, float value) {
    add(tag, RawBytes(value));
}

void RecordWriter::addDouble(uint16_t tag, double value) {
    add(tag, RawBytes(value));
}

void RecordWriter::addPoint(uint16_t tag, QPointF point) {
    addPoint(tag, point.x(), point.y());
}

void RecordWriter::addPoint(uint16_t tag, double x, double y) {
    std::vector<uint8_t> data;
    AppendRaw(data, x);
    AppendRaw(data, y);
    add(tag, data);
}

void RecordWriter::addRect(uint16_t tag, const QRect& rect) {
    // A RECT's right and bottom lie just outside it, QRect's on its last
    // pixel. right() and bottom() are read as stored: width() could overflow.
    std::vector<uint8_t> data;
    AppendRaw(data, static_cast<int32_t>(rect.left()));
    AppendRaw(data, static_cast<int32_t>(rect.top()));
    // Widened to 64 bits before adding 1 so that right() == INT_MAX cannot overflow; QRect(0, 0,
    // 10, 5) is written as 0, 0, 10, 5.
    AppendRaw(data, static_cast<uint32_t>(static_cast<int64_t>(rect.right()) + 1));
    AppendRaw(data, static_cast<uint32_t>(static_cast<int64_t>(rect.bottom()) + 1));
    add(tag, data);
}

void RecordWriter::addString(uint16_t tag, const QString& text, int capacity) {
    add(tag, Utf16WithZero(text, capacity));
}

std::optional<Record> RecordReader::next() {
    // truncated() is set only when 1 to 3 stray bytes remain; ending exactly at the end is clean.
    if (rest.size() < 4) {
        cutShort = !rest.empty();
        rest = {};
        return std::nullopt;
    }
    const uint16_t length = LoadUInt16(rest.data());
    const uint16_t tag = LoadUInt16(rest.data() + 2);
    // The subtraction cannot wrap because at least 4 bytes remain here.
    if (rest.size() - 4 < length) {
        cutShort = true;
        rest = {};
        return std::nullopt;
    }
    Record record{tag, rest.subspan(4, length)};
    rest = rest.subspan(4 + static_cast<size_t>(length));
    return record;
}

bool ReadBool(std::span<const uint8_t> data, bool& value) {
    if (data.size() != 1)
        return false;
    // Any nonzero byte reads as true.
    value = data[0] != 0;
    return true;
}

bool ReadInt16(std::span<const uint8_t> data, int16_t& value) {
    return LoadExact(data, value);
}

bool ReadUInt16(std::span<const uint8_t> data, uint16_t& value) {
    return LoadExact(data, value);
}

bool ReadInt32(std::span<const uint8_t> data, int32_t& value) {
    return LoadExact(data, value);
}

bool ReadFloat(std::span<const uint8_t> data, float& value) {
    return LoadExact(data, value);
}

bool ReadDouble(std::span<const uint8_t> data, double& value) {
    return LoadExact(data, value);
}

bool ReadPoint(std::span<const uint8_t> data, double& x, double& y) {
    if (data.size() != 16)
        return false;
    std::memcpy(&x, data.data(), 8);
    std::memcpy(&y, data.data() + 8, 8);
    return true;
}

bool ReadPoint(std::span<const uint8_t> data, QPointF& value) {
    double x = 0;
    double y = 0;
    if (!ReadPoint(data, x, y))
        return false;
    value = QPointF(x, y);
    return true;
}

bool ReadRect(std::span<const uint8_t> data, QRect& value) {
    if (data.size() != 16)
        return false;
    std::array<int32_t, 4> sides{};
    ReadInt32Array(data, sides);
    // Built from its corners, so that no size is computed from damaged
    // numbers; 64-bit so that the step inside cannot overflow.
    auto inside = [](int32_t side) {
        // Steps the outside edge back onto the last pixel: 10 becomes 9, while INT32_MIN stays
        // INT32_MIN instead of wrapping.
        return static_cast<int>(std::max<int64_t>(static_cast<int64_t>(side) - 1, INT32_MIN));
    };
    // Sides 0, 0, 10, 5 give corners (0, 0) and (9, 4), a 10 by 5 rectangle, which undoes addRect.
    value = QRect(QPoint(sides[0], sides[1]), QPoint(inside(sides[2]), inside(sides[3])));
    return true;
}

void ReadInt32Array(std::span<const uint8_t> data, std::span<int32_t> values) {
    // Ten bytes of data give 2 values; the last 2 bytes are ignored, and entries beyond the count
    // keep their content.
    const size_t count = std::min(values.size(), data.size() / 4);
    for (size_t i = 0; i < count; ++i)
        values[i] = static_cast<int32_t>(LoadUInt32(data.data() + 4 * i));
}

QString ReadString(std::span<const uint8_t> data, int capacity) {
    // Integer division drops an odd last byte.
    size_t characters = data.size() / 2;
    if (capacity > 0)
        characters = std::min(characters, static_cast<size_t>(capacity - 1));
    QString text;
    text.reserve(static_cast<qsizetype>(characters));
    for (size_t i = 0; i < characters; ++i) {
        const uint16_t unit = LoadUInt16(data.data() + 2 * i);
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}
