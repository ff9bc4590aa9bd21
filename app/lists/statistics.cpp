/*
 * Keeps one block of running figures per tool type from Length to Arc, fills them from the list's
 * entries and turns them into the rows the statistics view shows. Callers mark blocks out of date.
 * recompute then clears only those blocks, sums every gathered value of their entries in one pass
 * over the list, derives mean and standard deviation, and hands over to refreshView. refreshView
 * either rebuilds the rows, announcing it through viewHooks, or rewrites their texts in place so
 * row indices and selected states survive. The process's one instance is a function-local static
 * reached through TheStatistics.
 */
#include "lists/statistics.h"

#include "lists/cell_text.h"
#include "lists/list_columns.h"
#include "measure/compute_measures.h"
#include "measure/tool_measures.h"
#include "model/tool_names.h"

#include <cmath>

namespace {

// Column titles in view order; the index is the column number shared with the decimals table below
// and with the cells of StatisticsRow.
constexpr const char* Headers[StatisticsColumnCount] = {"Tool", "Measure", "n",  "Mean",
                                                        "SD",   "Min",     "Max"};
// -1 marks the two text columns; refreshView uses entries 3 to 6 for Mean, SD, Min and Max.
constexpr int ColumnDecimals[StatisticsColumnCount] = {-1, -1, 0, 4, 4, 3, 3};

// The block index is the type's distance from tool::Length, so Length is block 0 and Arc the last;
// callers must pass a type for which HasBlock holds.
StatisticsBlock& BlockOf(std::array<StatisticsBlock, StatisticsBlockCount>& blocks, ToolType type) {
    return blocks[static_cast<size_t>(type - tool::Length)];
}

// Types outside Length..Arc have no block and are skipped by every caller here.
bool HasBlock(ToolType type) {
    return type >= tool::Length && type <= tool::Arc;
}

// Whether a slot of the block earns a row of its own.
bool SlotShown(const StatisticsSlot& measure, int index, const Settings& settings) {
    // A slot needs at least one non-missing value and a visible list column; a shown column whose
    // slot has n of 0 still gets no row.
    return measure.n >= 1 && IsColumnVisible(settings, ColumnOfSlot(index));
}

// True when any of the block's slots gets a row; false makes the block a single count row.
bool AnySlotShown(const StatisticsBlock& block, const Settings& settings) {
    for (int index = 0; index < MeasureSlotCount; ++index)
        if (SlotShown(block.measures[static_cast<size_t>(index)], index, settings))
            return true;
    return false;
}

// Built on first use and lives for the process; TheStatistics is its public name.
Statistics& ProcessStatistics() {
    static Statistics statistics;
    return statistics;
}

} // namespace

QString StatisticsColumnHeader(int index) {
    if (index < 0 || index >= StatisticsColumnCount)
        return QString();
    return QString::fromLatin1(Headers[index]);
}

int StatisticsColumnDecimals(int index) {
    return index < 0 || index >= StatisticsColumnCount ? -1 : ColumnDecimals[index];
}

std::span<const int> GatheredSlots(ToolType type) {
    return MeasuresOfTool(type).statisticsSlots;
}

Statistics& TheStatistics() {
    return ProcessStatistics();
}

void ResetProcessStatistics() {
    // Assigning a default-built Statistics clears every block and row and also the viewHooks, so a
    // view must set its hooks again afterwards.
    ProcessStatistics() = Statistics();
}

void Statistics::markOutOfDate(ToolType type) {
    // A unit change touches every block; types without a block are ignored.
    if (type == tool::Unit)
        markAllOutOfDate();
    else if (HasBlock(type))
        BlockOf(blocks_, type).outOfDate = true;
}

void Statistics::markAllOutOfDate() {
    for (StatisticsBlock& block : blocks_)
        block.outOfDate = true;
}

const StatisticsBlock& Statistics::block(ToolType type) const {
    // Types without a block get a shared empty block: entryCount 0 and every slot with n 0.
    static const StatisticsBlock none;
    return HasBlock(type) ? blocks_[static_cast<size_t>(type - tool::Length)] : none;
}

