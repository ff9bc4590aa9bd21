// The CSV writer: UTF-16LE text without a byte-order mark, cells placed by
// line feeds and list separators, labels quoted, numbers in the user's
// notation. Each file is read back as UTF-16 and compared whole, and Python's
// csv module reads the fields back with the locale's separator.
#include "support/environment_locale.h"
#include "table_file_support.h"
#include "test_compound_file_support.h"

#include "utilkit/utilkit.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <optional>
#include <string>

namespace {

using cfbtest::TempFolder;
using cfbtest::U16;
using tabletest::ReadUtf16File;
using tabletest::ReadWith;

// The second locale of the suite, chosen for its decimal comma. Tests compare GetParam() with it
// to choose the expected separators.
constexpr const char* kCommaLocale = "de_DE.UTF-8";

// Only asks whether the locale is installed: newlocale gives (locale_t)0 when it is not, and a
// locale it does give is freed at once.
bool LocaleAvailable(const char* name) {
    const locale_t locale = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
    if (locale)
        freelocale(locale);
    return locale != static_cast<locale_t>(0);
}

// The text with "," standing for the list separator and "." for the decimal
// separator of the current locale.
std::u16string InLocale(std::u16string text) {
    // Each character is replaced on its own, so a literal comma or point inside a quoted label
    // would be replaced too; the labels passed in contain neither. Under de_DE.UTF-8,
    // "12.5,\"mm\"" becomes "12,5;\"mm\"".
    for (char16_t& c : text) {
        if (c == u',')
            c = GetsList();
        else if (c == u'.')
            c = GetsDecimal();
    }
    return text;
}

// Each test runs once per locale in the instantiation below, with its own scratch folder in
// folder_.
class CsvWriterInLocale : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // Skipping here leaves environment_ empty, so the reset in TearDown has nothing to undo.
        if (!LocaleAvailable(GetParam()))
            GTEST_SKIP() << GetParam() << " is not installed";
        // environment_ holds the EnvironmentLocale from here until TearDown, around the whole test
        // body. The assertion on GetsList in the first test checks that it took effect.
        environment_.emplace(GetParam());
    }
    void TearDown() override { environment_.reset(); }

    TempFolder folder_;

private:
    std::optional<EnvironmentLocale> environment_;
};

INSTANTIATE_TEST_SUITE_P(Locales, CsvWriterInLocale, testing::Values("C.UTF-8", kCommaLocale));

