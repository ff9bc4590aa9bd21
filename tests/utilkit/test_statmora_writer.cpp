// The ".sm1" writer, checked by a reader of its own in table_file_readers.py:
// python3-olefile opens the compound file, and the record stream is decoded
// from the record table (lengths, types, the cells' size bytes and final
// zeros), so a fault in the framing shows as a "fault" line.
#include "table_file_support.h"
#include "test_compound_file_support.h"

#include "utilkit/utilkit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using cfbtest::TempFolder;
using cfbtest::U16;
using tabletest::ReadWith;

// The decoded records between the header and the end record.
std::vector<std::string> WriteAndRead(const TempFolder& folder, const std::string& name,
                                      const std::function<void(UKStatmoraFile*)>& cells) {
    // The file lives inside the temporary folder, which the test owns, so each case starts from an
    // empty place.
    const std::string path = folder.File(name);
    UKStatmoraFile* file = CreateStatmoraFile(U16(path).c_str());
    EXPECT_NE(file, nullptr);
    // EXPECT_NE does not stop the test, so without this return the callback would run on a null
    // file.
    if (!file)
        return {};
    // Every write of a case happens here, between a successful create and the close.
    cells(file);
    // The close must succeed before the reader runs, since the reader opens only the finished file
    // at the path.
    EXPECT_TRUE(CloseStatmoraFile(file));
    std::vector<std::string> lines = ReadWith("sm1", path);
    // The four lines the reader prints first for every file, whatever records it holds. The test
    // compares them as text.
    const std::vector<std::string> frame = {"clsid D52A313D-BA3D-4227-ADCB-2A42658897B3",
                                            "streams [\"StatmoraData\"]", "signature 6326",
                                            "header 4"};
    // At least one more line must follow the frame, and the last line must be "end". On failure
    // the whole output is printed.
    EXPECT_TRUE(lines.size() >= frame.size() + 1 &&
                std::equal(frame.begin(), frame.end(), lines.begin()) && lines.back() == "end")
        << testing::PrintToString(lines);
    // Too short an output is returned as it is: slicing it would run past its ends, and the
    // caller's comparison then shows it.
    if (lines.size() < frame.size() + 1)
        return lines;
    // Drops the frame and the closing "end". For example, six lines (four frame lines, one record,
    // "end") give the single record at index 4.
    return std::vector<std::string>(lines.begin() + frame.size(), lines.end() - 1);
}

TEST(StatmoraWriter, SettingsRecordsComeInTheOrderWritten) {
    TempFolder folder;
    // A file with no writes still has the frame and "end", so it decodes to no records.
    EXPECT_EQ(WriteAndRead(folder, "empty.sm1", [](UKStatmoraFile*) {}),
              std::vector<std::string>{});
    EXPECT_EQ(WriteAndRead(folder, "settings.sm1",
                           [](UKStatmoraFile* file) {
                               EXPECT_TRUE(SMWriteGlobalPrecision(file, 4));
                               EXPECT_TRUE(SMWriteLabelA(file, 1, 0, "L1"));
                               EXPECT_TRUE(SMWriteColumnInfo(file, 0, 14, 2, 0, 1));
                               EXPECT_TRUE(SMWriteColumnInfo(file, 300, 12, 2, 0, 1));
                               // Column 65536 is refused, and so is a negative precision. A
                               // refused write adds no record, which is why only four records are
                               // expected.
                               EXPECT_FALSE(SMWriteColumnInfo(file, 65536, 12, 2, 0, 1));
                               EXPECT_FALSE(SMWriteGlobalPrecision(file, -1));
                           }),
              (std::vector<std::string>{"precision 4", "cell 1 0 text \"L1\"",
                                        "columninfo 0 14 2 0 1", "columninfo 300 12 2 0 1"}));
}

// A whole value becomes an integer cell; any other value becomes a real cell carrying a count of
// decimals. Values of 10 or more keep at most 14 significant digits: 12345678.123456789 has eight
// integer digits, so six decimals remain. Below 10, 1/3 keeps 13 decimals.
TEST(StatmoraWriter, NumbersBecomeIntegerCellsOrRealCellsWithTheirDecimals) {
    struct Case {
        double value;
        const char* cell; // as the reader prints it after "cell row 0 "
    };
    const Case cases[] = {
        {3.25, "real 2 3.25"},
        {3.0, "integer 3"},
        {0.1, "real 1 0.1"},
        {-2.5, "real 1 -2.5"},
        {0.0, "integer 0"},
        {-17.0, "integer -17"},
        // Just below 2.675, as a double is: its decimals end in ...99999982,
        // which counts as the 3 decimals of 2.675.
        {2.675, "real 3 2.675"},
        {0.000123, "real 6 0.000123"},
        {1.0 / 3, "real 13 0.3333333333333333"},
        // Whole numbers too large for the integer cell.
        {2147483646.0, "integer 2147483646"},
        {2147483647.0, "real 0 2147483647.0"},
        {-2147483647.0, "real 0 -2147483647.0"},
        {1e20, "real 0 1e+20"},
        // 14 significant digits at most for values of 10 or more.
        {1234567890123.25, "real 1 1234567890123.25"},
        {12345678.123456789, "real 6 12345678.12345679"},
        {1e-20, "real 0 1e-20"},
    };
    TempFolder folder;
    const std::vector<std::string> lines =
        WriteAndRead(folder, "numbers.sm1", [&](UKStatmoraFile* file) {
            // Case i goes to row i + 1, so lines[i] must read "cell i+1 0 ...".
            for (size_t i = 0; i < std::size(cases); ++i)
                EXPECT_TRUE(SMWriteDouble(file, static_cast<int32_t>(i) + 1, 0, cases[i].value));
        });
    // ASSERT stops the test before lines is indexed if the number of records differs.
    ASSERT_EQ(lines.size(), std::size(cases)) << testing::PrintToString(lines);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(lines[i], "cell " + std::to_string(i + 1) + " 0 " + cases[i].cell)
            << "value " << cases[i].value;
}