bool Statistics::recompute(const std::list<ListEntry>& entries, const Settings& settings) {
    // First pass: zero each out-of-date block and keep its old entry count, so rowSetChanges can
    // see a type gaining its first or losing its last entry. Up-to-date blocks keep their figures
    // untouched.
    bool any = false;
    for (StatisticsBlock& block : blocks_) {
        if (!block.outOfDate)
            continue;
        any = true;
        block.previousEntryCount = block.entryCount;
        block.entryCount = 0;
        for (StatisticsSlot& measure : block.measures) {
            measure.n = 0;
            measure.sum = 0;
            measure.sumOfSquares = 0;
            // Start values that any real value replaces on its first comparison.
            measure.minimum = 1.7e308;
            measure.maximum = -1.7e308;
        }
    }
    if (!any)
        return false;

    // Second pass: one walk over all entries feeds only the out-of-date blocks. Every entry adds
    // to entryCount, but a slot's n counts only its non-missing values, so n can be below
    // entryCount.
    for (const ListEntry& entry : entries) {
        if (!HasBlock(entry.toolType))
            continue;
        StatisticsBlock& block = BlockOf(blocks_, entry.toolType);
        if (!block.outOfDate)
            continue;
        ++block.entryCount;
        for (int index : GatheredSlots(entry.toolType)) {
            const double value = entry.values[static_cast<size_t>(index)];
            if (value == MissingValue)
                continue;
            StatisticsSlot& measure = block.measures[static_cast<size_t>(index)];
            ++measure.n;
            measure.sum += value;
            measure.sumOfSquares += value * value;
            measure.minimum = std::min(measure.minimum, value);
            measure.maximum = std::max(measure.maximum, value);
        }
    }

    // Third pass: mean and SD from the sums, with n - 1 in the variance. Example: values 2 and 4
    // give n 2, sum 6, sumOfSquares 20, mean 3, variance (20 - 36 / 2) / 1 = 2 and an SD of about
    // 1.414.
    for (StatisticsBlock& block : blocks_) {
        if (!block.outOfDate)
            continue;
        for (StatisticsSlot& measure : block.measures) {
            if (measure.n < 1)
                continue;
            const double n = measure.n;
            measure.mean = measure.sum / n;
            // A single value has no SD; equal minimum and maximum give exactly 0 without going
            // through the formula and its rounding.
            if (measure.n == 1) {
                measure.standardDeviation = MissingValue;
            } else if (measure.minimum == measure.maximum) {
                measure.standardDeviation = 0;
            } else {
                // Rounding can leave the difference a hair below zero although
                // the values differ; that reads as no spread.
                const double variance =
                    (measure.sumOfSquares - measure.sum * measure.sum / n) / (n - 1);
                measure.standardDeviation = variance > 0 ? std::sqrt(variance) : 0;
            }
        }
    }

    // rowSetChanges must run while outOfDate is still set, since its first-or-last-entry test only
    // looks at recomputed blocks; refreshView's own call comes after the flags are cleared and
    // misses that case, hence the result is passed in.
    const bool rebuild = rowSetChanges(settings);
    for (StatisticsBlock& block : blocks_)
        block.outOfDate = false;
    refreshView(rebuild, settings);
    return true;
}

// The rows must change when a type gains its first or loses its last entry,
// when a row stands for a measure that is no longer shown or has no values,
// when a shown measure with values has no row, or when the single count row
// must appear or go. Every block is checked, not only the recomputed ones,
// so a column change that skipped the rebuild still gets one.
bool Statistics::rowSetChanges(const Settings& settings) const {
    for (const StatisticsBlock& block : blocks_) {
        if ((block.previousEntryCount == 0) != (block.entryCount == 0) && block.outOfDate)
            return true;
        const bool hasRows =
            block.typeRow != NoStatisticsRow ||
            std::any_of(block.measures.begin(), block.measures.end(),
                        [](const StatisticsSlot& m) { return m.row != NoStatisticsRow; });
        if (block.entryCount == 0) {
            if (hasRows)
                return true;
            continue;
        }
        // A block is count-only when none of its slots is shown; a switch either way, or a block
        // with entries but no rows yet, needs a rebuild.
        const bool countOnly = !AnySlotShown(block, settings);
        if (countOnly != block.countOnly || !hasRows)
            return true;
        if (countOnly)
            continue;
        // Each slot must have a row exactly when SlotShown holds; a mismatch in either direction
        // changes the row set.
        for (int index = 0; index < MeasureSlotCount; ++index) {
            const StatisticsSlot& measure = block.measures[static_cast<size_t>(index)];
            if (SlotShown(measure, index, settings) != (measure.row != NoStatisticsRow))
                return true;
        }
    }
    return false;
}

