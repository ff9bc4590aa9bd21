// Statistics per tool type and measure, checked against a two-pass
// computation of the same figures, and the rows the view shows.
#include "list_fixture.h"

#include "document/undo_command.h"
#include "lists/cell_text.h"
#include "lists/list_columns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace {

using StatisticsTest = ListTest;
using Cells = std::array<QString, StatisticsColumnCount>;

// Copies the cells of one statistics row. The caller must pass a row that exists.
Cells RowCells(int row) {
    return TheStatistics().rows()[static_cast<size_t>(row)].cells;
}

// The row the statistics must show for these values: mean and sample
// standard deviation in two passes (an oracle independent of the running
// sums), none for a single value.
Cells ExpectedRow(const QString& tool, const QString& measure, const std::vector<double>& values) {
    // Count as a double so that the mean and the n - 1 divisor use floating-point division.
    const double n = static_cast<double>(values.size());
    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / n;
    double squares = 0;
    for (double value : values)
        squares += (value - mean) * (value - mean);
    // Only one branch of the conditional runs, so a single value never reaches the division by n -
    // 1 = 0 and shows an empty SD instead.
    const QString sd = values.size() == 1 ? QString() : ValueText(std::sqrt(squares / (n - 1)), 4);
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return {tool,
            measure,
            QString::number(values.size()),
            ValueText(mean, 4),
            sd,
            ValueText(*low, 3),
            ValueText(*high, 3)};
}

TEST_F(StatisticsTest, LengthFiguresMatchATwoPassComputation) {
    struct Case {
        const char* what;
        std::vector<double> lengths;
        Cells shown; // the texts as the view must show them
    };
    // {2, 4, 4}: the mean is 10/3 = 3.3333. The squared deviations are 1.7778 + 0.4444 + 0.4444 =
    // 2.6667, divided by 2 gives 1.3333, and its root is 1.1547. For three equal values the SD
    // must read "0.0000", not be empty. The spread case has no literal texts and is checked only
    // against the oracle.
    const Case cases[] = {
        {"one value: no SD", {5}, {"Length", "Length", "1", "5.0000", "", "5.000", "5.000"}},
        {"denominator n - 1",
         {2, 4, 4},
         {"Length", "Length", "3", "3.3333", "1.1547", "2.000", "4.000"}},
        {"equal values: SD exactly 0",
         {0.1, 0.1, 0.1},
         {"Length", "Length", "3", "0.1000", "0.0000", "0.100", "0.100"}},
        {"spread values", {1e-3, 17.25, 3.5, 250.125, 99}, {}},
    };
    for (const Case& c : cases) {
        ResetProcessList();
        std::vector<ListEntry> entries;
        for (double length : c.lengths)
            entries.push_back(Entry(tool::Length, QStringLiteral("L"), {{slot::Length, length}}));
        AddEntries(entries);
        ASSERT_TRUE(RecomputeStatistics()) << c.what;
        ASSERT_EQ(TheStatistics().rows().size(), 1u) << c.what;
        EXPECT_EQ(RowCells(0), ExpectedRow("Length", "Length", c.lengths)) << c.what;
        // An empty first cell marks a case that has no literal texts to compare.
        if (!c.shown[0].isEmpty()) {
            EXPECT_EQ(RowCells(0), c.shown) << c.what;
        }
        const StatisticsSlot& length = TheStatistics().block(tool::Length).measures[slot::Length];
        if (c.lengths.size() == 1) {
            // With one value, the SD slot holds MissingValue, which is what leaves its cell empty.
            EXPECT_EQ(length.standardDeviation, MissingValue);
        }
        // The first call returned true after rebuilding. The second has nothing out of date and
        // must return false.
        EXPECT_FALSE(RecomputeStatistics()) << "nothing was out of date";
    }
}

TEST_F(StatisticsTest, OnlyGatheredAndShownMeasuresGetRowsInSlotOrder) {
    // An area with values in slots its type gathers and in one it does not
    // (Radius), and a circle; the unit line adds nothing.
    AddEntries({
        Entry(tool::Area, QStringLiteral("A1"),
              {{slot::Area, 10}, {slot::Perimeter, 14}, {slot::Radius, 3}}),
        Entry(tool::Area, QStringLiteral("A2"),
              {{slot::Area, 20}, {slot::Perimeter, 18}, {slot::Left, 4}}),
        Entry(tool::Unit, QStringLiteral("U"), {{slot::Length, 100}}),
        Entry(tool::Circle, QStringLiteral("C"), {{slot::Area, 3.14}, {slot::Radius, 1}}),
    });
    RecomputeStatistics();
    // Rows come by tool type, then in slot order within the type. The tool name appears only on
    // each type's first row. A1's Radius and A2's Left get no rows, and the unit line adds none.
    const std::vector<Cells> expected = {
        ExpectedRow("Area", "Area", {10, 20}),
        ExpectedRow("", "Perimeter", {14, 18}),
        ExpectedRow("Circle", "Area", {3.14}),
        ExpectedRow("", "Radius", {1}),
    };
    ASSERT_EQ(TheStatistics().rows().size(), expected.size());
    for (size_t row = 0; row < expected.size(); ++row)
        EXPECT_EQ(RowCells(static_cast<int>(row)), expected[row]) << row;
}

