// The CSV writer: delimited UTF-16LE text without a byte-order mark, written
// through a buffer into a staged file (see staged_file.h).
//
// Cells arrive row by row, left to right. Before each cell the writer moves
// to it: one line feed per row down (the column starting again at 0), then
// one list separator per column across. A skipped cell so leaves an empty
// field, and nothing follows the last cell of a row or the last row.
#include "code_page.h"
#include "fio_error.h"
#include "number_text.h"
#include "staged_file.h"
#include "text_encoding.h"
#include "utilkit/utilkit.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

constexpr size_t kBufferSize = 64 * 1024;

} // namespace

struct UKCSVFile {
    utilkit::StagedFile staged;
    // UTF-16LE bytes not yet written; `used` of them are filled.
    std::unique_ptr<uint8_t[]> buffer{new (std::nothrow) uint8_t[kBufferSize]};
    size_t used = 0;
    int32_t row = 0;
    int32_t column = 0;
    // Whether a cell was written at (row, column): the next one must lie after it.
    bool cellHere = false;
    bool failed = false;
    int error = 0; // errno of the write that failed
};

namespace {

void Flush(UKCSVFile* file) {
    const uint8_t* data = file->buffer.get();
    size_t left = file->used;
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
    file->used = 0;
}

void PutCharacter(UKCSVFile* file, char16_t c) {
    if (file->used + 2 > kBufferSize)
        Flush(file);
    file->buffer[file->used] = static_cast<uint8_t>(c & 0xFF);
    file->buffer[file->used + 1] = static_cast<uint8_t>(c >> 8);
    file->used += 2;
}

template <typename Character>
void PutText(UKCSVFile* file, const Character* text, size_t length) {
    while (length > 0) {
        if (file->used + 2 > kBufferSize)
            Flush(file);
        const size_t count = std::min(length, (kBufferSize - file->used) / 2);
        uint8_t* out = file->buffer.get() + file->used;
        for (size_t i = 0; i < count; ++i) {
            const auto c = static_cast<char16_t>(text[i]);
            out[2 * i] = static_cast<uint8_t>(c & 0xFF);
            out[2 * i + 1] = static_cast<uint8_t>(c >> 8);
        }
        file->used += 2 * count;
        text += count;
        length -= count;
    }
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
    PutText(file, text.data(), text.size());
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
    if (!file || !file->buffer) {
        delete file;
        utilkit::SetOSError(ENOMEM);
        return nullptr;
    }
    if (const int error = file->staged.Begin(utilkit::Utf16ToUtf8(path)); error != 0) {
        delete file;
        utilkit::SetOSError(error);
        return nullptr;
    }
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
    PutText(file, text, utilkit::FormatDecimal(text, sizeof text / sizeof text[0], value, -1));
    return !file->failed;
}

bool CSVWriteInteger(UKCSVFile* file, int32_t row, int32_t column, int32_t value) {
    if (!MoveTo(file, row, column))
        return false;
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    PutText(file, digits, static_cast<size_t>(end - digits));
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
