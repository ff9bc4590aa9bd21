// The table writers on a measurements-list-like table: a heading row, then
// rows of a label and nine numbers, 100,000 rows by 10 columns in all (the
// XLS writer stops at the 65,536 rows a BIFF8 sheet holds). Peers in the same
// run: for CSV a plain fwrite of the very text our writer produced, with and
// without the fsync our writer does before renaming; for XLSX libxlsxwriter
// itself on the same cells, without our staging, locale guard and UTF-16
// conversion. Figures are rows per second of the whole file, create to close.
//
// Files go to $TMPDIR (or /tmp) and are removed afterwards.
#include "sheetxml/sheetxml.h"
#include "utilkit/utilkit.h"

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The table has 10 columns: column 0 holds the heading or a row's label, and columns 1 to 9 hold
// numbers.
constexpr int32_t kColumns = 10;
// Row 0 is the heading row, so a list has 99,999 data rows, numbered 1 to 99,999.
constexpr int32_t kListRows = 100000;
// Rows 0 to 65,535 are written, which is 65,536 in all, the heading row included.
constexpr int32_t kXlsRows = 65536;

// Builds a per-process scratch path. An unset or empty TMPDIR falls back to /tmp, and the process
// id keeps runs that happen at the same time from overwriting each other's files.
std::string ScratchPath(const std::string& name) {
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/orvalis-bench-" +
           std::to_string(getpid()) + "-" + name;
}

// Widens each byte to one UTF-16 code unit, so the result is correct only for ASCII text.
std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end()); // ASCII only
}

// The cells, made once: headings, labels and values as a list export has
// them (lengths, areas, angles with a few decimals each).
struct Table {
    // The two heading vectors hold the same text: UTF-16 for our writers, UTF-8 for the bare
    // libxlsxwriter peer.
    std::vector<std::u16string> headings;
    std::vector<std::string> headingsUtf8;
    std::vector<std::u16string> labels;
    std::vector<std::string> labelsUtf8;
    // Row-major, without the heading row or the label column, so it holds 99,999 × 9 = 899,991
    // values.
    std::vector<double> values; // (rows - 1) x (columns - 1)

    // Row and column are 1-based data coordinates. For example, row 2, column 3 maps to (2 − 1) ×
    // 9 + (3 − 1) = 11.
    double Value(int32_t row, int32_t column) const {
        return values[static_cast<size_t>(row - 1) * (kColumns - 1) + (column - 1)];
    }
};

const Table& TheTable() {
    // The table is built once, on first use, by a function-local static, and every later benchmark
    // shares it.
    static const Table table = [] {
        Table t;
        const char* names[kColumns] = {"Measurement", "Length", "Area",           "Perimeter",
                                       "Angle",       "Radius", "Avg. Intensity", "Hue",
                                       "X",           "Y"};
        for (const char* name : names) {
            t.headings.push_back(Wide(name));
            t.headingsUtf8.push_back(name);
        }
        // A fixed-seed linear congruential generator, so every run and every writer gets identical
        // values.
        uint32_t state = 12345;
        for (int32_t row = 1; row < kListRows; ++row) {
            const std::string label = "Object " + std::to_string(row);
            t.labels.push_back(Wide(label));
            t.labelsUtf8.push_back(label);
            for (int32_t column = 1; column < kColumns; ++column) {
                state = state * 1664525u + 1013904223u;
                // The top 24 bits of the state are divided by 2 to the power (column mod 5), then
                // by 997. Column 5 divides by 1 and column 4 by 16, so magnitudes differ between
                // columns and top out near 16,800.
                t.values.push_back(static_cast<double>(state >> 8) / (1 << (column % 5)) / 997.0);
            }
        }
        return t;
    }();
    return table;
}

// Must run after the timed loop. kIsRate divides iterations × rows by the measured time, which is
// wall time because every benchmark here is registered with UseRealTime.
void CountRows(benchmark::State& state, int32_t rows, const std::string& path) {
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * rows,
                                                  benchmark::Counter::kIsRate);
    // Opening at the end makes tellg the file size. The size is read before the file is unlinked.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    state.counters["file MB"] = static_cast<double>(file.tellg()) / 1e6;
    unlink(path.c_str());
}

// The whole table through our CSV writer; false when the file was not written.
bool WriteCsv(const std::string& path) {
    const Table& table = TheTable();
    // Cells are passed with their row and column indices; the writer is given the heading row
    // first, then each data row in order.
    UKCSVFile* file = CreateCSVFile(Wide(path).c_str());
    for (int32_t column = 0; column < kColumns; ++column)
        CSVWriteLabelW(file, 0, column, table.headings[column].c_str());
    for (int32_t row = 1; row < kListRows; ++row) {
        CSVWriteLabelW(file, row, 0, table.labels[row - 1].c_str());
        for (int32_t column = 1; column < kColumns; ++column)
            CSVWriteDouble(file, row, column, table.Value(row, column));
    }
    return CloseCSVFile(file);
}

// Every iteration rewrites the same path, so only the last file's size is reported.
void CsvWriter(benchmark::State& state) {
    const std::string path = ScratchPath("table.csv");
    for (auto _ : state) {
        if (!WriteCsv(path))
            state.SkipWithError("the CSV file was not written");
    }
    CountRows(state, kListRows, path);
}