TEST_P(CsvWriterInLocale, HeadingsThenASkippedCellAndANumber) {
    const bool comma = std::string(GetParam()) == kCommaLocale;
    // With a decimal comma the list separator must be ';', or the comma in "2,5" would split its
    // field.
    ASSERT_EQ(GetsList(), comma ? u';' : u',');
    const std::string path = folder_.File("list.csv");
    UKCSVFile* file = CreateCSVFile(U16(path).c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(CSVWriteLabelW(file, 0, 0, u"h1"));
    EXPECT_TRUE(CSVWriteLabelW(file, 0, 1, u"h2"));
    EXPECT_TRUE(CSVWriteDouble(file, 1, 1, 2.5));
    EXPECT_TRUE(CloseCSVFile(file));

    // No byte-order mark, one line feed between the rows, none at the end.
    EXPECT_EQ(ReadUtf16File(path), comma ? u"\"h1\";\"h2\"\n;2,5" : u"\"h1\",\"h2\"\n,2.5");
    // Python's csv module gets the same separator, so "2,5" under the comma locale reads as one
    // field. The empty column 0 of row 1 comes back as an empty string.
    const std::vector<std::string> rows = ReadWith("csv", path, comma ? ";" : ",");
    EXPECT_EQ(rows,
              (std::vector<std::string>{R"(row ["h1", "h2"])",
                                        comma ? R"(row ["", "2,5"])" : R"(row ["", "2.5"])"}));
}

// Row 3 has no cells and becomes an empty line. Row 4 starts at column 3, so three separators come
// before -7. The double 3.0 prints as "3", without a point. Only the file is checked here, not the
// return values.
TEST_P(CsvWriterInLocale, SkippedRowsAndColumnsLeaveEmptyFields) {
    const std::string path = folder_.File("table.csv");
    UKCSVFile* file = CreateCSVFile(U16(path).c_str());
    ASSERT_NE(file, nullptr);
    CSVWriteLabelW(file, 0, 0, u"Measurement");
    CSVWriteLabelW(file, 0, 1, u"Length");
    CSVWriteLabelW(file, 0, 2, u"Unit");
    CSVWriteLabelW(file, 1, 0, u"L1");
    CSVWriteDouble(file, 1, 1, 12.5);
    CSVWriteLabelW(file, 1, 2, u"mm");
    CSVWriteDouble(file, 2, 1, 3.0);
    CSVWriteLabelW(file, 2, 2, u"mm");
    CSVWriteInteger(file, 4, 3, -7);
    CSVWriteInteger(file, 4, 4, 2147483647);
    EXPECT_TRUE(CloseCSVFile(file));

    EXPECT_EQ(ReadUtf16File(path), InLocale(u"\"Measurement\",\"Length\",\"Unit\"\n"
                                            u"\"L1\",12.5,\"mm\"\n"
                                            u",3,\"mm\"\n"
                                            u"\n"
                                            u",,,-7,2147483647"));
}

// Each value sits alone in column 0 of its own row, so rows are joined only by line feeds.
// Rounding to 12 decimals makes 0.30000000000000004 into 0.3 and 1e-13 into 0, while -1e-13 keeps
// its sign as "-0". Trailing zeros and a bare point are dropped, and 1e15 is written without an
// exponent.
TEST_P(CsvWriterInLocale, NumbersAreWrittenWithUpToTwelveDecimals) {
    struct Case {
        double value;
        const char16_t* text; // with the point for the decimal separator
    };
    const Case cases[] = {
        {2.5, u"2.5"},
        {100, u"100"},
        {0, u"0"},
        {0.1 + 0.2, u"0.3"},
        {-0.5, u"-0.5"},
        {1234.5, u"1234.5"},
        {1e-13, u"0"},
        {-1e-13, u"-0"},
        {1.0 / 3, u"0.333333333333"},
        {1e15, u"1000000000000000"},
    };
    const std::string path = folder_.File("numbers.csv");
    UKCSVFile* file = CreateCSVFile(U16(path).c_str());
    ASSERT_NE(file, nullptr);
    std::u16string expected;
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_TRUE(CSVWriteDouble(file, static_cast<int32_t>(i), 0, cases[i].value));
        expected += (i > 0 ? u"\n" : u"") + InLocale(cases[i].text);
    }
    EXPECT_TRUE(CloseCSVFile(file));
    EXPECT_EQ(ReadUtf16File(path), expected);
}

// Not parameterized, so it runs in the process's current locale. Every label is alone in its row,
// so no list separator appears in the expected text. The last case's surrogate pair comes through
// unchanged.
TEST(CsvWriter, LabelsAreQuotedButNotChanged) {
    struct Case {
        const char16_t* text;
        const char16_t* field;
    };
    // A double quote inside switches to single quotes; nothing is doubled or
    // escaped, and separators inside the quotes stay as they are.
    const Case cases[] = {
        {u"plain", u"\"plain\""},
        {u"say \"hi\"", u"'say \"hi\"'"},
        {u"it's", u"\"it's\""},
        {u"a,b;c", u"\"a,b;c\""},
        {u"", u"\"\""},
        {u"\u00B5m\u00B2 \u20AC \U0001F600", u"\"\u00B5m\u00B2 \u20AC \U0001F600\""},
    };
    TempFolder folder;
    const std::string path = folder.File("labels.csv");
    UKCSVFile* file = CreateCSVFile(U16(path).c_str());
    ASSERT_NE(file, nullptr);
    std::u16string expected;
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_TRUE(CSVWriteLabelW(file, static_cast<int32_t>(i), 0, cases[i].text));
        expected += std::u16string(i > 0 ? u"\n" : u"") + cases[i].field;
    }
    EXPECT_TRUE(CloseCSVFile(file));
    EXPECT_EQ(ReadUtf16File(path), expected);
}

