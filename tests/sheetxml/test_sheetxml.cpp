// sheetxml32, the XLSX writer, read back by python3-openpyxl: texts, numbers,
// the three style codes, and no file at the path before close.
#include "table_file_support.h"
#include "test_compound_file_support.h"

#include "sheetxml/sheetxml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <limits>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using cfbtest::TempFolder;
using cfbtest::U16;
using tabletest::ReadWith;

// Every writer call answers nonzero on success and 0 on refusal. Style 2 reads back as bold, 3 as
// bold and centred, and 0 on labels or -1 on numbers as plain.
TEST(Sheetxml, CellsAndStylesReachTheReader) {
    TempFolder folder;
    const std::string path = folder.File("coordinates.xlsx");
    ASSERT_NE(OpenExcel2007File(U16(path).c_str(), 1), 0);
    // The coordinates export: labels in bold over X and Y headings.
    EXPECT_NE(Excel2007WriteLabel(0, 0, u"Path 1", 2), 0);
    // An empty label is accepted but leaves no cell: the expected lines have nothing at row 0,
    // column 1.
    EXPECT_NE(Excel2007WriteLabel(0, 1, u"", 2), 0);
    EXPECT_NE(Excel2007WriteLabel(1, 0, u"X", 3), 0);
    EXPECT_NE(Excel2007WriteLabel(1, 1, u"Y", 3), 0);
    // The test program adopts the user's locale, so a decimal-comma locale must still give 12.5
    // here and not 12,5 or text.
    EXPECT_NE(Excel2007WriteDouble(2, 0, 12.5, -1), 0);
    EXPECT_NE(Excel2007WriteDouble(2, 1, -3.25, -1), 0);
    EXPECT_NE(Excel2007WriteDouble(3, 0, 1234.5678, -1), 0);
    // 1e-300 comes back exactly, so the writer keeps enough digits for the smallest magnitudes.
    EXPECT_NE(Excel2007WriteDouble(3, 1, 1e-300, -1), 0);
    // The list export: plain headers and texts, numbers among them.
    EXPECT_NE(Excel2007WriteLabel(5, 0, u"Area (\u00B5m\u00B2) \u20AC \U0001F600", 0), 0);
    // The XML special characters <, & and " must be escaped in the file so that the reader gets
    // back the literal text.
    EXPECT_NE(Excel2007WriteLabel(5, 1, u"a < b & \"c\"", 0), 0);
    // This value needs 16 significant digits; reading back 123456789012345.6 shows that the writer
    // does not round to fewer.
    EXPECT_NE(Excel2007WriteDouble(5, 2, 123456789012345.6, -1), 0);
    EXPECT_NE(CloseExcel2007File(), 0);

    // The reader prints the sheet name first, then one line per cell that holds a value.
    EXPECT_EQ(ReadWith("xlsx", path), (std::vector<std::string>{
                                          "sheet \"Sheet1\"",
                                          "cell 0 0 text \"Path 1\" style bold",
                                          "cell 1 0 text \"X\" style bold,center",
                                          "cell 1 1 text \"Y\" style bold,center",
                                          "cell 2 0 number 12.5 style plain",
                                          "cell 2 1 number -3.25 style plain",
                                          "cell 3 0 number 1234.5678 style plain",
                                          "cell 3 1 number 1e-300 style plain",
                                          "cell 5 0 text \"Area (\u00B5m\u00B2) \u20AC "
                                          "\U0001F600\" style plain",
                                          "cell 5 1 text \"a < b & \\\"c\\\"\" style plain",
                                          "cell 5 2 number 123456789012345.6 style plain",
                                      }));
}

