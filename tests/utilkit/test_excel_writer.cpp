// The Excel 97-2003 writer, checked by independent readers: the BIFF records
// of the "Workbook" stream as python3-olefile hands them over, the cells,
// types, formats and widths as python3-xlrd sees them, and LibreOffice
// Calc's conversion of the workbook to CSV.
#include "table_file_support.h"
#include "test_compound_file_support.h"

#include "utilkit/utilkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

using cfbtest::Bytes;
using cfbtest::TempFolder;
using cfbtest::U16;
using tabletest::BiffRecord;
using tabletest::DoubleBytes;
using tabletest::Le16;
using tabletest::LinesStartingWith;
using tabletest::ReadWith;
using tabletest::Utf16Bytes;
using tabletest::WorkbookRecords;
using tabletest::operator+;

// Ids of the BIFF records the tests pick out by kind; other records are compared by their raw ids.
constexpr uint16_t kBof = 0x0809;
constexpr uint16_t kDimensions = 0x0200;
constexpr uint16_t kLabel = 0x0204;
constexpr uint16_t kNumber = 0x0203;
constexpr uint16_t kRk = 0x027E;
constexpr uint16_t kBoundSheet = 0x0085;

// Writes a workbook through the calls and gives its path.
std::string WriteWorkbook(const TempFolder& folder, const std::string& name,
                          const std::function<void(UKExcelFile*)>& cells) {
    const std::string path = folder.File(name);
    UKExcelFile* file = CreateExcelFile(U16(path).c_str());
    // EXPECT rather than ASSERT because gtest's fatal assertions only work in functions returning
    // void. On failure the path is still returned, though nothing was written there.
    EXPECT_NE(file, nullptr);
    if (!file)
        return path;
    // All cells are written before CloseExcelFile, and the readers only run after WriteWorkbook
    // has returned.
    cells(file);
    EXPECT_TRUE(CloseExcelFile(file));
    return path;
}

// The ids in stream order.
std::vector<uint16_t> Ids(const std::vector<BiffRecord>& records) {
    std::vector<uint16_t> ids;
    for (const BiffRecord& record : records)
        ids.push_back(record.id);
    return ids;
}

// Keeps the stream order of the matching records.
std::vector<BiffRecord> WithId(const std::vector<BiffRecord>& records, uint16_t id) {
    std::vector<BiffRecord> found;
    std::copy_if(records.begin(), records.end(), std::back_inserter(found),
                 [id](const BiffRecord& record) { return record.id == id; });
    return found;
}

// Little-endian 32-bit value. The top byte is widened to uint32_t first, so shifting a byte of
// 0x80 or more by 24 cannot overflow int.
uint32_t Le32At(const Bytes& data, size_t offset) {
    return data[offset] | data[offset + 1] << 8 | data[offset + 2] << 16 |
           static_cast<uint32_t>(data[offset + 3]) << 24;
}

