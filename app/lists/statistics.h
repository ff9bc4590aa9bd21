// Statistics of the measurements list: for every tool type with entries and
// every gathered measure shown as a list column, n, mean, standard deviation,
// minimum and maximum. Computed from the list's entries, so they cover every
// image measured into the list.
//
// One block per tool type 3001-3014 (the unit line has none). A block is
// recomputed only when out of date; the view's rows are rebuilt only when
// their set changes, otherwise rewritten in place, which keeps the selection.
#pragma once

#include "lists/list_entries.h"
#include "model/measure_column.h"
#include "model/settings.h"
#include "model/tool_type.h"

#include <QString>

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <list>
#include <span>
#include <vector>

inline constexpr int32_t NoStatisticsRow = INT32_MAX;
inline constexpr int StatisticsBlockCount = tool::Arc - tool::Length + 1;

struct StatisticsSlot {
    int32_t row = NoStatisticsRow;
    int32_t n = 0;
    double sum = 0;
    double sumOfSquares = 0;
    double mean = 0;
    double minimum = 1.7e308;
    double maximum = -1.7e308;
    double standardDeviation = MissingValue;
};

struct StatisticsBlock {
    bool outOfDate = false;
    bool countOnly = false;
    int32_t entryCount = 0;
    int32_t previousEntryCount = 0;
    int32_t typeRow = NoStatisticsRow;
    std::array<StatisticsSlot, MeasureSlotCount> measures{};
};

// The seven cells of a view row: Tool, Measure, n, Mean, SD, Min, Max.
struct StatisticsRow {
    std::array<QString, StatisticsColumnCount> cells;
    bool selected = false;
};

// Header strings 7000-7006.
QString StatisticsColumnHeader(int index);
// The decimals of a column's figures: 0 for n, 4 for the mean and the SD, 3
// for the minimum and maximum, -1 for the Tool and Measure texts.
int StatisticsColumnDecimals(int index);

// The value slots gathered for a tool type, in slot order; empty for the
// unit line and other ids.
std::span<const int> GatheredSlots(ToolType type);

// Null members do nothing.
struct StatisticsViewHooks {
    std::function<void()> aboutToRebuild; // every row is about to be replaced
    std::function<void()> rebuilt;        // ... and was, none selected
    std::function<void()> rewritten;      // same rows, new texts
};

class Statistics {
public:
    // Marks a type's block; the unit line (its change alters the calibration
    // of every value) marks all of them.
    void markOutOfDate(ToolType type);
    void markAllOutOfDate();

    // Brings every out-of-date block up to date from the entries and
    // refreshes the view; false (and nothing done) when none was out of date.
    bool recompute(const std::list<ListEntry>& entries, const Settings& settings);
    // Writes the rows; rebuild replaces them all (so does a change of the
    // rows' set, as a column change without rebuild gives).
    void refreshView(bool rebuild, const Settings& settings);

    // Block of tool type 3001-3014.
    const StatisticsBlock& block(ToolType type) const;
    const std::vector<StatisticsRow>& rows() const { return rows_; }
    void setRowSelected(int row, bool selected);
    void setAllRowsSelected(bool selected);

    StatisticsViewHooks viewHooks;

private:
    bool rowSetChanges(const Settings& settings) const;

    std::array<StatisticsBlock, StatisticsBlockCount> blocks_{};
    std::vector<StatisticsRow> rows_;
};

Statistics& TheStatistics();
void ResetProcessStatistics();

// Recomputes the process statistics from the process list and settings.
bool RecomputeStatistics();

// Copy: the selected rows in view order, cells joined by tabs, each row ended
// by CR LF; no header line. Empty when nothing is selected.
QString StatisticsCopyText(const Statistics& statistics);