TEST(Sheetxml, CellsTheSheetCannotHoldAreRefused) {
    TempFolder folder;
    const std::string path = folder.File("limits.xlsx");
    // With no workbook open, both writing and closing answer 0.
    EXPECT_EQ(Excel2007WriteLabel(0, 0, u"no workbook", 0), 0);
    EXPECT_EQ(CloseExcel2007File(), 0);
    ASSERT_NE(OpenExcel2007File(U16(path).c_str(), 1), 0);
    // Rows and columns count from 0. Row 1048576 and column 16384 are each one past the last cell,
    // while NaN and infinity have no cell value, so each of these is refused.
    EXPECT_EQ(Excel2007WriteLabel(-1, 0, u"a", 0), 0);
    EXPECT_EQ(Excel2007WriteLabel(0, -1, u"a", 0), 0);
    EXPECT_EQ(Excel2007WriteDouble(1048576, 0, 1, -1), 0);
    EXPECT_EQ(Excel2007WriteDouble(0, 16384, 1, -1), 0);
    EXPECT_EQ(Excel2007WriteDouble(0, 0, std::nan(""), -1), 0);
    EXPECT_EQ(Excel2007WriteDouble(0, 0, std::numeric_limits<double>::infinity(), -1), 0);
    // The last cell, row 1048575 and column 16383, is accepted.
    EXPECT_NE(Excel2007WriteDouble(1048575, 16383, 7, -1), 0);
    // Longer than a cell holds: cut to 32767 characters.
    const std::u16string longText(40000, u'z');
    EXPECT_NE(Excel2007WriteLabel(0, 0, longText.c_str(), 0), 0);
    EXPECT_NE(CloseExcel2007File(), 0);
    // The refused writes left nothing behind, and the integer 7 reads back as the number 7.0.
    EXPECT_EQ(
        ReadWith("xlsx", path),
        (std::vector<std::string>{"sheet \"Sheet1\"",
                                  "cell 0 0 text \"" + std::string(32767, 'z') + "\" style plain",
                                  "cell 1048575 16383 number 7.0 style plain"}));
}

TEST(Sheetxml, NothingAppearsAtThePathBeforeClose) {
    TempFolder folder;
    const std::string first = folder.File("first.xlsx");
    const std::string second = folder.File("second.xlsx");
    ASSERT_NE(OpenExcel2007File(U16(first).c_str(), 1), 0);
    EXPECT_NE(Excel2007WriteDouble(0, 0, 1, -1), 0);
    // After a write, the target path still does not exist; the workbook lives elsewhere until the
    // close.
    EXPECT_FALSE(std::filesystem::exists(first));

    // A second open discards the unfinished first workbook.
    ASSERT_NE(OpenExcel2007File(U16(second).c_str(), 1), 0);
    EXPECT_NE(Excel2007WriteDouble(0, 0, 2, -1), 0);
    // The unfinished first workbook has left no file. The second one's temporary file sits in the
    // same folder.
    EXPECT_EQ(folder.Entries().size(), 1u) << "only the second workbook's temporary file";
    EXPECT_NE(CloseExcel2007File(), 0);
    // Once closed, only the final name remains; no temporary file is left beside it.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"second.xlsx"});
    EXPECT_EQ(ReadWith("xlsx", second),
              (std::vector<std::string>{"sheet \"Sheet1\"", "cell 0 0 number 2.0 style plain"}));
}

TEST(Sheetxml, OpenFailsWhereNoFileCanBeMade) {
    TempFolder folder;
    // The parent folder is missing, then a directory occupies the path, then there is no path at
    // all. Each open answers 0.
    EXPECT_EQ(OpenExcel2007File(U16(folder.File("missing/out.xlsx")).c_str(), 1), 0);
    std::filesystem::create_directory(folder.File("taken.xlsx"));
    EXPECT_EQ(OpenExcel2007File(U16(folder.File("taken.xlsx")).c_str(), 1), 0);
    EXPECT_EQ(OpenExcel2007File(nullptr, 1), 0);
    // After the failed opens no workbook is open, so writes are refused too.
    EXPECT_EQ(Excel2007WriteDouble(0, 0, 1, -1), 0);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"taken.xlsx"});
}

TEST(Sheetxml, AFailedSaveKeepsTheEarlierFile) {
    TempFolder folder;
    const std::string path = folder.File("kept.xlsx");
    // An existing file of 500 patterned bytes must survive the failed save untouched.
    const cfbtest::Bytes earlier = cfbtest::PatternBytes(500, 4);
    cfbtest::WriteWholeFile(path, earlier);
    // A child whose files may not grow past 4 KiB writes a workbook larger
    // than that; its exit status is what the close answered.
    const pid_t child = fork();
    if (child == 0) {
        // With SIGXFSZ ignored, writing past the limit makes the write fail instead of killing the
        // child.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4 * 1024, 4 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        // Exit 2 separates a failed open from the close's own answer.
        if (OpenExcel2007File(U16(path).c_str(), 1) == 0)
            _exit(2);
        // 2000 numbered cells make the workbook well past 4 KiB.
        for (int32_t row = 0; row < 2000; ++row)
            Excel2007WriteDouble(row, 0, row * 1.0001, -1);
        // The exit status is inverted: 0 means the close answered failure, which is the expected
        // outcome.
        _exit(CloseExcel2007File() != 0 ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the close must report the failed save";
    // The earlier file keeps all its bytes, and no temporary file is left in the folder.
    EXPECT_EQ(cfbtest::ReadWholeFile(path), earlier);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"kept.xlsx"});
}

} // namespace