void Statistics::refreshView(bool rebuild, const Settings& settings) {
    // Even when the caller passes false, a changed row set forces a rebuild, so in-place writes
    // only touch rows that already stand for the same slots.
    rebuild = rebuild || rowSetChanges(settings);
    if (rebuild) {
        if (viewHooks.aboutToRebuild)
            viewHooks.aboutToRebuild();
        // Every row reference is dropped and countOnly is recomputed from the current settings, so
        // the loop below appends all rows afresh, in type order, then slot order.
        for (StatisticsBlock& block : blocks_) {
            block.typeRow = NoStatisticsRow;
            for (StatisticsSlot& measure : block.measures)
                measure.row = NoStatisticsRow;
            block.countOnly = !AnySlotShown(block, settings);
        }
        rows_.clear();
    }

    // A row marked none is appended and remembers its place; an existing one
    // is rewritten where it is.
    auto write = [this](int32_t& row, std::array<QString, StatisticsColumnCount> cells) {
        // After a rebuild every row is NoStatisticsRow and gets appended; on a rewrite the stored
        // index is within rows_ and only the cells are replaced, keeping the selected flag.
        if (row == NoStatisticsRow || row < 0 || static_cast<size_t>(row) >= rows_.size()) {
            row = static_cast<int32_t>(rows_.size());
            rows_.push_back({std::move(cells), false});
        } else {
            rows_[static_cast<size_t>(row)].cells = std::move(cells);
        }
    };

    // Types with no entries get no rows; rowSetChanges has already forced a rebuild if old ones
    // were left.
    for (ToolType type = tool::Length; type <= tool::Arc; ++type) {
        StatisticsBlock& block = BlockOf(blocks_, type);
        if (block.entryCount <= 0)
            continue;
        const QString name = ToolName(type);
        if (block.countOnly) {
            // Count-only row: Tool, an empty Measure and the entry count; the remaining four cells
            // stay empty.
            write(block.typeRow, {name, QString(), QString::number(block.entryCount)});
            continue;
        }
        bool first = true;
        for (int index = 0; index < MeasureSlotCount; ++index) {
            StatisticsSlot& measure = block.measures[static_cast<size_t>(index)];
            if (!SlotShown(measure, index, settings))
                continue;
            // Only the first shown slot of a type carries the tool name, so the name appears once
            // per group.
            write(measure.row, {first ? name : QString(), MeasureColumnHeader(ColumnOfSlot(index)),
                                QString::number(measure.n), ValueText(measure.mean, ColumnDecimals[3]),
                                ValueText(measure.standardDeviation, ColumnDecimals[4]),
                                ValueText(measure.minimum, ColumnDecimals[5]),
                                ValueText(measure.maximum, ColumnDecimals[6])});
            first = false;
        }
    }

    // One hook fires: rebuilt after a rebuild, rewritten otherwise; a null hook is skipped.
    if (rebuild) {
        if (viewHooks.rebuilt)
            viewHooks.rebuilt();
    } else if (viewHooks.rewritten) {
        viewHooks.rewritten();
    }
}

void Statistics::setRowSelected(int row, bool selected) {
    // Out-of-range rows are ignored, so a view index past the rows does nothing.
    if (row >= 0 && static_cast<size_t>(row) < rows_.size())
        rows_[static_cast<size_t>(row)].selected = selected;
}

void Statistics::setAllRowsSelected(bool selected) {
    for (StatisticsRow& row : rows_)
        row.selected = selected;
}

bool RecomputeStatistics() {
    // Works on the process list and settings; false when no block was marked out of date.
    return TheStatistics().recompute(TheMeasurementsList().entries(), TheSettings());
}

QString StatisticsCopyText(const Statistics& statistics) {
    // Rows are walked in rows_ order, which is the view's order.
    QString text;
    for (const StatisticsRow& row : statistics.rows()) {
        if (!row.selected)
            continue;
        for (size_t i = 0; i < row.cells.size(); ++i) {
            if (i > 0)
                text += QLatin1Char('\t');
            text += row.cells[i];
        }
        text += QLatin1String("\r\n");
    }
    return text;
}
