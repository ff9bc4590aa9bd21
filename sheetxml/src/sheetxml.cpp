// The XLSX writer over libxlsxwriter. libxlsxwriter keeps every cell in
// memory and writes the whole package at workbook_close, so the checks a
// create would make (can the file be made there?) happen at open through the
// staged temporary file, which libxlsxwriter then overwrites.
#include "sheetxml/sheetxml.h"

#include "staged_file.h"
#include "text_encoding.h"

#include <xlsxwriter.h>

#include <clocale>
#include <cmath>
#include <locale.h>
#include <memory>
#include <string>

namespace {

constexpr int32_t kBoldStyle = 2;
constexpr int32_t kHeadingStyle = 3;
// The most characters an Excel cell holds.
constexpr size_t kMaxCellCharacters = 32767;

// libxlsxwriter prints numbers with snprintf, which follows LC_NUMERIC; the
// program runs in the user's locale (Qt sets it), where "2,5" would break
// the file. The C locale is set for this thread only while it works.
class CNumericScope {
public:
    CNumericScope() {
        if (locale_)
            previous_ = uselocale(locale_);
    }
    ~CNumericScope() {
        if (locale_)
            uselocale(previous_);
    }
    CNumericScope(const CNumericScope&) = delete;
    CNumericScope& operator=(const CNumericScope&) = delete;

private:
    static inline const locale_t locale_ = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    locale_t previous_ = static_cast<locale_t>(0);
};

struct Workbook {
    utilkit::StagedFile staged;
    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* bold = nullptr;
    lxw_format* heading = nullptr;

    ~Workbook() {
        if (book)
            lxw_workbook_free(book);
    }
};

std::unique_ptr<Workbook> current;

lxw_format* FormatOf(const Workbook& workbook, int32_t style) {
    switch (style) {
    case kBoldStyle:
        return workbook.bold;
    case kHeadingStyle:
        return workbook.heading;
    default:
        return nullptr;
    }
}

// Cut to the cell's limit, counting a surrogate pair as one character.
std::u16string_view CellText(const char16_t* text) {
    const std::u16string_view whole(text ? text : u"", utilkit::Utf16Length(text));
    size_t characters = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
        if (characters == kMaxCellCharacters)
            return whole.substr(0, i);
        if (!(whole[i] >= 0xDC00 && whole[i] <= 0xDFFF && i > 0 && whole[i - 1] >= 0xD800 &&
              whole[i - 1] <= 0xDBFF))
            ++characters;
    }
    return whole;
}

bool ValidCell(int32_t row, int32_t column) {
    return current && row >= 0 && column >= 0;
}

} // namespace

extern "C" {

int32_t OpenExcel2007File(const char16_t* path, int32_t /*options*/) {
    current.reset();
    if (!path || !path[0])
        return 0;
    auto workbook = std::make_unique<Workbook>();
    if (workbook->staged.Begin(utilkit::Utf16ToUtf8(path)) != 0)
        return 0;
    workbook->staged.CloseDescriptor();
    CNumericScope numbers;
    workbook->book = workbook_new(workbook->staged.TemporaryPath().c_str());
    if (!workbook->book)
        return 0;
    workbook->sheet = workbook_add_worksheet(workbook->book, nullptr);
    workbook->bold = workbook_add_format(workbook->book);
    workbook->heading = workbook_add_format(workbook->book);
    if (!workbook->sheet || !workbook->bold || !workbook->heading)
        return 0;
    format_set_bold(workbook->bold);
    format_set_bold(workbook->heading);
    format_set_align(workbook->heading, LXW_ALIGN_CENTER);
    current = std::move(workbook);
    return 1;
}

int32_t Excel2007WriteLabel(int32_t row, int32_t column, const char16_t* text, int32_t style) {
    if (!ValidCell(row, column))
        return 0;
    const std::string utf8 = utilkit::Utf16ToUtf8(CellText(text));
    CNumericScope numbers;
    return worksheet_write_string(current->sheet, static_cast<lxw_row_t>(row),
                                  static_cast<lxw_col_t>(column), utf8.c_str(),
                                  FormatOf(*current, style)) == LXW_NO_ERROR;
}

int32_t Excel2007WriteDouble(int32_t row, int32_t column, double value, int32_t style) {
    if (!ValidCell(row, column) || !std::isfinite(value))
        return 0;
    CNumericScope numbers;
    return worksheet_write_number(current->sheet, static_cast<lxw_row_t>(row),
                                  static_cast<lxw_col_t>(column), value,
                                  FormatOf(*current, style)) == LXW_NO_ERROR;
}

int32_t CloseExcel2007File(void) {
    if (!current)
        return 0;
    std::unique_ptr<Workbook> workbook = std::move(current);
    lxw_error error;
    {
        CNumericScope numbers;
        // workbook_close frees the workbook whatever happens.
        error = workbook_close(workbook->book);
        workbook->book = nullptr;
    }
    if (error != LXW_NO_ERROR) {
        workbook->staged.Discard();
        return 0;
    }
    return workbook->staged.Complete() == 0;
}

} // extern "C"
