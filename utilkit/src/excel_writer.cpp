// The Excel 97-2003 writer: a BIFF8 workbook with one worksheet in the
// compound-file stream "Workbook".
//
// Create writes the whole workbook globals substream at once, with the sheet's
// BOUNDSHEET pointing nowhere yet, and opens the worksheet substream. Cells
// follow as LABEL, NUMBER and RK records, after one DIMENSIONS record. Close
// ends the sheet and goes back to fill in the sheet's position and its
// dimensions.
//
// The shared string table stays empty (texts live in LABEL records), which
// every reader accepts and which keeps writing a single pass.
#include "code_page.h"
#include "fio_error.h"
#include "table_stream.h"
#include "text_encoding.h"
#include "utilkit/utilkit.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

using utilkit::RecordBytes;
using utilkit::TableStream;

namespace {

namespace record {
constexpr uint16_t kEof = 0x000A;
constexpr uint16_t kProtect = 0x0012;
constexpr uint16_t kPassword = 0x0013;
constexpr uint16_t kPrecision = 0x000E;
constexpr uint16_t kWindowProtect = 0x0019;
constexpr uint16_t kDateMode = 0x0022;
constexpr uint16_t kFont = 0x0031;
constexpr uint16_t kWindow1 = 0x003D;
constexpr uint16_t kBackup = 0x0040;
constexpr uint16_t kCodePage = 0x0042;
constexpr uint16_t kDefColWidth = 0x0055;
constexpr uint16_t kWriteAccess = 0x005C;
constexpr uint16_t kColInfo = 0x007D;
constexpr uint16_t kWsBool = 0x0081;
constexpr uint16_t kBoundSheet = 0x0085;
constexpr uint16_t kCountry = 0x008C;
constexpr uint16_t kHideObj = 0x008D;
constexpr uint16_t kFnGroupCount = 0x009C;
constexpr uint16_t kMms = 0x00C1;
constexpr uint16_t kBookBool = 0x00DA;
constexpr uint16_t kXf = 0x00E0;
constexpr uint16_t kInterfaceHdr = 0x00E1;
constexpr uint16_t kInterfaceEnd = 0x00E2;
constexpr uint16_t kSst = 0x00FC;
constexpr uint16_t kExtSst = 0x00FF;
constexpr uint16_t kTabId = 0x013D;
constexpr uint16_t kDsf = 0x0161;
constexpr uint16_t kProt4Rev = 0x01AF;
constexpr uint16_t kRefreshAll = 0x01B7;
constexpr uint16_t kProt4RevPass = 0x01BC;
constexpr uint16_t kDimensions = 0x0200;
constexpr uint16_t kNumber = 0x0203;
constexpr uint16_t kLabel = 0x0204;
constexpr uint16_t kRk = 0x027E;
constexpr uint16_t kStyle = 0x0293;
constexpr uint16_t kBof = 0x0809;
} // namespace record

constexpr uint16_t kBiff8 = 0x0600;
constexpr uint16_t kWorkbookGlobals = 0x0005;
constexpr uint16_t kWorksheet = 0x0010;
constexpr uint16_t kUnicodeCodePage = 1200;

// The cell formats the cell records name: 1 for numbers and 4 for labels are
// among the 15 style formats every workbook starts with, 15 (for integers)
// is the default cell format. All of them show Arial 10 in the General format.
constexpr uint16_t kNumberXf = 1;
constexpr uint16_t kLabelXf = 4;
constexpr uint16_t kIntegerXf = 15;

constexpr int32_t kRowCount = 65536;
constexpr int32_t kColumnCount = 256;
// A LABEL record holds at most 255 characters.
constexpr size_t kMaxLabelLength = 255;
constexpr int32_t kMaxColumnWidth = 255;
// RK integers are signed 30-bit numbers.
constexpr int32_t kRkLimit = 1 << 29;

// One BIFF record: its header, then the fields the caller adds; the length is
// filled in when the record goes out of scope, which must be before the
// buffer is handed on (TableStream::RecordDone).
class Record {
public:
    Record(std::vector<uint8_t>& out, uint16_t id) : out_(out) {
        RecordBytes(out).U16(id).U16(0);
        start_ = out.size();
    }
    ~Record() {
        const size_t length = out_.size() - start_;
        out_[start_ - 2] = static_cast<uint8_t>(length & 0xFF);
        out_[start_ - 1] = static_cast<uint8_t>(length >> 8);
    }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    RecordBytes Fields() { return RecordBytes(out_); }

private:
    std::vector<uint8_t>& out_;
    size_t start_;
};

void Put16(std::vector<uint8_t>& out, uint16_t id, uint16_t value) {
    Record(out, id).Fields().U16(value);
}

void PutBof(std::vector<uint8_t>& out, uint16_t substreamType) {
    // Build, year, file history flags and the lowest BIFF version that read
    // the file.
    Record(out, record::kBof)
        .Fields()
        .U16(kBiff8)
        .U16(substreamType)
        .U16(0x20D4)
        .U16(0x07CD)
        .U32(0x0000C0C1)
        .U32(0x00000306);
}

void PutWriteAccess(std::vector<uint8_t>& out) {
    // The name of the writer, padded with spaces to the record's fixed size.
    constexpr std::string_view writer = "Orvalis";
    constexpr size_t size = 112;
    Record access(out, record::kWriteAccess);
    access.Fields().U16(writer.size()).U8(0).Bytes(writer.data(), writer.size());
    for (size_t used = 3 + writer.size(); used < size; ++used)
        access.Fields().U8(' ');
}

void PutWindow1(std::vector<uint8_t>& out) {
    // Position and size in twips, then: scroll bars and sheet tabs shown,
    // sheet 0 active and first, one sheet selected, tab bar 60 % wide.
    Record(out, record::kWindow1)
        .Fields()
        .U16(0x0168)
        .U16(0x001E)
        .U16(0x4000)
        .U16(0x2000)
        .U16(0x0038)
        .U16(0)
        .U16(0)
        .U16(1)
        .U16(600);
}

void PutFont(std::vector<uint8_t>& out) {
    constexpr std::string_view name = "Arial";
    Record(out, record::kFont)
        .Fields()
        .U16(10 * 20) // height in twentieths of a point
        .U16(0)       // not italic, not struck out
        .U16(0x7FFF)  // the window text colour
        .U16(400)     // normal weight
        .U16(0)       // no super- or subscript
        .U8(0)        // not underlined
        .U8(0)        // family
        .U8(0)        // character set
        .U8(0)
        .U8(name.size())
        .U8(0) // 8-bit characters
        .Bytes(name.data(), name.size());
}

// An XF record in the General number format: vertical alignment at the
// bottom, no borders, the default pattern colours.
void PutXf(std::vector<uint8_t>& out, uint16_t font, bool style, uint8_t attributesUsed) {
    // Locked; a style XF has no parent (0xFFF), a cell XF the Normal style.
    const uint16_t flags = style ? 0xFFF5 : 0x0001;
    Record(out, record::kXf)
        .Fields()
        .U16(font)
        .U16(0)
        .U16(flags)
        .U8(0x20)
        .U8(0)
        .U8(0)
        .U8(attributesUsed)
        .U32(0)
        .U32(0)
        .U16(64 | (65 << 7));
}

void PutWorkbookGlobals(std::vector<uint8_t>& out, uint64_t base, uint64_t* sheetPositionField) {
    PutBof(out, kWorkbookGlobals);
    Put16(out, record::kInterfaceHdr, kUnicodeCodePage);
    Put16(out, record::kMms, 0);
    Record(out, record::kInterfaceEnd);
    PutWriteAccess(out);
    Put16(out, record::kCodePage, kUnicodeCodePage);
    Put16(out, record::kDsf, 0);
    Put16(out, record::kTabId, 1);
    Put16(out, record::kFnGroupCount, 14);
    Put16(out, record::kWindowProtect, 0);
    Put16(out, record::kProtect, 0);
    Put16(out, record::kPassword, 0);
    Put16(out, record::kProt4Rev, 0);
    Put16(out, record::kProt4RevPass, 0);
    PutWindow1(out);
    Put16(out, record::kBackup, 0);
    Put16(out, record::kHideObj, 0);
    Put16(out, record::kDateMode, 0);
    Put16(out, record::kPrecision, 1);
    Put16(out, record::kRefreshAll, 0);
    Put16(out, record::kBookBool, 0);
    // Font 4 does not exist in BIFF; the XFs below use fonts 0 to 2.
    for (int font = 0; font < 4; ++font)
        PutFont(out);
    // No FORMAT record: every XF uses the built-in General format, which a
    // workbook never stores.
    // The 16 XFs every workbook starts with: Normal, the row and column
    // outline-level styles (of which only the font counts), then the
    // default cell format.
    PutXf(out, 0, true, 0x00);
    for (uint16_t font : {1, 1, 2, 2})
        PutXf(out, font, true, 0xF4);
    for (int i = 5; i < 15; ++i)
        PutXf(out, 0, true, 0xF4);
    PutXf(out, 0, false, 0x00);
    // The built-in Normal style on XF 0.
    Record(out, record::kStyle).Fields().U16(0x8000).U8(0).U8(0xFF);
    {
        constexpr std::string_view name = "Sheet1";
        Record sheet(out, record::kBoundSheet);
        *sheetPositionField = base + out.size();
        // Stream position (filled in at close), visible, a worksheet.
        sheet.Fields().U32(0).U8(0).U8(0).U8(name.size()).U8(0).Bytes(name.data(), name.size());
    }
    Record(out, record::kCountry).Fields().U16(1).U16(1);
    Record(out, record::kSst).Fields().U32(0).U32(0);
    Put16(out, record::kExtSst, 8); // strings per bucket; no buckets
    Record(out, record::kEof);
}

} // namespace