// The peer: the same bytes, already formatted, through stdio.
void CsvPlainFwrite(benchmark::State& state) {
    // Formatting by our writer happens once, before the timed loop, so the loop measures only
    // getting the bytes to disk.
    const std::string source = ScratchPath("source.csv");
    if (!WriteCsv(source))
        state.SkipWithError("the CSV file was not written");
    std::ifstream in(source, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(source.c_str());

    const std::string path = ScratchPath("plain.csv");
    // The loop reuses the single `text` buffer, so every iteration writes the same bytes.
    for (auto _ : state) {
        FILE* out = std::fopen(path.c_str(), "wb");
        if (std::fwrite(text.data(), 1, text.size(), out) != text.size())
            state.SkipWithError("short write");
        // Flushing first moves stdio's buffer into the kernel, so the fsync that follows covers
        // all of the text.
        std::fflush(out);
        // The argument comes from the fsync:0 and fsync:1 registrations below.
        if (state.range(0) != 0)
            fsync(fileno(out));
        std::fclose(out);
    }
    CountRows(state, kListRows, path);
}

void XlsWriter(benchmark::State& state) {
    const Table& table = TheTable();
    const std::string path = ScratchPath("table.xls");
    for (auto _ : state) {
        UKExcelFile* file = CreateExcelFile(Wide(path).c_str());
        for (int32_t column = 0; column < kColumns; ++column)
            ExcelWriteLabelW(file, 0, column, table.headings[column].c_str());
        // Only rows 1 to 65,535 are written, and the rows/s counter uses kXlsRows to match.
        for (int32_t row = 1; row < kXlsRows; ++row) {
            ExcelWriteLabelW(file, row, 0, table.labels[row - 1].c_str());
            for (int32_t column = 1; column < kColumns; ++column)
                ExcelWriteDouble(file, row, column, table.Value(row, column));
        }
        if (!CloseExcelFile(file))
            state.SkipWithError("the XLS file was not written");
    }
    CountRows(state, kXlsRows, path);
}

void StatmoraWriter(benchmark::State& state) {
    const Table& table = TheTable();
    const std::string path = ScratchPath("table.sm1");
    for (auto _ : state) {
        UKStatmoraFile* file = CreateStatmoraFile(Wide(path).c_str());
        // This call is made once per file, before any cells are written.
        SMWriteGlobalPrecision(file, 4);
        for (int32_t column = 0; column < kColumns; ++column)
            SMWriteLabelW(file, 0, column, table.headings[column].c_str());
        for (int32_t row = 1; row < kListRows; ++row) {
            SMWriteLabelW(file, row, 0, table.labels[row - 1].c_str());
            // This call repeats for every data row, with the same arguments each time, so its cost
            // is part of the measured figure.
            SMWriteColumnInfo(file, 0, 14, 2, 0, 1);
            for (int32_t column = 1; column < kColumns; ++column)
                SMWriteDouble(file, row, column, table.Value(row, column));
        }
        if (!CloseStatmoraFile(file))
            state.SkipWithError("the .sm1 file was not written");
    }
    CountRows(state, kListRows, path);
}

void XlsxSheetxml(benchmark::State& state) {
    const Table& table = TheTable();
    const std::string path = ScratchPath("table.xlsx");
    for (auto _ : state) {
        // The XLSX writer keeps no handle: writes and close act on the file opened here, so each
        // open must be paired with a close before the next open.
        OpenExcel2007File(Wide(path).c_str(), 1);
        for (int32_t column = 0; column < kColumns; ++column)
            Excel2007WriteLabel(0, column, table.headings[column].c_str(), 0);
        for (int32_t row = 1; row < kListRows; ++row) {
            Excel2007WriteLabel(row, 0, table.labels[row - 1].c_str(), 0);
            for (int32_t column = 1; column < kColumns; ++column)
                Excel2007WriteDouble(row, column, table.Value(row, column), -1);
        }
        if (!CloseExcel2007File())
            state.SkipWithError("the XLSX file was not written");
    }
    CountRows(state, kListRows, path);
}

// The peer: libxlsxwriter alone on the same cells, its strings already UTF-8.
void XlsxLibxlsxwriterBare(benchmark::State& state) {
    const Table& table = TheTable();
    const std::string path = ScratchPath("bare.xlsx");
    for (auto _ : state) {
        // Takes the UTF-8 copies directly, so no conversion is timed, unlike in the writers above.
        lxw_workbook* book = workbook_new(path.c_str());
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        for (int32_t column = 0; column < kColumns; ++column)
            worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(column),
                                   table.headingsUtf8[column].c_str(), nullptr);
        for (int32_t row = 1; row < kListRows; ++row) {
            worksheet_write_string(sheet, static_cast<lxw_row_t>(row), 0,
                                   table.labelsUtf8[row - 1].c_str(), nullptr);
            for (int32_t column = 1; column < kColumns; ++column)
                worksheet_write_number(sheet, static_cast<lxw_row_t>(row),
                                       static_cast<lxw_col_t>(column), table.Value(row, column),
                                       nullptr);
        }
        // workbook_close writes and closes the file, so its outcome decides whether the file was
        // written.
        if (workbook_close(book) != LXW_NO_ERROR)
            state.SkipWithError("libxlsxwriter did not write the file");
    }
    CountRows(state, kListRows, path);
}

} // namespace

// Real time is used because file input and output, and fsync above all, spend time waiting, which
// CPU time would not count.
BENCHMARK(CsvWriter)->Unit(benchmark::kMillisecond)->UseRealTime();
// Two runs, fsync:0 and fsync:1, show how much of our CSV writer's time is the sync alone.
BENCHMARK(CsvPlainFwrite)
    ->ArgName("fsync")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(XlsWriter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StatmoraWriter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(XlsxSheetxml)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(XlsxLibxlsxwriterBare)->Unit(benchmark::kMillisecond)->UseRealTime();

// Expands to a main that runs every benchmark registered above.
BENCHMARK_MAIN();
