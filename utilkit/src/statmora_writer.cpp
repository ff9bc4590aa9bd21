// The ".sm1" writer: the maker's spreadsheet data file, a compound file of
// class {D52A313D-BA3D-4227-ADCB-2A42658897B3} with one stream,
// "StatmoraData". The stream is the signature 6326 and then records of a
// 16-bit data length, a 16-bit type and the data, little-endian, ending with
// the end record that close writes.
#include "statmora_rules.h"

#include "code_page.h"
#include "fio_error.h"
#include "table_stream.h"
#include "text_encoding.h"
#include "utilkit/utilkit.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

using utilkit::RecordBytes;
using utilkit::TableStream;

namespace {

constexpr UKGuid kStatmoraClass = {
    0xD52A313D, 0xBA3D, 0x4227, {0xAD, 0xCB, 0x2A, 0x42, 0x65, 0x88, 0x97, 0xB3}};

constexpr uint16_t kSignature = 6326;

namespace record {
constexpr uint16_t kGlobalPrecision = 25;
constexpr uint16_t kColumnInfo = 28;
constexpr uint16_t kVariable = 31;
constexpr uint16_t kHeader = 919;
constexpr uint16_t kCell = 903;
constexpr uint16_t kEnd = 999;
} // namespace record

constexpr uint8_t kTextCell = 0xFF;
constexpr uint8_t kIntegerCell = 0xCB;
constexpr uint8_t kRealCell = 0xC7;

// The cell's size byte counts the kind, the payload and the final zero, so a
// text holds at most 255 - 2 bytes.
constexpr size_t kMaxCellText = 253;
constexpr size_t kMaxConvertedText = 255;
constexpr int32_t kMaxColumn = 0xFFFF;

// The characters a variable name may not contain.
constexpr std::string_view kNotInNames = " #()*+,-/:;<=>^";

bool ValidCell(int32_t row, int32_t column) {
    return row >= 0 && column >= 0 && column <= kMaxColumn;
}

// Data of at most a few hundred bytes, so the 16-bit length always fits.
void PutRecord(TableStream& stream, uint16_t type, const std::vector<uint8_t>& data) {
    RecordBytes(stream.Pending())
        .U16(static_cast<uint16_t>(data.size()))
        .U16(type)
        .Bytes(data.data(), data.size());
    stream.RecordDone();
}

// Cell data up to the payload: row, column, size of the rest, kind.
std::vector<uint8_t> CellStart(int32_t row, int32_t column, size_t payload, uint8_t kind) {
    std::vector<uint8_t> data;
    data.reserve(8 + payload + 1);
    RecordBytes(data).I32(row).U16(column).U8(payload + 2).U8(kind);
    return data;
}

void PutTextCell(TableStream& stream, int32_t row, int32_t column, std::string_view text) {
    std::vector<uint8_t> data = CellStart(row, column, text.size(), kTextCell);
    RecordBytes(data).Bytes(text.data(), text.size()).U8(0);
    PutRecord(stream, record::kCell, data);
}

void PutIntegerCell(TableStream& stream, int32_t row, int32_t column, int32_t value) {
    std::vector<uint8_t> data = CellStart(row, column, 4, kIntegerCell);
    RecordBytes(data).I32(value).U8(0);
    PutRecord(stream, record::kCell, data);
}

void PutRealCell(TableStream& stream, int32_t row, int32_t column, double value, int decimals) {
    std::vector<uint8_t> data = CellStart(row, column, 9, kRealCell);
    RecordBytes(data).U8(decimals).F64(value).U8(0);
    PutRecord(stream, record::kCell, data);
}

// A text with its length in front and a zero byte behind; nothing but the
// length when it is empty.
void PutCountedText(RecordBytes fields, std::string_view text) {
    fields.U16(text.size());
    if (!text.empty())
        fields.Bytes(text.data(), text.size()).U8(0);
}

void PutVariable(TableStream& stream, std::string_view name, std::string_view label) {
    std::vector<uint8_t> data;
    RecordBytes fields(data);
    fields.U32(3).U16(0);
    PutCountedText(fields, name);
    PutCountedText(fields, label);
    fields.U16(0);
    PutRecord(stream, record::kVariable, data);
}

} // namespace