// By count: 25 records before the XFs (indices 0 to 24), 16 XFs at 25 to 40, STYLE at 41, the
// sheet's record at 42, the globals' end at 46, the worksheet's BOF at 47, and 50 records in all.
// The indices in fields and records[42] depend on this order.
TEST(ExcelWriter, AnEmptyWorkbookIsTheGlobalsAndOneEmptySheet) {
    TempFolder folder;
    const std::string path = WriteWorkbook(folder, "empty.xls", [](UKExcelFile*) {});
    const std::vector<BiffRecord> records = WorkbookRecords(path);

    std::vector<uint16_t> expected = {0x0809, 0x00E1, 0x00C1, 0x00E2, 0x005C, 0x0042, 0x0161,
                                      0x013D, 0x009C, 0x0019, 0x0012, 0x0013, 0x01AF, 0x01BC,
                                      0x003D, 0x0040, 0x008D, 0x0022, 0x000E, 0x01B7, 0x00DA,
                                      0x0031, 0x0031, 0x0031, 0x0031};
    expected.insert(expected.end(), 16, 0x00E0); // 15 style XFs and the default cell XF
    for (uint16_t id : {0x0293, 0x0085, 0x008C, 0x00FC, 0x00FF, 0x000A, // globals end
                        0x0809, 0x0081, 0x000A})                        // the sheet
        expected.push_back(id);
    EXPECT_EQ(Ids(records), expected);
    // The EXPECT above prints both lists when they differ. This ASSERT then stops the test before
    // the indexed reads below can run past a short stream.
    ASSERT_EQ(records.size(), expected.size());

    struct Field {
        size_t index;
        Bytes data;
    };
    // The same bytes follow the version and type in both BOF records.
    const Bytes history = Le16({0x20D4, 0x07CD, 0xC0C1, 0, 0x0306, 0});
    const Field fields[] = {
        {0, Le16({0x0600, 0x0005}) + history},  // BOF: BIFF8 workbook globals
        {1, Le16({1200})},                      // INTERFACEHDR: UTF-16
        {5, Le16({1200})},                      // CODEPAGE
        {8, Le16({14})},                        // FNGROUPCOUNT
        {18, Le16({1})},                        // PRECISION: full precision
        {41, Le16({0x8000, 0xFF00})},           // STYLE: built-in Normal on XF 0
        {43, Le16({1, 1})},                     // COUNTRY
        {44, Le16({0, 0, 0, 0})},               // SST: no strings
        {45, Le16({8})},                        // EXTSST
        {47, Le16({0x0600, 0x0010}) + history}, // BOF: worksheet
        {48, Le16({0x04C1})},                   // WSBOOL
    };
    for (const Field& field : fields)
        EXPECT_EQ(records[field.index].data, field.data) << "record " << field.index;

    // Four fonts, Arial 10 point.
    for (const BiffRecord& font : WithId(records, 0x0031)) {
        // The first 16-bit field is the height in twentieths of a point, so 200 is 10 point. The
        // name takes the last five bytes, one byte per character.
        EXPECT_EQ(font.data[0] | font.data[1] << 8, 200);
        EXPECT_EQ(std::string(font.data.end() - 5, font.data.end()), "Arial");
    }
    // The sheet's record points at the sheet's BOF: a visible worksheet "Sheet1".
    const BiffRecord& sheet = records[42];
    // The first four bytes are the offset WorkbookRecords reports for the worksheet's BOF. Any
    // change in the size of a globals record must therefore move this value too.
    EXPECT_EQ(Le32At(sheet.data, 0), records[47].offset);
    // After two zero bytes come the length 6, a zero flag for one byte per character, and the
    // name.
    EXPECT_EQ(Bytes(sheet.data.begin() + 4, sheet.data.end()),
              (Bytes{0, 0, 6, 0, 'S', 'h', 'e', 'e', 't', '1'}));
    // Style XFs (flag bit 2) for indices 0 to 14, a cell XF at 15.
    const std::vector<BiffRecord> xfs = WithId(records, 0x00E0);
    for (size_t i = 0; i < xfs.size(); ++i)
        EXPECT_EQ((xfs[i].data[4] & 0x04) != 0, i < 15) << "XF " << i;

    // python3-xlrd reads code page 1200 and one sheet with no rows, columns or cells; the olefile
    // view finds "Workbook" as the only stream.
    const std::vector<std::string> lines = ReadWith("xls-cells", path);
    EXPECT_EQ(LinesStartingWith(lines, "codepage"), std::vector<std::string>{"codepage 1200"});
    EXPECT_EQ(LinesStartingWith(lines, "sheet"),
              std::vector<std::string>{"sheet \"Sheet1\" rows 0 columns 0"});
    EXPECT_TRUE(LinesStartingWith(lines, "cell").empty());
    EXPECT_EQ(LinesStartingWith(ReadWith("xls-records", path), "streams"),
              std::vector<std::string>{"streams [\"Workbook\"]"});
}

