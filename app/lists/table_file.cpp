/*
 * Writes one table to a file in a chosen export format. TableFile::Create opens that format's
 * writer at the path and wraps it in one of four private subclasses. Each subclass forwards label
 * and number cells to its writer, and the .sm1 one also forwards column and precision settings.
 * The Excel 2007 writer keeps its workbook as global state rather than behind a handle, so its
 * subclass only tracks whether it is still open. Every close gives up its handle or flag before
 * closing, so a destructor's close after an explicit one never hands the writer the same handle
 * again.
 */
#include "lists/table_file.h"

#include "sheetxml/sheetxml.h"
#include "utilkit/utilkit.h"

#include <utility>

namespace {

// Views the QString's UTF-16 buffer as char16_t for the writers' wide-string calls. The pointer is
// only good while the text lives unchanged.
const char16_t* Utf16(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

class CsvTable final : public TableFile {
public:
    explicit CsvTable(UKCSVFile* file) : TableFile(TableFormat::Csv), file_(file) {}
    ~CsvTable() override { close(); }
    // CSV writes no cell for empty text; the other formats' label calls pass any text on to their
    // writers.
    void label(int32_t row, int32_t column, const QString& text, TableStyle) override {
        if (!text.isEmpty())
            CSVWriteLabelW(file_, row, column, Utf16(text));
    }
    void number(int32_t row, int32_t column, double value) override {
        CSVWriteDouble(file_, row, column, value);
    }
    // std::exchange clears file_ before the close call. A second close, such as the destructor's
    // after an explicit one, therefore hands the writer null rather than the closed handle.
    bool close() override { return CloseCSVFile(std::exchange(file_, nullptr)); }

private:
    UKCSVFile* file_;
};

class ExcelTable final : public TableFile {
public:
    explicit ExcelTable(UKExcelFile* file) : TableFile(TableFormat::Xls), file_(file) {}
    ~ExcelTable() override { close(); }
    void label(int32_t row, int32_t column, const QString& text, TableStyle) override {
        ExcelWriteLabelW(file_, row, column, Utf16(text));
    }
    void number(int32_t row, int32_t column, double value) override {
        ExcelWriteDouble(file_, row, column, value);
    }
    bool close() override { return CloseExcelFile(std::exchange(file_, nullptr)); }

private:
    UKExcelFile* file_;
};

class StatmoraTable final : public TableFile {
public:
    explicit StatmoraTable(UKStatmoraFile* file) : TableFile(TableFormat::Statmora), file_(file) {}
    ~StatmoraTable() override { close(); }
    void label(int32_t row, int32_t column, const QString& text, TableStyle) override {
        SMWriteLabelW(file_, row, column, Utf16(text));
    }
    void number(int32_t row, int32_t column, double value) override {
        SMWriteDouble(file_, row, column, value);
    }
    void columnInfo(int32_t column, int32_t width, uint8_t a, uint8_t b, uint8_t c) override {
        SMWriteColumnInfo(file_, column, width, a, b, c);
    }
    void precision(int32_t decimals) override { SMWriteGlobalPrecision(file_, decimals); }
    bool close() override { return CloseStatmoraFile(std::exchange(file_, nullptr)); }

private:
    UKStatmoraFile* file_;
};

// sheetxml32 keeps one workbook at a time, without a handle.
class XlsxTable final : public TableFile {
public:
    XlsxTable() : TableFile(TableFormat::Xlsx) {}
    ~XlsxTable() override { close(); }
    void label(int32_t row, int32_t column, const QString& text, TableStyle style) override {
        Excel2007WriteLabel(row, column, Utf16(text), static_cast<int32_t>(style));
    }
    void number(int32_t row, int32_t column, double value) override {
        Excel2007WriteDouble(row, column, value, -1);
    }
    // Only the first close reaches CloseExcel2007File, and a nonzero result counts as success.
    // Once open_ is false, && skips the call and close returns false.
    bool close() override { return std::exchange(open_, false) && CloseExcel2007File() != 0; }

private:
    bool open_ = true;
};

} // namespace

QString TableFormatFilter(TableFormat format) {
    switch (format) {
    case TableFormat::Xlsx:
        return QStringLiteral("Excel 2007 file (*.xlsx)");
    case TableFormat::Xls:
        return QStringLiteral("Excel file (*.xls)");
    case TableFormat::Statmora:
        return QStringLiteral("Statmora file (*.sm1)");
    case TableFormat::Csv:
        return QStringLiteral("CSV (delimited text) file (*.csv)");
    }
    // Reached only by a value outside the four enumerators, such as one cast from another integer;
    // the filter is then empty.
    return {};
}

// Compares the lowercased path's ending with each extension. For example, "Report.XLSX" becomes
// "report.xlsx" and matches ".xlsx", while "a.xls" fails ".xlsx" and then matches ".xls". With no
// match, format is left untouched.
bool TableFormatOfPath(const QString& path, TableFormat& format) {
    const QString lower = path.toLower();
    const struct {
        const char* extension;
        TableFormat format;
    } known[] = {{".xlsx", TableFormat::Xlsx},
                 {".xls", TableFormat::Xls},
                 {".sm1", TableFormat::Statmora},
                 {".csv", TableFormat::Csv}};
    for (const auto& entry : known) {
        if (lower.endsWith(QLatin1String(entry.extension))) {
            format = entry.format;
            return true;
        }
    }
    return false;
}

// Each branch opens the writer first and builds the wrapper only on success, so any table returned
// has an open file. For Xlsx, OpenExcel2007File returning 0 counts as failure.
std::unique_ptr<TableFile> TableFile::Create(TableFormat format, const QString& path) {
    switch (format) {
    case TableFormat::Csv:
        if (UKCSVFile* file = CreateCSVFile(Utf16(path)))
            return std::make_unique<CsvTable>(file);
        return nullptr;
    case TableFormat::Xls:
        if (UKExcelFile* file = CreateExcelFile(Utf16(path)))
            return std::make_unique<ExcelTable>(file);
        return nullptr;
    case TableFormat::Statmora:
        if (UKStatmoraFile* file = CreateStatmoraFile(Utf16(path)))
            return std::make_unique<StatmoraTable>(file);
        return nullptr;
    case TableFormat::Xlsx:
        if (OpenExcel2007File(Utf16(path), 1) != 0)
            return std::make_unique<XlsxTable>();
        return nullptr;
    }
    return nullptr;
}
