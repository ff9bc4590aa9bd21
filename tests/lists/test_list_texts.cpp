// What the list shows, how it sorts and what Copy puts on the clipboard.
#include "list_fixture.h"

#include "lists/cell_text.h"
#include "lists/list_columns.h"
#include "lists/list_copy.h"
#include "lists/list_sort.h"
#include "measure/compute_measures.h"
#include "support/environment_locale.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>

namespace {

using ListTexts = ListTest;

TEST_F(ListTexts, CellsFollowTheColumnFormats) {
    // One entry holds values that round, a negative, a large number and a missing value. This
    // covers each column format under both locales.
    ListEntry entry = Entry(tool::Area, QStringLiteral("Cell 7"),
                            {{slot::Area, 12.3456},
                             {slot::AvgIntensity, 100.5},
                             {slot::Blue, 0.00005},
                             {slot::Length, -2.0006},
                             {slot::Custom2, 1e6}});
    entry.unit = QStringLiteral(" mm");
    entry.values[slot::Perimeter] = MissingValue;
    struct Case {
        MeasureColumn column;
        const char* point;
        const char* comma;
    };
    // Columns are numbered from 6000, the label column, and 6033 is the unit. The expected texts
    // show the rounding rules. Area keeps three decimals (12.3456 to 12.346). Intensity and Blue
    // keep four (0.00005 rounds up to 0.0001). Length -2.0006 becomes -2.001. 1e6 prints in full,
    // with no exponent and no grouping. 6034 holds the info text in the Copy test and is empty
    // here because this entry has none.
    const Case cases[] = {
        {6000, "Cell 7", "Cell 7"},
        {column::Area, "12.346", "12,346"},
        {column::Perimeter, "", ""},
        {column::AvgIntensity, "100.5000", "100,5000"},
        {column::Blue, "0.0001", "0,0001"},
        {column::Length, "-2.001", "-2,001"},
        {column::Custom2, "1000000.000", "1000000,000"},
        {6033, " mm", " mm"},
        {6034, "", ""},
        {6035, "", ""},
        {6001, "", ""}, // reserved: its slot is never read
    };
    // Slot 0 is given a value so the 6001 case can show that reserved column never reads it.
    entry.values[0] = 99;
    // Every case runs under a point locale and a comma locale. Cell texts follow the locale's
    // decimal separator, while labels and units do not change.
    for (const auto& [name, field] :
         {std::pair{"C.UTF-8", &Case::point}, std::pair{"de_DE.UTF-8", &Case::comma}}) {
        EnvironmentLocale locale(name);
        for (const Case& c : cases)
            EXPECT_EQ(CellText(entry, c.column), QString::fromUtf8(c.*field))
                << name << " column " << c.column;
    }
}

TEST_F(ListTexts, SortingPutsMissingValuesLastAndAlternatesDirection) {
    std::vector<ListEntry> entries = {
        Entry(tool::Area, QStringLiteral("beta"), {{slot::Perimeter, 7}}),
        Entry(tool::Length, QStringLiteral("Alpha"), {}),
        Entry(tool::Area, QStringLiteral("Gamma"), {{slot::Perimeter, -1}}),
        Entry(tool::Area, QString(), {{slot::Perimeter, 3}}),
        Entry(tool::Area, QStringLiteral("BETA"), {{slot::Perimeter, 7}}),
    };
    AddEntries(entries);
    // Reads the label column row by row to see the order the sort produced.
    auto labels = [] {
        std::vector<QString> texts;
        for (int row = 0; row < list().rowCount(); ++row)
            texts.push_back(CellText(*list().entryAt(row), 6000));
        return texts;
    };
    using Labels = std::vector<QString>;
    const QString none;

    // First click ascending: numbers in order, the missing one last; equal
    // values keep their order.
    SortRowsByColumn(list(), column::Perimeter);
    // Perimeter values -1, 3, 7, 7 and missing. Gamma comes first and Alpha, whose value is
    // missing, comes last. beta and BETA tie at 7 and keep their insertion order.
    EXPECT_EQ(labels(), (Labels{"Gamma", none, "beta", "BETA", "Alpha"}));
    // The next click, on another column, sorts descending: labels ignoring
    // case (so "beta" and "BETA" are equal and keep their order), an absent
    // label counting as empty and so last.
    SortRowsByColumn(list(), 6000);
    EXPECT_EQ(labels(), (Labels{"Gamma", "beta", "BETA", "Alpha", none}));
    // A third click, back on Perimeter, sorts ascending again. The direction alternates with each
    // click, not with each column.
    SortRowsByColumn(list(), column::Perimeter);
    EXPECT_EQ(labels(), (Labels{"Gamma", none, "beta", "BETA", "Alpha"}));

    // Rows stay tied to their entries.
    for (int row = 0; row < list().rowCount(); ++row)
        EXPECT_EQ(list().rowOf(list().rows()[static_cast<size_t>(row)].identifier), row);
}

// CompareEntries is the ordering the sort uses: a negative result puts the first entry before the
// second, and 0 is a tie.
TEST_F(ListTexts, CompareEntriesAgreesWithNumbersAndCaseFolding) {
    const ListEntry low = Entry(tool::Length, QStringLiteral("abc"), {{slot::Length, 1}, {0, 1}});
    const ListEntry high = Entry(tool::Length, QStringLiteral("ABD"), {{slot::Length, 2}, {0, 2}});
    const ListEntry missing = Entry(tool::Length, QStringLiteral("Abc"), {});
    EXPECT_LT(CompareEntries(low, high, column::Length), 0);
    // A missing value compares greater than any number, which is what puts it last when ascending.
    EXPECT_GT(CompareEntries(missing, high, column::Length), 0);
    EXPECT_LT(CompareEntries(low, high, 6000), 0);
    // "abc" and "Abc" compare equal under case folding, even though the Length values differ.
    EXPECT_EQ(CompareEntries(low, missing, 6000), 0);
    // Column 6035 gives 0 for these entries even though their values differ.
    EXPECT_EQ(CompareEntries(low, high, 6035), 0);
    EXPECT_EQ(CompareEntries(low, high, 6001), 0); // reserved: never read
}

TEST_F(ListTexts, HeaderPositionsTurnBackIntoColumns) {
    // Default columns: Measurement, Area, Perimeter, Length, Angle, Radius, Unit.
    const std::vector<MeasureColumn> expected = {6000, 6002, 6004, 6011, 6021, 6026, 6033};
    EXPECT_EQ(VisibleColumns(TheSettings()), expected);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(ColumnAtPosition(static_cast<int>(i)), expected[i]);
    // Positions past the last visible column, or negative ones, map to 0 rather than to a column.
    EXPECT_EQ(ColumnAtPosition(7), 0);
    EXPECT_EQ(ColumnAtPosition(-1), 0);
}

TEST_F(ListTexts, CopyGivesSixDecimalsWithAPointWhateverTheLocale) {
    EnvironmentLocale locale("de_DE.UTF-8");
    std::array<bool, ListColumnCount> only{};
    // The choice arrays are indexed by column minus 6000.
    only[column::Length - 6000] = true;
    only[6034 - 6000] = true;
    ApplyColumnChoices(only);

    ListEntry first = Entry(tool::Length, QStringLiteral("L1"), {{slot::Length, 12.3456789}});
    first.info = QStringLiteral("note");
    const ListEntry second = Entry(tool::Length, QStringLiteral("L2"), {});
    const ListEntry third = Entry(tool::Length, QStringLiteral("L3"), {{slot::Length, 1}});
    AddEntries({first, second, third});
    // With no rows selected, the copy text is empty.
    EXPECT_EQ(ListCopyText(list(), TheSettings()), QString());

    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // With nothing selected, CopyListSelection returns false and leaves the clipboard as it was.
    EXPECT_FALSE(CopyListSelection());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    list().setRowSelected(0, true);
    list().setRowSelected(1, true);
    // The label column is always copied, then Length with six decimals and a point despite the
    // German locale: 12.3456789 becomes 12.345679. L2's missing length and missing note give empty
    // fields. Every row ends in CRLF, and the unselected third row is left out.
    const QString expected = QStringLiteral("L1\t12.345679\tnote\r\nL2\t\t\r\n");
    EXPECT_EQ(ListCopyText(list(), TheSettings()), expected);
    ASSERT_TRUE(CopyListSelection());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
}

TEST_F(ListTexts, ColumnsDialogKeepsTheLabelColumnAndSkipsReservedOnes) {
    AddEntries({Entry(tool::Length, QStringLiteral("L"), {{slot::Length, 1}})});
    list().setRowSelected(0, true);

    std::array<bool, ListColumnCount> none{};
    // Turning every column off still keeps the label column. The call returns true because the
    // visible set changed.
    EXPECT_TRUE(ApplyColumnChoices(none));
    EXPECT_EQ(VisibleColumns(TheSettings()), std::vector<MeasureColumn>{6000});
    // The rows were written again, unselected.
    EXPECT_EQ(list().selectedRowCount(), 0);
    // The same choices again change nothing, so the call returns false.
    EXPECT_FALSE(ApplyColumnChoices(none));

    std::array<bool, ListColumnCount> all;
    all.fill(true);
    ApplyColumnChoices(all);
    const std::vector<MeasureColumn> shown = VisibleColumns(TheSettings());
    // Choosing everything shows exactly the dialog's choices. Reserved columns are never offered,
    // and each offered column has a header.
    EXPECT_EQ(shown.size(), ColumnsDialogChoices().size());
    for (MeasureColumn column : shown)
        EXPECT_FALSE(IsReservedColumn(column)) << column;
    for (const ColumnChoice& choice : ColumnsDialogChoices())
        EXPECT_FALSE(MeasureColumnHeader(choice.column).isEmpty()) << choice.column;
}

TEST_F(ListTexts, ColumnWidthsHaveTheirFloors) {
    Settings& settings = TheSettings();
    // Defaults: 80 for the label column, 40 for the unit column, 60 for Area.
    EXPECT_EQ(ColumnWidth(settings, 6000), 80);
    EXPECT_EQ(ColumnWidth(settings, 6033), 40);
    EXPECT_EQ(ColumnWidth(settings, 6002), 60);
    // Width slots are indexed by column minus 6000, so index 2 is Area (6002). A stored 0 gives 8,
    // while 1 is kept as it is.
    settings.listColumnWidths[2] = 0;
    EXPECT_EQ(ColumnWidth(settings, 6002), 8);
    settings.listColumnWidths[2] = 1;
    EXPECT_EQ(ColumnWidth(settings, 6002), 1);

    EXPECT_EQ(StatisticsColumnWidth(settings, 2), 40);
    settings.statisticsColumnWidths[2] = 19;
    // Statistics widths have a floor of 20: a stored 19 becomes 20.
    EXPECT_EQ(StatisticsColumnWidth(settings, 2), 20);

    // Half a character, the text, one character; at least 20.
    EXPECT_EQ(AutoFitColumnWidth(50, 7), 3 + 50 + 7);
    EXPECT_EQ(AutoFitColumnWidth(0, 6), 20);
    EXPECT_EQ(AutoFitColumnWidth(10, 6), 20);
    EXPECT_EQ(AutoFitColumnWidth(11, 6), 20);
    EXPECT_EQ(AutoFitColumnWidth(12, 6), 21);
}

} // namespace