TEST(ExcelWriter, DimensionsRunFromRowAndColumnZeroToTheLastCell) {
    struct Case {
        std::vector<std::pair<int32_t, int32_t>> cells;
        uint32_t rows;
        uint16_t columns;
    };
    // The counts are one past the largest row and column over all cells, not over the last one
    // written. The third case writes rows 5, 2, 4 and columns 1, 7, 0, giving 6 and 8; unlike the
    // CSV writer, this writer accepts a cell in an earlier row. In the last case 65536 is 0x10000:
    // low word 0, high word 1.
    const Case cases[] = {
        {{{3, 2}}, 4, 3},
        {{{0, 0}}, 1, 1},
        {{{5, 1}, {2, 7}, {4, 0}}, 6, 8},
        {{{65535, 255}}, 65536, 256},
    };
    TempFolder folder;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string path = WriteWorkbook(
            folder, "dimensions" + std::to_string(i) + ".xls", [&](UKExcelFile* file) {
                for (const auto& [row, column] : c.cells)
                    EXPECT_TRUE(ExcelWriteDouble(file, row, column, 1.5));
            });
        const std::vector<BiffRecord> records = WorkbookRecords(path);
        const std::vector<BiffRecord> dimensions = WithId(records, kDimensions);
        // Exactly one DIMENSIONS record, however many cells.
        ASSERT_EQ(dimensions.size(), 1u) << "case " << i;
        // Rows 0 to rows (32-bit), columns 0 to columns (16-bit), reserved.
        EXPECT_EQ(dimensions[0].data, Le16({0, 0, static_cast<uint16_t>(c.rows & 0xFFFF),
                                            static_cast<uint16_t>(c.rows >> 16), 0, c.columns, 0}))
            << "case " << i;
        // Written right after the sheet's own records, before the first cell.
        const auto at = std::find_if(records.begin(), records.end(),
                                     [](const BiffRecord& r) { return r.id == kDimensions; });
        // The record before it is 0x0081, the sheet's WSBOOL. Every cell here is a double, so the
        // record after it is a NUMBER.
        EXPECT_EQ((at - 1)->id, 0x0081) << "case " << i;
        EXPECT_EQ((at + 1)->id, kNumber) << "case " << i;
        EXPECT_EQ(ReadWith("xls-sheets", path),
                  std::vector<std::string>{"sheet \"Sheet1\" rows " + std::to_string(c.rows) +
                                           " columns " + std::to_string(c.columns)})
            << "case " << i;
    }
}

