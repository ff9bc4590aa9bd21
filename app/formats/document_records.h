// Tagged records: the layout shared by the document's data stream, the
// options file and the measurements-list stream. Each record is a 2-byte
// length (of the data only), a 2-byte tag and the data; integers are
// little-endian, strings UTF-16LE with their terminating zero.
//
// A record holds at most 65,535 bytes. Data that do not fit are written as
// the first 65,535 bytes under the record's own tag, then continuation
// records under a second tag: a reader that knows only the short form skips
// the continuations by their length and loses nothing else.
#pragma once

#include <QPointF>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

inline constexpr uint32_t MaxRecordLength = 65535;

// Appends records to a growing byte buffer.
class RecordWriter {
public:
    // Writes one record; data longer than MaxRecordLength are cut (callers
    // that can hold more use addSplit).
    void add(uint16_t tag, std::span<const uint8_t> data);
    // Writes data of any length: the first part under tag, the rest in
    // records under continuationTag, each as full as the limit allows.
    // chunkAlignment keeps items (points of 16 bytes, characters) whole in
    // each record.
    void addSplit(uint16_t tag, uint16_t continuationTag, std::span<const uint8_t> data,
                  uint32_t chunkAlignment = 1);
    void addBool(uint16_t tag, bool value);
    void addInt16(uint16_t tag, int16_t value);
    void addInt32(uint16_t tag, int32_t value);
    void addFloat(uint16_t tag, float value);
    void addDouble(uint16_t tag, double value);
    void addPoint(uint16_t tag, QPointF point);
    void addPoint(uint16_t tag, double x, double y);
    void addRect(uint16_t tag, const QRect& rect); // left, top, right, bottom as ints
    // UTF-16LE with the terminating zero, cut to capacity - 1 characters.
    void addString(uint16_t tag, const QString& text, int capacity);

    const std::vector<uint8_t>& bytes() const { return buffer; }
    std::vector<uint8_t> take() { return std::move(buffer); }

private:
    std::vector<uint8_t> buffer;
};

struct Record {
    uint16_t tag = 0;
    std::span<const uint8_t> data;
};

// Walks the records of a byte span. A record whose length reaches past the
// end of the span ends the walk (truncated() then tells).
class RecordReader {
public:
    explicit RecordReader(std::span<const uint8_t> bytes) : rest(bytes) {}
    std::optional<Record> next();
    bool truncated() const { return cutShort; }

private:
    std::span<const uint8_t> rest;
    bool cutShort = false;
};

// Fixed-size readers: nothing is stored unless the record has exactly the
// field's size, so a damaged length never spills into a neighbour.
bool ReadBool(std::span<const uint8_t> data, bool& value);
bool ReadInt16(std::span<const uint8_t> data, int16_t& value);
bool ReadUInt16(std::span<const uint8_t> data, uint16_t& value);
bool ReadInt32(std::span<const uint8_t> data, int32_t& value);
bool ReadFloat(std::span<const uint8_t> data, float& value);
bool ReadDouble(std::span<const uint8_t> data, double& value);
bool ReadPoint(std::span<const uint8_t> data, QPointF& value);
bool ReadPoint(std::span<const uint8_t> data, double& x, double& y);
bool ReadRect(std::span<const uint8_t> data, QRect& value);
// Reads n little-endian values of 4 or 8 bytes from data (any length: values
// beyond the data keep their current content).
void ReadInt32Array(std::span<const uint8_t> data, std::span<int32_t> values);

// UTF-16LE text up to its first zero (or the end of the data; an odd last
// byte is ignored), cut to capacity - 1 characters. capacity 0: no limit.
QString ReadString(std::span<const uint8_t> data, int capacity = 0);

// Little-endian helpers for code that builds or checks records by hand.
void AppendUInt16(std::vector<uint8_t>& bytes, uint16_t value);
void AppendUInt32(std::vector<uint8_t>& bytes, uint32_t value);
uint16_t LoadUInt16(const uint8_t* bytes);
uint32_t LoadUInt32(const uint8_t* bytes);