TEST(CsvWriter, EightBitLabelsAreReadAsWindows1252) {
    TempFolder folder;
    const std::string path = folder.File("eight-bit.csv");
    UKCSVFile* file = CreateCSVFile(U16(path).c_str());
    ASSERT_NE(file, nullptr);
    // e acute, euro sign, right double quotation mark, the undefined 0x81.
    EXPECT_TRUE(CSVWriteLabelA(file, 0, 0, "caf\xE9 \x80 \x94\x81"));
    // Quoted by the same rule as wide labels: the double quote inside switches to single quotes.
    EXPECT_TRUE(CSVWriteLabelA(file, 0, 1, "a\"b"));
    EXPECT_TRUE(CloseCSVFile(file));
    EXPECT_EQ(ReadUtf16File(path),
              std::u16string(u"\"caf\u00E9 \u20AC \u201D\u0081\"") + GetsList() + u"'a\"b'");
}

// The writer only moves forward. After (1,1), the same cell, a column to its left, an earlier row
// and a negative row all fail, yet (1,2) still succeeds, so a refused call leaves the position
// unchanged. The file starts with a line feed for the empty row 0 and a separator for the empty
// column 0 of row 1.
TEST(CsvWriter, CellsBehindTheCurrentOneAreRefused) {
    TempFolder folder;
    const std::string path = folder.File("order.csv");
    UKCSVFile* file = CreateCSVFile(U16(path).c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(CSVWriteInteger(file, 1, 1, 11));
    EXPECT_FALSE(CSVWriteInteger(file, 1, 1, 99)) << "a second cell at the same place";
    EXPECT_FALSE(CSVWriteInteger(file, 1, 0, 99)) << "a cell to the left";
    EXPECT_FALSE(CSVWriteLabelW(file, 0, 5, u"x")) << "a cell in an earlier row";
    EXPECT_FALSE(CSVWriteDouble(file, -1, 0, 1.5));
    EXPECT_TRUE(CSVWriteInteger(file, 1, 2, 12));
    // A null file is refused by the write calls, and by CloseCSVFile further down.
    EXPECT_FALSE(CSVWriteInteger(nullptr, 2, 0, 1));
    EXPECT_TRUE(CloseCSVFile(file));
    const std::u16string separator(1, GetsList());
    EXPECT_EQ(ReadUtf16File(path), u"\n" + separator + u"11" + separator + u"12");
    EXPECT_FALSE(CloseCSVFile(nullptr));
}

TEST(CsvWriter, LongTablesComeOutWhole) {
    // Far more than the writer buffers at a time.
    TempFolder folder;
    const std::string path = folder.File("long.csv");
    UKCSVFile* file = CreateCSVFile(U16(path).c_str());
    ASSERT_NE(file, nullptr);
    const std::u16string separator(1, GetsList());
    std::u16string expected;
    // 20000 rows of two cells each. ASSERT_TRUE ends the test at the first failed write instead of
    // reporting thousands. The largest number, 59997, fits in int32_t.
    for (int32_t row = 0; row < 20000; ++row) {
        const std::u16string label = u"Object " + U16(std::to_string(row));
        ASSERT_TRUE(CSVWriteLabelW(file, row, 0, label.c_str()));
        ASSERT_TRUE(CSVWriteInteger(file, row, 1, row * 3));
        expected += (row > 0 ? u"\n" : u"") + (u"\"" + label + u"\"") + separator +
                    U16(std::to_string(row * 3));
    }
    EXPECT_TRUE(CloseCSVFile(file));
    EXPECT_EQ(ReadUtf16File(path), expected);
}

} // namespace