TEST(ExcelWriter, CellRecordsCarryTheirTypeFormatAndValue) {
    TempFolder folder;
    // 300 characters is more than a LABEL holds; only the first 255 are written.
    const std::u16string longLabel(300, u'x');
    const std::string path = WriteWorkbook(folder, "cells.xls", [&](UKExcelFile* file) {
        EXPECT_TRUE(ExcelWriteLabelW(file, 0, 0, u"\u00B5m \u20AC"));
        EXPECT_TRUE(ExcelWriteLabelA(file, 0, 1, "h2"));
        EXPECT_TRUE(ExcelWriteDouble(file, 1, 1, 2.5));
        EXPECT_TRUE(ExcelWriteInteger(file, 2, 0, 5));
        EXPECT_TRUE(ExcelWriteInteger(file, 2, 1, -1));
        // The largest integer an RK record holds, and the next one.
        EXPECT_TRUE(ExcelWriteInteger(file, 3, 0, 536870911));
        EXPECT_TRUE(ExcelWriteInteger(file, 3, 1, 536870912));
        EXPECT_TRUE(ExcelWriteInteger(file, 3, 2, 0));
        EXPECT_TRUE(ExcelWriteLabelW(file, 4, 0, longLabel.c_str()));
        EXPECT_TRUE(ExcelWriteDouble(file, 4, 1, -1234.0625));
    });

    const std::vector<BiffRecord> records = WorkbookRecords(path);
    struct Expected {
        uint16_t id;
        Bytes data;
    };
    // Labels carry XF 4, doubles XF 1 and RK integers XF 15. A wide label has the flag 1 and two
    // bytes per character; "h2" from the 8-bit call has flag 0 and one byte each. RK stores value
    // * 4 + 2: 536870911 * 4 + 2 = 2147483646 = 0x7FFFFFFE, bytes FE FF FF 7F. For 536870912 this
    // gives 2147483650, past 0x7FFFFFFF, so it is a NUMBER with XF 1. So is -1.
    const Expected cells[] = {
        // row, column, XF, then for LABEL the length, the 16-bit flag and the characters
        {kLabel, Le16({0, 0, 4, 4}) + Bytes{1} + Utf16Bytes(u"\u00B5m \u20AC")},
        {kLabel, Le16({0, 1, 4, 2}) + Bytes{0, 'h', '2'}},
        {kNumber, Le16({1, 1, 1}) + DoubleBytes(2.5)},
        {kRk, Le16({2, 0, 15, 22, 0})}, // 5 * 4 + 2
        {kNumber, Le16({2, 1, 1}) + DoubleBytes(-1)},
        {kRk, Le16({3, 0, 15}) + Bytes{0xFE, 0xFF, 0xFF, 0x7F}},
        {kNumber, Le16({3, 1, 1}) + DoubleBytes(536870912)},
        {kRk, Le16({3, 2, 15, 2, 0})},
        {kLabel, Le16({4, 0, 4, 255}) + Bytes{1} + Utf16Bytes(longLabel.substr(0, 255))},
        {kNumber, Le16({4, 1, 1}) + DoubleBytes(-1234.0625)},
    };
    // Only the three cell record kinds, in the order they were written.
    std::vector<BiffRecord> written;
    std::copy_if(
        records.begin(), records.end(), std::back_inserter(written),
        [](const BiffRecord& r) { return r.id == kLabel || r.id == kNumber || r.id == kRk; });
    ASSERT_EQ(written.size(), std::size(cells));
    for (size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(written[i].id, cells[i].id) << "cell " << i;
        EXPECT_EQ(written[i].data, cells[i].data) << "cell " << i;
    }

    const std::string longText = "\"" + std::string(255, 'x') + "\"";
    // xlrd prints the RK integers as floats too ("5.0"), and the long label cut to 255 characters.
    EXPECT_EQ(LinesStartingWith(ReadWith("xls-cells", path), "cell"),
              (std::vector<std::string>{
                  "cell 0 0 text \"\u00B5m \u20AC\" xf 4",
                  "cell 0 1 text \"h2\" xf 4",
                  "cell 1 1 number 2.5 xf 1",
                  "cell 2 0 number 5.0 xf 15",
                  "cell 2 1 number -1.0 xf 1",
                  "cell 3 0 number 536870911.0 xf 15",
                  "cell 3 1 number 536870912.0 xf 1",
                  "cell 3 2 number 0.0 xf 15",
                  "cell 4 0 text " + longText + " xf 4",
                  "cell 4 1 number -1234.0625 xf 1",
              }));
}

TEST(ExcelWriter, EmptyWideLabelsAndCellsOutsideTheSheetWriteNothing) {
    TempFolder folder;
    const std::string path = WriteWorkbook(folder, "nothing.xls", [](UKExcelFile* file) {
        // Empty and null wide labels report success but add no record. Row 65536, column 256 and
        // negative positions fail, as does a width for column 256.
        EXPECT_TRUE(ExcelWriteLabelW(file, 0, 0, u""));
        EXPECT_TRUE(ExcelWriteLabelW(file, 0, 0, nullptr));
        EXPECT_FALSE(ExcelWriteDouble(file, 65536, 0, 1));
        EXPECT_FALSE(ExcelWriteInteger(file, 0, 256, 1));
        EXPECT_FALSE(ExcelWriteLabelA(file, -1, 0, "a"));
        EXPECT_FALSE(ExcelWriteLabelW(file, 0, -1, u"a"));
        EXPECT_FALSE(ExcelWriteColumnWidth(file, 256, 10));
    });
    // No cell, so no DIMENSIONS either: the sheet is BOF, WSBOOL, EOF.
    const std::vector<BiffRecord> records = WorkbookRecords(path);
    // Keeps the slice of the last three records inside the stream.
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(Ids(std::vector<BiffRecord>(records.end() - 3, records.end())),
              (std::vector<uint16_t>{kBof, 0x0081, 0x000A}));

    // The null-handle calls come after the workbook is closed and touch no file.
    EXPECT_FALSE(ExcelWriteDouble(nullptr, 0, 0, 1));
    EXPECT_FALSE(ExcelWriteDefaultColumnWidth(nullptr, 10));
    EXPECT_FALSE(CloseExcelFile(nullptr));
}