// Unlike a whole double, an integer stays an integer cell even at 2147483647. Row 2147483647 and
// column 65535 are accepted, while a negative row, column 65536 and a null file are refused.
TEST(StatmoraWriter, IntegersAreIntegerCellsWhateverTheirSize) {
    TempFolder folder;
    EXPECT_EQ(WriteAndRead(folder, "integers.sm1",
                           [](UKStatmoraFile* file) {
                               EXPECT_TRUE(SMWriteInteger(file, 1, 2, -5));
                               EXPECT_TRUE(SMWriteInteger(file, 2147483647, 65535, 2147483647));
                               EXPECT_FALSE(SMWriteInteger(file, -1, 0, 1));
                               EXPECT_FALSE(SMWriteDouble(file, 0, 65536, 1));
                               EXPECT_FALSE(SMWriteInteger(nullptr, 0, 0, 1));
                           }),
              (std::vector<std::string>{"cell 1 2 integer -5",
                                        "cell 2147483647 65535 integer 2147483647"}));
}

// A text in row 0 adds a variable record before its cell. The name replaces characters such as
// space, parentheses and operators with "_" but keeps letters, µ, ² and ".". The cell then holds
// that name rather than the heading, and the label is empty only when the name equals the heading.
TEST(StatmoraWriter, HeadingsInRowZeroBecomeVariables) {
    struct Case {
        const char16_t* heading;
        const char* name;
        const char* label; // empty when the name is the heading itself
    };
    const Case cases[] = {
        {u"Avg. Intensity", "Avg._Intensity", "Avg. Intensity"},
        {u"Length", "Length", ""},
        {u"Area (\u00B5m\u00B2)", "Area__\u00B5m\u00B2_", "Area (\u00B5m\u00B2)"},
        {u"a#b(c)d*e+f,g-h/i:j;k<l=m>n^o.p", "a_b_c_d_e_f_g_h_i_j_k_l_m_n_o.p",
         "a#b(c)d*e+f,g-h/i:j;k<l=m>n^o.p"},
    };
    TempFolder folder;
    const std::vector<std::string> lines =
        WriteAndRead(folder, "headings.sm1", [&](UKStatmoraFile* file) {
            for (size_t i = 0; i < std::size(cases); ++i)
                EXPECT_TRUE(SMWriteLabelW(file, 0, static_cast<int32_t>(i), cases[i].heading));
            // Below row 0 a text is only a text.
            EXPECT_TRUE(SMWriteLabelA(file, 1, 0, "Avg. Intensity"));
        });
    // For each heading the expected output is a pair, the variable line and then the cell line,
    // followed by the single row-1 cell.
    std::vector<std::string> expected;
    for (size_t i = 0; i < std::size(cases); ++i) {
        expected.push_back(std::string("variable name \"") + cases[i].name + "\" label \"" +
                           cases[i].label + "\"");
        expected.push_back("cell 0 " + std::to_string(i) + " text \"" + cases[i].name + "\"");
    }
    expected.push_back("cell 1 0 text \"Avg. Intensity\"");
    EXPECT_EQ(lines, expected);
}

TEST(StatmoraWriter, TextsAreInTheSystemCodePageAndAtMost253Bytes) {
    TempFolder folder;
    const std::string longText(300, 'y');
    const std::u16string longWide(300, u'\u00E9');
    const std::vector<std::string> lines =
        WriteAndRead(folder, "texts.sm1", [&](UKStatmoraFile* file) {
            // Characters beyond Windows-1252 become "?", a surrogate pair once.
            EXPECT_TRUE(SMWriteLabelW(file, 1, 0, u"\u00E9\u20AC\u2126\U0001F600."));
            // The bytes are taken as the code page: E9 reads back as é and 80 as €.
            EXPECT_TRUE(SMWriteLabelA(file, 2, 0, "caf\xE9 \x80"));
            EXPECT_TRUE(SMWriteLabelA(file, 3, 0, longText.c_str()));
            // Each é is one byte in the code page, so the 253-byte cut leaves 253 of them, even
            // though the reader prints each as two UTF-8 bytes.
            EXPECT_TRUE(SMWriteLabelW(file, 4, 0, longWide.c_str()));
            // In row 0 the long text is cut to 253 bytes both in the variable name and in the
            // cell.
            EXPECT_TRUE(SMWriteLabelA(file, 0, 0, longText.c_str()));
            // An empty text writes nothing, not even a variable.
            EXPECT_TRUE(SMWriteLabelA(file, 0, 1, ""));
            // A null wide text is treated like the empty one: the call returns true and no record
            // appears.
            EXPECT_TRUE(SMWriteLabelW(file, 0, 2, nullptr));
        });
    const std::string cut = "\"" + std::string(253, 'y') + "\"";
    std::string cutWide = "\"";
    for (int i = 0; i < 253; ++i)
        cutWide += "\u00E9";
    cutWide += "\"";
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "cell 1 0 text \"\u00E9\u20AC??.\"",
                         "cell 2 0 text \"caf\u00E9 \u20AC\"",
                         "cell 3 0 text " + cut,
                         "cell 4 0 text " + cutWide,
                         "variable name " + cut + " label \"\"",
                         "cell 0 0 text " + cut,
                     }));
}

} // namespace