TEST_F(StatisticsTest, TypesWithoutShownValuesShowTheirCount) {
    AddEntries({Entry(tool::Marker1, QStringLiteral("M"), {{slot::X, 2}, {slot::Y, 7}}),
                Entry(tool::Marker1, QStringLiteral("M"), {{slot::X, 4}, {slot::Y, 9}})});
    RecomputeStatistics();
    ASSERT_EQ(TheStatistics().rows().size(), 1u);
    // Marker values exist, but none of their columns is visible. The type still gets one row
    // giving its count, with the measure and every figure blank.
    EXPECT_EQ(RowCells(0), (Cells{"Marker Style 1", "", "2", "", "", "", ""}));

    // Starts from the current visibility and adds X, so the other columns stay as they were.
    std::array<bool, ListColumnCount> withX = TheSettings().listColumnVisible;
    withX[column::X - 6000] = true;
    ApplyColumnChoices(withX);
    ASSERT_EQ(TheStatistics().rows().size(), 1u);
    // Once X is visible, the count row turns into X's statistics. Y stays hidden and gets no row.
    EXPECT_EQ(RowCells(0), ExpectedRow("Marker Style 1", "X", {2, 4}));
}

TEST_F(StatisticsTest, RowsAreRewrittenInPlaceUnlessTheirSetChanges) {
    const ListEntry first = Entry(tool::Length, QStringLiteral("L"), {{slot::Length, 2}});
    const ListEntry second = Entry(tool::Length, QStringLiteral("L"), {{slot::Length, 6}});
    const ListEntry angle = Entry(tool::Angle, QStringLiteral("A"), {{slot::Angle, 30}});
    int rebuilds = 0;
    int rewrites = 0;
    // The second hook counts full rebuilds and the third counts rewrites of the existing rows; the
    // first is left unset.
    TheStatistics().viewHooks = {nullptr, [&] { ++rebuilds; }, [&] { ++rewrites; }};
    AddEntries({first, angle});
    RecomputeStatistics();
    // The first recompute builds the rows once.
    EXPECT_EQ(rebuilds, 1);

    // A new value of a shown measure: same rows, new texts, selection kept.
    TheStatistics().setRowSelected(0, true);
    AddEntries({second});
    RecomputeStatistics();
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(rewrites, 1);
    EXPECT_EQ(RowCells(0), ExpectedRow("Length", "Length", {2, 6}));
    EXPECT_EQ(RowCells(1), ExpectedRow("Angle", "Angle", {30}));
    // 2 and 6 give mean 4 and SD sqrt((4 + 4)/1) = 2.8284. Copy takes only the selected Length
    // row, which shows the selection survived the rewrite.
    EXPECT_EQ(StatisticsCopyText(TheStatistics()),
              QStringLiteral("Length\tLength\t2\t4.0000\t2.8284\t2.000\t6.000\r\n"));

    // The last angle goes: its rows go too.
    list().remove(angle.identifier);
    // Losing the angle changes the row set, so this recompute rebuilds. The selection is gone, and
    // Copy gives nothing.
    RecomputeStatistics();
    EXPECT_EQ(rebuilds, 2);
    ASSERT_EQ(TheStatistics().rows().size(), 1u);
    EXPECT_EQ(RowCells(0), ExpectedRow("Length", "Length", {2, 6}));
    EXPECT_EQ(StatisticsCopyText(TheStatistics()), QString());
}

TEST_F(StatisticsTest, AUnitLineMarksEveryTypeOutOfDate) {
    AddEntries({Entry(tool::Length, QStringLiteral("L"), {{slot::Length, 2}}),
                Entry(tool::Arc, QStringLiteral("Arc"), {{slot::Radius, 2}})});
    RecomputeStatistics();
    EXPECT_FALSE(TheStatistics().block(tool::Arc).outOfDate);
    AddEntries({Entry(tool::Unit, QStringLiteral("U"), {{slot::Length, 1}})});
    // Every type from Length to Arc is marked out of date, including types with no entries.
    for (ToolType type = tool::Length; type <= tool::Arc; ++type)
        EXPECT_TRUE(TheStatistics().block(type).outOfDate) << type;
    EXPECT_TRUE(RecomputeStatistics());
    // The recompute rebuilds, yet the unit line adds no row, so the Length and Arc rows remain.
    EXPECT_EQ(TheStatistics().rows().size(), 2u);
}

TEST_F(StatisticsTest, MeasuredObjectsFeedTheirTypesBlocks) {
    OpenImage();
    Draw(tool::Length, {{0, 0}, {3, 4}});
    Draw(tool::Length, {{0, 0}, {6, 8}});
    RecomputeStatistics();
    // A 3-4 line and a 6-8 line measure 5 and 10.
    EXPECT_EQ(RowCells(0), ExpectedRow("Length", "Length", {5, 10}));
    // Undo of the second object: its row and its value go.
    Undo();
    // No recompute is called here, so the undo itself must bring the row down to the single value
    // 5.
    EXPECT_EQ(RowCells(0), ExpectedRow("Length", "Length", {5}));
}

} // namespace
