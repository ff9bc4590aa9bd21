// The CSV writer: delimited UTF-16LE text without a byte-order mark, written
// through a buffer into a staged file (see staged_file.h).
//
// Cells arrive row by row, left to right. Before each cell the writer moves
// to it: one line feed per row down (the column starting again at 0), then
// one list separator per column across. A skipped cell so leaves an empty
// field, and nothing follows the last cell of a row or the last row.
#include "code_page.h"
#include "fio_error.h"
#include "staged_file.h"
#include "text_encoding.h"
#include "utilkit/utilkit.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

struct UKCSVFile {
    utilkit::StagedFile staged;
    std::vector<uint8_t> buffer;
    int32_t row = 0;
    int32_t column = 0;
    // Whether a cell was written at (row, column): the next one must lie after it.
    bool cellHere = false;
    bool failed = false;
    int error = 0; // errno of the write that failed
};

namespace {

constexpr size_t kFlushSize = 64 * 1024;

void Flush(UKCSVFile* file) {
    const uint8_t* data = file->buffer.data();
    size_t left = file->buffer.size();
    while (left > 0 && !file->failed) {
        const ssize_t put = write(file->staged.Descriptor(), data, left);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            file->failed = true;
            file->error = put < 0 ? errno : EIO;
        } else {
            data += put;
            left -= static_cast<size_t>(put);
        }
    }
    file->buffer.clear();
}

void PutCharacter(UKCSVFile* file, char16_t c) {
    file->buffer.push_back(static_cast<uint8_t>(c & 0xFF));
    file->buffer.push_back(static_cast<uint8_t>(c >> 8));
}

void PutText(UKCSVFile* file, std::u16string_view text) {
    for (const char16_t c : text)
        PutCharacter(file, c);
    if (file->buffer.size() >= kFlushSize)
        Flush(file);
}

// Moves to the cell; false (nothing written) when it lies before the
// current position or on a cell already written.
bool MoveTo(UKCSVFile* file, int32_t row, int32_t column) {
    if (!file || file->failed)
        return false;
    if (row < file->row || (row == file->row && column < file->column) ||
        (row == file->row && column == file->column && file->cellHere))
        return false;
    for (; file->row < row; ++file->row) {
        PutCharacter(file, u'\n');
        file->column = 0;
    }
    const char16_t separator = GetsList();
    for (; file->column < column; ++file->column)
        PutCharacter(file, separator);
    file->cellHere = true;
    return true;
}

bool WriteLabel(UKCSVFile* file, int32_t row, int32_t column, std::u16string_view text) {
    if (!MoveTo(file, row, column))
        return false;
    const char16_t quote = text.find(u'"') == std::u16string_view::npos ? u'"' : u'\'';
    PutCharacter(file, quote);
    PutText(file, text);
    PutCharacter(file, quote);
    return !file->failed;
}

} // namespace

extern "C" {

UKCSVFile* CreateCSVFile(const char16_t* path) {
    utilkit::ClearFIOError();
    if (!path || !path[0]) {
        utilkit::SetOSError(ENOENT);
        return nullptr;
    }
    auto* file = new (std::nothrow) UKCSVFile;
    if (!file) {
        utilkit::SetOSError(ENOMEM);
        return nullptr;
    }
    if (const int error = file->staged.Begin(utilkit::Utf16ToUtf8(path)); error != 0) {
        delete file;
        utilkit::SetOSError(error);
        return nullptr;
    }
    file->buffer.reserve(kFlushSize + 1024);
    return file;
}

bool CSVWriteLabelW(UKCSVFile* file, int32_t row, int32_t column, const char16_t* text) {
    return WriteLabel(file, row, column,
                      std::u16string_view(text ? text : u"", utilkit::Utf16Length(text)));
}

bool CSVWriteLabelA(UKCSVFile* file, int32_t row, int32_t column, const char* text) {
    return WriteLabel(file, row, column, utilkit::Windows1252ToUtf16(text ? text : ""));
}

bool CSVWriteDouble(UKCSVFile* file, int32_t row, int32_t column, double value) {
    if (!MoveTo(file, row, column))
        return false;
    // Room for every digit of the largest double with 12 decimals.
    char16_t text[400];
    DoubleToStr(text, sizeof text / sizeof text[0], value, -1);
    PutText(file, std::u16string_view(text, utilkit::Utf16Length(text)));
    return !file->failed;
}

bool CSVWriteInteger(UKCSVFile* file, int32_t row, int32_t column, int32_t value) {
    if (!MoveTo(file, row, column))
        return false;
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    for (const char* c = digits; c != end; ++c)
        PutCharacter(file, static_cast<char16_t>(*c));
    if (file->buffer.size() >= kFlushSize)
        Flush(file);
    return !file->failed;
}

bool CloseCSVFile(UKCSVFile* file) {
    utilkit::ClearFIOError();
    if (!file)
        return false;
    Flush(file);
    bool complete = !file->failed;
    if (!complete) {
        file->staged.Discard();
        utilkit::SetOSError(file->error);
    } else if (const int error = file->staged.Complete(); error != 0) {
        utilkit::SetOSError(error);
        complete = false;
    }
    delete file;
    return complete;
}

} // extern "C"
