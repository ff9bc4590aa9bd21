// Helpers of the table-writer tests: the independent readers of
// table_file_readers.py (olefile, xlrd, openpyxl, Python's csv module) and
// LibreOffice, run as subprocesses, and the BIFF records of a workbook.
#pragma once

#include "test_compound_file_support.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tabletest {

using cfbtest::Bytes;

// The lines table_file_readers.py prints for the file ("xls-records",
// "xls-cells", "xls-sheets", "sm1", "xlsx", or "csv" with a separator as
// extra argument).
// A failed run adds a test failure and gives its output as the only line.
std::vector<std::string> ReadWith(const std::string& reader, const std::string& path,
                                  const std::string& extra = "");

// The lines that start with prefix.
std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines,
                                           const std::string& prefix);

// One record of the "Workbook" stream as olefile hands it over.
struct BiffRecord {
    uint32_t offset;
    uint16_t id;
    Bytes data;
};
std::vector<BiffRecord> WorkbookRecords(const std::string& path);

// Little-endian bytes for expected record data.
Bytes Le16(std::initializer_list<uint16_t> values);
Bytes operator+(Bytes first, const Bytes& second);
Bytes DoubleBytes(double value);
Bytes Utf16Bytes(const std::u16string& text);

std::u16string ReadUtf16File(const std::string& path);

// LibreOffice Calc's CSV (comma, double quotes, UTF-8) of the first sheet of
// the file, with a private profile so that parallel runs do not meet; empty
// after a test failure when the conversion fails.
std::string ConvertWithLibreOffice(const std::string& path, const std::string& scratchFolder);

} // namespace tabletest