namespace utilkit {

std::string StatmoraVariableName(std::string_view heading) {
    std::string name(heading);
    for (char& c : name)
        if (kNotInNames.find(c) != std::string_view::npos)
            c = '_';
    return name;
}

int StatmoraDecimals(double value) {
    const double magnitude = std::fabs(value);
    if (!std::isfinite(magnitude) || magnitude == 0)
        return 0;
    // Digits before the point (for values of 1 or more).
    const int digits = static_cast<int>(std::trunc(std::log10(magnitude))) + 1;

    // Decimals up to the last non-zero one, at most 13. A fraction within
    // 1e-10 of the next whole number, before or after some digits, is the
    // rounding error of a shorter decimal (2.675 is 2.67499999999999982...).
    constexpr double nearlyOne = 0.9999999999;
    constexpr double negligible = 1e-14;
    constexpr int maxDecimals = 13;
    double fraction = magnitude - std::trunc(magnitude);
    int counted = 0;
    int trailingZeros = 0;
    if (!(fraction > nearlyOne)) {
        while (fraction >= negligible && counted < maxDecimals) {
            ++counted;
            fraction *= 10;
            const double digit = std::trunc(fraction);
            fraction -= digit;
            trailingZeros = digit == 0 ? trailingZeros + 1 : 0;
            if (fraction > nearlyOne)
                break;
        }
    }
    int decimals = counted - trailingZeros;
    // A double holds about 15 significant digits; 14 are shown at most.
    if (digits > 1 && decimals + digits > 14)
        decimals = std::max(0, 14 - digits);
    return decimals;
}

} // namespace utilkit

struct UKStatmoraFile {
    std::unique_ptr<TableStream> stream;
};

extern "C" {

UKStatmoraFile* CreateStatmoraFile(const char16_t* path) {
    std::unique_ptr<TableStream> stream =
        TableStream::Create(path, u"StatmoraData", &kStatmoraClass);
    if (!stream)
        return nullptr;
    auto* file = new (std::nothrow) UKStatmoraFile;
    if (!file) {
        utilkit::SetStorageError(STG_E_INSUFFICIENTMEMORY);
        return nullptr;
    }
    file->stream = std::move(stream);
    RecordBytes(file->stream->Pending()).U16(kSignature);
    std::vector<uint8_t> header;
    RecordBytes(header).U32(4);
    PutRecord(*file->stream, record::kHeader, header);
    return file;
}

bool SMWriteGlobalPrecision(UKStatmoraFile* file, int32_t decimals) {
    if (!file || decimals < 0 || decimals > 0x7FFF)
        return false;
    std::vector<uint8_t> data;
    RecordBytes(data).U16(decimals);
    PutRecord(*file->stream, record::kGlobalPrecision, data);
    return true;
}

bool SMWriteColumnInfo(UKStatmoraFile* file, int32_t column, int32_t width, uint8_t setting1,
                       uint8_t setting2, uint8_t setting3) {
    if (!file || column < 0 || column > kMaxColumn || width < 0 || width > 0xFFFF)
        return false;
    std::vector<uint8_t> data;
    RecordBytes(data).U16(column).U16(width).U8(setting1).U8(setting2).U8(setting3);
    PutRecord(*file->stream, record::kColumnInfo, data);
    return true;
}

bool SMWriteLabelA(UKStatmoraFile* file, int32_t row, int32_t column, const char* text) {
    if (!file || !ValidCell(row, column))
        return false;
    const size_t length = text ? std::strlen(text) : 0;
    if (length == 0)
        return true;
    const std::string_view cell(text, std::min(length, kMaxCellText));
    if (row != 0) {
        PutTextCell(*file->stream, row, column, cell);
        return true;
    }
    // A column heading: the cell holds the variable name, and the heading
    // becomes the variable's label when the name differs from it.
    const std::string name = utilkit::StatmoraVariableName(cell);
    PutVariable(*file->stream, name, name != cell ? cell : std::string_view());
    PutTextCell(*file->stream, row, column, name);
    return true;
}

bool SMWriteLabelW(UKStatmoraFile* file, int32_t row, int32_t column, const char16_t* text) {
    const std::string bytes = utilkit::Utf16ToWindows1252(
        std::u16string_view(text ? text : u"", utilkit::Utf16Length(text)), kMaxConvertedText);
    return SMWriteLabelA(file, row, column, bytes.c_str());
}

bool SMWriteDouble(UKStatmoraFile* file, int32_t row, int32_t column, double value) {
    if (!file || !ValidCell(row, column))
        return false;
    if (std::trunc(value) == value && std::fabs(value) < 2147483647.0)
        PutIntegerCell(*file->stream, row, column, static_cast<int32_t>(value));
    else
        PutRealCell(*file->stream, row, column, value, utilkit::StatmoraDecimals(value));
    return true;
}

bool SMWriteInteger(UKStatmoraFile* file, int32_t row, int32_t column, int32_t value) {
    if (!file || !ValidCell(row, column))
        return false;
    PutIntegerCell(*file->stream, row, column, value);
    return true;
}

bool CloseStatmoraFile(UKStatmoraFile* file) {
    utilkit::ClearFIOError();
    if (!file)
        return false;
    PutRecord(*file->stream, record::kEnd, {});
    const bool complete = file->stream->Finish();
    delete file;
    return complete;
}

} // extern "C"
