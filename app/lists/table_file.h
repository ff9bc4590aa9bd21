// One table file being written in any of the export formats: labels and
// numbers put at zero-based rows and columns, then closed. The formats'
// writers live in the support library (CSV, Excel 97-2003, .sm1) and in
// sheetxml32 (Excel 2007); each writes beside the target and renames into
// place on close, so a failed export leaves no partial file.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

// The export formats by their codes, as the save dialogs number them.
enum class TableFormat : int32_t { Xlsx = 1, Xls = 2, Statmora = 3, Csv = 4 };

// The save dialog's filter text of a format ("Excel 2007 file (*.xlsx)").
QString TableFormatFilter(TableFormat format);
// The format of a file name's extension (.xlsx, .xls, .sm1, .csv, any case);
// false for others.
bool TableFormatOfPath(const QString& path, TableFormat& format);

inline constexpr char CannotCreateFileText[] = "Cannot create file.";

// Style codes of text cells in Excel 2007 files; the other formats have none.
enum class TableStyle : int32_t { Plain = 0, ObjectLabel = 2, Heading = 3 };

class TableFile {
public:
    // Starts the file; null when it cannot be created.
    static std::unique_ptr<TableFile> Create(TableFormat format, const QString& path);
    virtual ~TableFile() = default;

    TableFormat format() const { return format_; }
    // A text cell; an empty text writes nothing.
    virtual void label(int32_t row, int32_t column, const QString& text,
                       TableStyle style = TableStyle::Plain) = 0;
    virtual void number(int32_t row, int32_t column, double value) = 0;
    // Display settings of a column (.sm1 files only; the others ignore them).
    virtual void columnInfo(int32_t /*column*/, int32_t /*width*/, uint8_t /*a*/, uint8_t /*b*/,
                            uint8_t /*c*/) {}
    // The default number of decimals (.sm1 files only).
    virtual void precision(int32_t /*decimals*/) {}
    // Finishes the file; true when the complete file is at its path (a write
    // that failed on the way leaves the path as it was). Destroying an open
    // file closes it.
    virtual bool close() = 0;

protected:
    explicit TableFile(TableFormat format) : format_(format) {}

private:
    TableFormat format_;
};
