// The HTML pages the list and statistics panels print, compared byte for
// byte with the pages they must be.
#include "list_fixture.h"

#include "lists/html_pages.h"
#include "support/environment_locale.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

namespace {

using HtmlPages = ListTest;

// Every page starts with these lines, written out here independently of the
// program's table of them.
const char* const ExpectedStart =
    "<html>\r"
    "<head>\r"
    "<META http-equiv='Content-Type' content='text/html; charset=utf-16'>\r"
    "<style type='text/css'>\r"
    "BODY      { font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 10px; }\r"
    "table     { border: 1px solid #000000; border-collapse: collapse; }\r"
    "td        { font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 10px; border: "
    "1px solid #888888; }\r"
    "th        { font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 10px; border: "
    "1px solid #888888; font-weight: bold; }\r"
    "h1        { font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 12px; color: "
    "#000000; margin-top: 0; margin-bottom: 12 }\r"
    "h2        { font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 10px; color: "
    "#000000; margin-top: 0; margin-bottom: 12 }\r"
    "hr\t\t   { height: 1px; }\r"
    "p         { margin-top: 2; margin-bottom: 2; }\r"
    ".r { text-align: right; }\r"
    ".l { text-align: left; }\r"
    "</style>\r"
    "\r"
    "</head>\r"
    "<body>\r";

// Each line of the page ends in a carriage return alone, as in ExpectedStart. Every expected page
// below is ExpectedStart, the lines of that page and this end, all passed through Utf16Le.
const char* const ExpectedEnd = "</table>\r</body>\r</html>\r";

// UTF-16 little-endian bytes of an ASCII text, built byte by byte.
QByteArray Utf16Le(const QByteArray& ascii) {
    QByteArray bytes;
    for (const char c : ascii) {
        // The byte comes first and a zero byte follows, so 'A' becomes 0x41 0x00. This is its
        // UTF-16 little-endian code unit only while the byte is ASCII. No byte-order mark is
        // added.
        bytes.append(c);
        bytes.append('\0');
    }
    return bytes;
}

// A readable report of where two pages part.
std::string FirstDifference(const QByteArray& actual, const QByteArray& expected) {
    // Both pages go through DecodePageBytes before the walk. The index reported below therefore
    // counts decoded characters rather than bytes.
    const QString a = DecodePageBytes(actual);
    const QString e = DecodePageBytes(expected);
    qsizetype i = 0;
    // The walk stops at the first character that differs or at the end of the shorter page. If one
    // page is a prefix of the other, i is the shorter length.
    while (i < a.size() && i < e.size() && a[i] == e[i])
        ++i;
    // The excerpt starts up to 40 characters before the difference and runs for 80, so the
    // difference sits near its middle. max keeps the start at 0, so i = 15 shows characters 0 to
    // 79.
    return "at character " + std::to_string(i) + ": got \"" +
           a.mid(std::max<qsizetype>(0, i - 40), 80).toStdString() + "\" expected \"" +
           e.mid(std::max<qsizetype>(0, i - 40), 80).toStdString() + "\"";
}

void SetVisibleColumns(std::initializer_list<MeasureColumn> columns) {
    // Clearing every flag first makes the named columns the only visible ones. The header rows
    // expected below list exactly these columns.
    TheSettings().listColumnVisible.fill(false);
    // The visibility flags are indexed by the column's value less 6000.
    for (const MeasureColumn column : columns)
        TheSettings().listColumnVisible[static_cast<size_t>(column - 6000)] = true;
}

TEST_F(HtmlPages, ListPageEscapesTextsAndLeavesMissingCellsBlank) {
    // Under the C locale the decimal separator is a point, which the expected numbers below rely
    // on. Averages show four decimals and lengths three, so 100.5 becomes 100.5000 and 12.5
    // becomes 12.500.
    EnvironmentLocale locale("C.UTF-8");
    SetVisibleColumns(
        {column::Label, column::AvgIntensity, column::Length, column::Unit, column::Info});
    // The label holds all three of <, & and the micro sign. The page writes them as &lt;, &amp;
    // and &mu;.
    ListEntry first = Entry(tool::Length, QString::fromUtf8("A<B & \u00b5"),
                            {{slot::AvgIntensity, 100.5}, {slot::Length, 12.5}});
    first.unit = QStringLiteral(" mm");
    // The carriage return inside the info text becomes <br> in its cell.
    first.info = QStringLiteral("Length: 12.5\rfine");
    // No label, no unit, no info, and a missing length.
    ListEntry second = Entry(tool::Length, QString(), {{slot::AvgIntensity, 0.00004}});
    AddEntries({first, second});
    // The list's file name is escaped like cell text: & becomes &amp; and < becomes &lt;, while >
    // stays as it is.
    list().fileName = QStringLiteral("/data/a&b <1>.orl");

    const QByteArray expected =
        Utf16Le(QByteArray(ExpectedStart) +
                "<H1>Orvalis - Measurements list</H1>\r"
                "<p><b>Measurements List File: </b>/data/a&amp;b &lt;1>.orl</p><p>&nbsp;</p>\r"
                "<table cellpadding=4>\r"
                "<tr><th class='l'>Measurement</th><th class='r'>Avg. Intensity</th>"
                "<th class='r'>Length</th><th class='l'>Unit</th><th class='r'>Info</th></tr>\r"
                "<tr><th class='l'>A&lt;B &amp; &mu;</th><td class='r'>100.5000</td>"
                "<td class='r'>12.500</td><td> mm</td><td>Length: 12.5<br>fine</td></tr>\r"
                "<tr><th class='l'>&nbsp;</th><td class='r'>0.0000</td>"
                "<td class='r'>&nbsp;</td><td>&nbsp;</td><td>&nbsp;</td></tr>\r" +
                ExpectedEnd);
    // The comparison is on raw bytes, so the encoding, the line ends and every space must match.
    const QByteArray page = ListPageBytes(list(), TheSettings());
    EXPECT_EQ(page, expected) << FirstDifference(page, expected);
}

TEST_F(HtmlPages, ListPageFollowsTheViewOrderAndTheLocaleSeparator) {
    // Under de_DE the decimal separator is a comma, so 2 is written 2,000 and 1.25 is written
    // 1,250.
    EnvironmentLocale locale("de_DE.UTF-8");
    SetVisibleColumns({column::Label, column::Length});
    const ListEntry a = Entry(tool::Length, QStringLiteral("a"), {{slot::Length, 1.25}});
    const ListEntry b = Entry(tool::Length, QStringLiteral("b"), {{slot::Length, 2}});
    AddEntries({a, b});
    // b is moved before a. The page follows this view order, not the order in which the entries
    // were added.
    list().reorderRows({{b.identifier, false}, {a.identifier, true}});

    const QByteArray expected =
        Utf16Le(QByteArray(ExpectedStart) +
                "<H1>Orvalis - Measurements list</H1>\r"
                "<p><b>Measurements List File: </b></p><p>&nbsp;</p>\r"
                "<table cellpadding=4>\r"
                "<tr><th class='l'>Measurement</th><th class='r'>Length</th></tr>\r"
                "<tr><th class='l'>b</th><td class='r'>2,000</td></tr>\r"
                "<tr><th class='l'>a</th><td class='r'>1,250</td></tr>\r" +
                ExpectedEnd);
    // No file name was set on the list, so the caption is followed by nothing.
    const QByteArray page = ListPageBytes(list(), TheSettings());
    EXPECT_EQ(page, expected) << FirstDifference(page, expected);
}

TEST_F(HtmlPages, StatisticsPageNamesEachToolOnceAboveItsMeasures) {
    EnvironmentLocale locale("C.UTF-8");
    SetVisibleColumns({column::Label, column::Area, column::Perimeter, column::Length});
    // Two Area entries and one Length entry are added.
    AddEntries({
        Entry(tool::Area, QStringLiteral("A1"), {{slot::Area, 10}, {slot::Perimeter, 14}}),
        Entry(tool::Area, QStringLiteral("A2"), {{slot::Area, 20}, {slot::Perimeter, 18}}),
        Entry(tool::Length, QStringLiteral("L"), {{slot::Length, 5}}),
    });
    // The statistics page reads TheStatistics rather than the list, so they are recomputed after
    // the entries are added.
    RecomputeStatistics();

    // The SD is the sample deviation. Areas 10 and 20 give mean 15 and SD sqrt((25 + 25) / 1) =
    // sqrt(50) = 7.0711. Perimeters 14 and 18 give mean 16 and SD sqrt(8) = 2.8284. A single
    // length has no SD and shows &nbsp;. A tool's name appears only on its first measure's row.
    const QByteArray expected =
        Utf16Le(QByteArray(ExpectedStart) +
                "<H1>Orvalis - Statistics</H1>\r"
                "<p><b>Measurements List File: </b>m&amp;m.orl</p><p>&nbsp;</p>\r"
                "<table cellpadding=4>\r"
                "<tr><th class='l'>Tool</th><th class='l'>Measure</th><th class='r'>n</th>"
                "<th class='r'>Mean</th><th class='r'>SD</th><th class='r'>Min</th>"
                "<th class='r'>Max</th></tr>\r"
                "<tr><th class='l'>Length</th><th class='l'>Length</th><td class='r'>1</td>"
                "<td class='r'>5.0000</td><td class='r'>&nbsp;</td><td class='r'>5.000</td>"
                "<td class='r'>5.000</td></tr>\r"
                "<tr><th class='l'>Area</th><th class='l'>Area</th><td class='r'>2</td>"
                "<td class='r'>15.0000</td><td class='r'>7.0711</td><td class='r'>10.000</td>"
                "<td class='r'>20.000</td></tr>\r"
                "<tr><th class='l'>&nbsp;</th><th class='l'>Perimeter</th><td class='r'>2</td>"
                "<td class='r'>16.0000</td><td class='r'>2.8284</td><td class='r'>14.000</td>"
                "<td class='r'>18.000</td></tr>\r" +
                ExpectedEnd);
    // The file name is passed in directly here, and m&m is escaped to m&amp;m.
    const QByteArray page = StatisticsPageBytes(TheStatistics(), QStringLiteral("m&m.orl"));
    EXPECT_EQ(page, expected) << FirstDifference(page, expected);
}

TEST_F(HtmlPages, EscapingTouchesOnlyTheFourCharacters) {
    struct Case {
        QString text;
        QString escaped;
    };
    // Only &, <, the micro sign and the carriage return change. In "\r\n" only the CR becomes
    // <br>. Text that is already escaped is escaped again, and an empty string stays empty.
    const Case cases[] = {
        {QStringLiteral("plain > text \"q\" 'a'"), QStringLiteral("plain > text \"q\" 'a'")},
        {QStringLiteral("a\r\nb"), QStringLiteral("a<br>\nb")},
        {QString::fromUtf8("5 \u00b5m & <10 \u03bcm"),
         QString::fromUtf8("5 &mu;m &amp; &lt;10 \u03bcm")}, // Greek mu stays
        {QStringLiteral("&lt;"), QStringLiteral("&amp;lt;")},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapePageText(c.text), c.escaped) << c.text.toStdString();
}

TEST_F(HtmlPages, PageIsWrittenToATemporaryHtmFileAsItIs) {
    // The bytes need not form a whole page, because they are written out exactly as given.
    QByteArray bytes = Utf16Le("<html>\r</html>\r");
    bytes.append("\xb5\x00", 2); // a non-ASCII unit passes through unchanged
    // An empty path means the write failed, which is why the test asserts on it before opening the
    // file.
    const QString path = WritePageToTempFile(bytes);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.endsWith(QStringLiteral(".htm")));
    // The reserved name without the extension is given back.
    EXPECT_FALSE(QFileInfo::exists(path.chopped(4)));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    file.close();
    // The file is removed so the test leaves nothing in the temporary folder.
    EXPECT_TRUE(QFile::remove(path));

    // Two pages never share a file.
    const QString one = WritePageToTempFile(bytes);
    const QString two = WritePageToTempFile(bytes);
    // Writing the same bytes twice must still give two different paths.
    EXPECT_NE(one, two);
    QFile::remove(one);
    QFile::remove(two);
}

} // namespace