TEST(ExcelWriter, ColumnWidthsReachTheReader) {
    TempFolder folder;
    const std::string path = WriteWorkbook(folder, "widths.xls", [](UKExcelFile* file) {
        EXPECT_TRUE(ExcelWriteDefaultColumnWidth(file, 12));
        EXPECT_TRUE(ExcelWriteColumnWidth(file, 1, 20));
        EXPECT_TRUE(ExcelWriteColumnWidth(file, 3, 400)); // wider than a column can be
        ExcelWriteLabelW(file, 0, 0, u"a");
    });
    const std::vector<BiffRecord> records = WorkbookRecords(path);
    // The default width record (0x0055) holds the 12 as given.
    EXPECT_EQ(WithId(records, 0x0055).at(0).data, Le16({12}));
    const std::vector<BiffRecord> columns = WithId(records, 0x007D);
    // One 0x007D record per column given its own width, none for the others.
    ASSERT_EQ(columns.size(), 2u);
    // First and last column, width in 1/256 character, XF 15, no options.
    EXPECT_EQ(columns[0].data, Le16({1, 1, 20 * 256, 15, 0, 0}));
    // 400 is clamped to 255, so 255 * 256 = 65280; xlrd reports that figure, and 20 * 256 = 5120
    // for column 1.
    EXPECT_EQ(columns[1].data, Le16({3, 3, 255 * 256, 15, 0, 0}));

    const std::vector<std::string> lines = ReadWith("xls-cells", path);
    EXPECT_EQ(LinesStartingWith(lines, "defcolwidth"), std::vector<std::string>{"defcolwidth 12"});
    EXPECT_EQ(LinesStartingWith(lines, "colwidth"),
              (std::vector<std::string>{"colwidth 1 5120", "colwidth 3 65280"}));
}

TEST(ExcelWriter, LibreOfficeReadsTheSameTable) {
    TempFolder folder;
    const std::string path = WriteWorkbook(folder, "list.xls", [](UKExcelFile* file) {
        ExcelWriteLabelW(file, 0, 0, u"Measurement");
        ExcelWriteLabelW(file, 0, 1, u"Length");
        ExcelWriteLabelW(file, 0, 2, u"Area");
        ExcelWriteLabelW(file, 0, 3, u"Unit");
        ExcelWriteLabelW(file, 1, 0, u"L1 \u00B5");
        ExcelWriteDouble(file, 1, 1, 12.5);
        ExcelWriteLabelA(file, 1, 3, "mm");
        ExcelWriteLabelW(file, 2, 0, u"A\u20AC");
        ExcelWriteDouble(file, 2, 2, -3.25);
        ExcelWriteInteger(file, 2, 3, 42);
        ExcelWriteDouble(file, 3, 1, 0.001);
        ExcelWriteInteger(file, 3, 2, 536870912);
        ExcelWriteInteger(file, 3, 3, -7);
    });
    // LibreOffice Calc's CSV uses commas and ends the last line with a line feed as well. Skipped
    // cells become empty fields, "mm" from the 8-bit call reads the same as the wide labels, and
    // 536870912, stored as a NUMBER, prints without decimals like the RK value 42.
    EXPECT_EQ(tabletest::ConvertWithLibreOffice(path, folder.Path()),
              "Measurement,Length,Area,Unit\n"
              "L1 \u00B5,12.5,,mm\n"
              "A\u20AC,,-3.25,42\n"
              ",0.001,536870912,-7\n");
}

} // namespace
