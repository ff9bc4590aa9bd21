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

// One record appended to the stream's buffer: its length and type, then the
// fields the caller adds; the length is filled in when the record goes out
// of scope, before the buffer is handed on. Records hold at most a few
// hundred bytes, so the 16-bit length always fits.
class Record {
public:
    Record(TableStream& stream, uint16_t type) : stream_(stream), out_(stream.Pending()) {
        RecordBytes(out_).U16(0).U16(type);
        start_ = out_.size();
    }
    ~Record() {
        const size_t length = out_.size() - start_;
        out_[start_ - 4] = static_cast<uint8_t>(length & 0xFF);
        out_[start_ - 3] = static_cast<uint8_t>(length >> 8);
        stream_.RecordDone();
    }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    RecordBytes Fields() { return RecordBytes(out_); }

private:
    TableStream& stream_;
    std::vector<uint8_t>& out_;
    size_t start_;
};

// A cell up to its payload: row, column, size of the rest (kind, payload and
// the final zero), kind.
RecordBytes CellStart(Record& cell, int32_t row, int32_t column, size_t payload, uint8_t kind) {
    return cell.Fields().I32(row).U16(column).U8(payload + 2).U8(kind);
}

void PutTextCell(TableStream& stream, int32_t row, int32_t column, std::string_view text) {
    Record cell(stream, record::kCell);
    CellStart(cell, row, column, text.size(), kTextCell).Bytes(text.data(), text.size()).U8(0);
}

void PutIntegerCell(TableStream& stream, int32_t row, int32_t column, int32_t value) {
    Record cell(stream, record::kCell);
    CellStart(cell, row, column, 4, kIntegerCell).I32(value).U8(0);
}

void PutRealCell(TableStream& stream, int32_t row, int32_t column, double value, int decimals) {
    Record cell(stream, record::kCell);
    CellStart(cell, row, column, 9, kRealCell).U8(decimals).F64(value).U8(0);
}

// A text with its length in front and a zero byte behind; nothing but the
// length when it is empty.
void PutCountedText(RecordBytes fields, std::string_view text) {
    fields.U16(text.size());
    if (!text.empty())
        fields.Bytes(text.data(), text.size()).U8(0);
}

void PutVariable(TableStream& stream, std::string_view name, std::string_view label) {
    Record variable(stream, record::kVariable);
    variable.Fields().U32(3).U16(0);
    PutCountedText(variable.Fields(), name);
    PutCountedText(variable.Fields(), label);
    variable.Fields().U16(0);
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
    Record(*file->stream, record::kHeader).Fields().U32(4);
    return file;
}

bool SMWriteGlobalPrecision(UKStatmoraFile* file, int32_t decimals) {
    if (!file || decimals < 0 || decimals > 0x7FFF)
        return false;
    Record(*file->stream, record::kGlobalPrecision).Fields().U16(decimals);
    return true;
}

bool SMWriteColumnInfo(UKStatmoraFile* file, int32_t column, int32_t width, uint8_t setting1,
                       uint8_t setting2, uint8_t setting3) {
    if (!file || column < 0 || column > kMaxColumn || width < 0 || width > 0xFFFF)
        return false;
    Record(*file->stream, record::kColumnInfo)
        .Fields()
        .U16(column)
        .U16(width)
        .U8(setting1)
        .U8(setting2)
        .U8(setting3);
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
    Record(*file->stream, record::kEnd);
    const bool complete = file->stream->Finish();
    delete file;
    return complete;
}

} // extern "C"