struct UKExcelFile {
    std::unique_ptr<TableStream> stream;
    uint64_t sheetPositionField = 0;
    uint64_t sheetStart = 0;
    uint64_t dimensionsRecord = 0;
    bool anyCell = false;
    int32_t lastRow = 0;
    int32_t lastColumn = 0;
};

namespace {

// Starts a cell record at (row, column): DIMENSIONS first when this is the
// first cell. False for a cell outside the sheet.
bool BeginCell(UKExcelFile* file, int32_t row, int32_t column) {
    if (!file || row < 0 || row >= kRowCount || column < 0 || column >= kColumnCount)
        return false;
    if (!file->anyCell) {
        file->dimensionsRecord = file->stream->Position();
        // Rewritten at close, when the used range is known.
        Record(file->stream->Pending(), record::kDimensions)
            .Fields()
            .U32(0)
            .U32(0)
            .U16(0)
            .U16(0)
            .U16(0);
        file->anyCell = true;
    }
    file->lastRow = std::max(file->lastRow, row);
    file->lastColumn = std::max(file->lastColumn, column);
    return true;
}

void PutNumber(UKExcelFile* file, int32_t row, int32_t column, double value) {
    Record(file->stream->Pending(), record::kNumber)
        .Fields()
        .U16(row)
        .U16(column)
        .U16(kNumberXf)
        .F64(value);
    file->stream->RecordDone();
}

} // namespace

extern "C" {

UKExcelFile* CreateExcelFile(const char16_t* path) {
    std::unique_ptr<TableStream> stream = TableStream::Create(path, u"Workbook", nullptr);
    if (!stream)
        return nullptr;
    auto* file = new (std::nothrow) UKExcelFile;
    if (!file) {
        utilkit::SetStorageError(STG_E_INSUFFICIENTMEMORY);
        return nullptr;
    }
    file->stream = std::move(stream);
    std::vector<uint8_t>& out = file->stream->Pending();
    PutWorkbookGlobals(out, file->stream->Position() - out.size(), &file->sheetPositionField);
    file->sheetStart = file->stream->Position();
    PutBof(out, kWorksheet);
    Put16(out, record::kWsBool, 0x04C1);
    file->stream->RecordDone();
    return file;
}

bool ExcelWriteLabelW(UKExcelFile* file, int32_t row, int32_t column, const char16_t* text) {
    size_t length = utilkit::Utf16Length(text);
    if (length == 0)
        return file != nullptr;
    if (!BeginCell(file, row, column))
        return false;
    if (length > kMaxLabelLength) {
        length = kMaxLabelLength;
        // Never half a surrogate pair.
        if (text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF)
            --length;
    }
    {
        Record label(file->stream->Pending(), record::kLabel);
        label.Fields().U16(row).U16(column).U16(kLabelXf).U16(length).U8(1);
        for (size_t i = 0; i < length; ++i)
            label.Fields().U16(text[i]);
    }
    file->stream->RecordDone();
    return true;
}

bool ExcelWriteLabelA(UKExcelFile* file, int32_t row, int32_t column, const char* text) {
    if (!BeginCell(file, row, column))
        return false;
    const char* bytes = text ? text : "";
    const size_t length = std::min(std::strlen(bytes), kMaxLabelLength);
    Record(file->stream->Pending(), record::kLabel)
        .Fields()
        .U16(row)
        .U16(column)
        .U16(kLabelXf)
        .U16(length)
        .U8(0)
        .Bytes(bytes, length);
    file->stream->RecordDone();
    return true;
}

bool ExcelWriteDouble(UKExcelFile* file, int32_t row, int32_t column, double value) {
    if (!BeginCell(file, row, column))
        return false;
    PutNumber(file, row, column, value);
    return true;
}

bool ExcelWriteInteger(UKExcelFile* file, int32_t row, int32_t column, int32_t value) {
    if (!BeginCell(file, row, column))
        return false;
    if (value < 0 || value >= kRkLimit) {
        PutNumber(file, row, column, value);
        return true;
    }
    // An integer RK value: the number shifted left by two, bit 1 set.
    Record(file->stream->Pending(), record::kRk)
        .Fields()
        .U16(row)
        .U16(column)
        .U16(kIntegerXf)
        .U32(static_cast<uint32_t>(value) * 4 + 2);
    file->stream->RecordDone();
    return true;
}

bool ExcelWriteColumnWidth(UKExcelFile* file, int32_t column, int32_t width) {
    if (!file || column < 0 || column >= kColumnCount)
        return false;
    const int32_t characters = std::clamp(width, 0, kMaxColumnWidth);
    // First and last column, width in 1/256 of a character, the default cell
    // format, no options.
    Record(file->stream->Pending(), record::kColInfo)
        .Fields()
        .U16(column)
        .U16(column)
        .U16(characters * 256)
        .U16(kIntegerXf)
        .U16(0)
        .U16(0);
    file->stream->RecordDone();
    return true;
}

bool ExcelWriteDefaultColumnWidth(UKExcelFile* file, int32_t width) {
    if (!file)
        return false;
    Put16(file->stream->Pending(), record::kDefColWidth, std::clamp(width, 0, kMaxColumnWidth));
    file->stream->RecordDone();
    return true;
}

bool CloseExcelFile(UKExcelFile* file) {
    utilkit::ClearFIOError();
    if (!file)
        return false;
    TableStream& stream = *file->stream;
    Record(stream.Pending(), record::kEof);

    std::vector<uint8_t> field;
    RecordBytes(field).U32(static_cast<uint32_t>(file->sheetStart));
    stream.Overwrite(file->sheetPositionField, field);
    if (file->anyCell) {
        std::vector<uint8_t> dimensions;
        Record(dimensions, record::kDimensions)
            .Fields()
            .U32(0)
            .U32(file->lastRow + 1)
            .U16(0)
            .U16(file->lastColumn + 1)
            .U16(0);
        stream.Overwrite(file->dimensionsRecord, dimensions);
    }
    const bool complete = stream.Finish();
    delete file;
    return complete;
}

} // extern "C"
