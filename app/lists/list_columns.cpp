/*
 * Decides which measure columns the list shows and how wide they are, reading the settings'
 * per-column arrays through IndexOf, and it serves and applies the Columns dialog's check boxes.
 * The Choices table decides which columns exist. A column missing from it counts as reserved, so
 * it is never visible, never a value column and always stored as unchecked. ApplyColumnChoices
 * writes the settings, then rebuilds the list's rows and the statistics view only when some flag
 * changed.
 */
#include "lists/list_columns.h"

#include "lists/list_entries.h"
#include "lists/statistics.h"

#include <algorithm>

namespace {

// Turns a column into an index for the settings' per-column arrays, e.g. column 6002 maps to 2.
constexpr size_t IndexOf(MeasureColumn column) {
    return static_cast<size_t>(column - column::First);
}

// Entries are in dialog order, and the last field puts each box in the dialog's first (0) or
// second (1) group. An identifier absent here is reserved, because IsReservedColumn searches this
// table.
constexpr ColumnChoice Choices[] = {
    {6000, "&Measurement Label", 0},
    {6002, "&Area", 0},
    {6004, "&Perimeter", 0},
    {6006, "Average intensity", 0},
    {6007, "Average intensity - Red channel", 0},
    {6008, "Average intensity - Green channel", 0},
    {6009, "Average intensity - Blue channel", 0},
    {6011, "&Length", 0},
    {6014, "&Width", 0},
    {6015, "&Height", 0},
    {6017, "H&ue", 0},
    {6021, "A&ngle", 0},
    {6023, "R&oundness", 1},
    {6024, "Left", 1},
    {6025, "Right", 1},
    {6026, "&Radius", 1},
    {6027, "Top", 1},
    {6028, "Bottom", 1},
    {6029, "X", 1},
    {6030, "Y", 1},
    {6031, "Custom number (1)", 1},
    {6032, "Custom number (2)", 1},
    {6033, "&Unit", 1},
    {6034, "&Info", 1},
};

} // namespace

// A column outside First..Last is reserved. Inside that range, a linear scan of Choices decides,
// so 6001 is reserved because no entry names it.
bool IsReservedColumn(MeasureColumn column) {
    if (column < column::First || column > column::Last)
        return true;
    return std::none_of(std::begin(Choices), std::end(Choices),
                        [column](const ColumnChoice& choice) { return choice.column == column; });
}

bool IsValueColumn(MeasureColumn column) {
    return column >= column::FirstValue && column <= column::Custom2 && !IsReservedColumn(column);
}

// The first column is shown whatever its stored flag says.
bool IsColumnVisible(const Settings& settings, MeasureColumn column) {
    if (column == column::First)
        return true;
    return !IsReservedColumn(column) && settings.listColumnVisible[IndexOf(column)];
}

std::vector<MeasureColumn> VisibleColumns(const Settings& settings) {
    std::vector<MeasureColumn> columns;
    for (MeasureColumn column = column::First; column <= column::Last; ++column)
        if (IsColumnVisible(settings, column))
            columns.push_back(column);
    return columns;
}

// Out-of-range columns and stored widths below 1 (an unset 0 or a negative) both give the default
// of 8 pixels.
int ColumnWidth(const Settings& settings, MeasureColumn column) {
    if (column < column::First || column > column::Last)
        return 8;
    const int width = settings.listColumnWidths[IndexOf(column)];
    return width < 1 ? 8 : width;
}

int StatisticsColumnWidth(const Settings& settings, int index) {
    if (index < 0 || index >= StatisticsColumnCount)
        return 20;
    return std::max(20, settings.statisticsColumnWidths[static_cast<size_t>(index)]);
}

int AutoFitColumnWidth(int widestTextPixels, int averageCharacterPixels) {
    // With a widest text of 100 and an average character of 7: 7 / 2 = 3 (integer division), then
    // 3 + 100 + 7 = 110.
    return std::max(20, averageCharacterPixels / 2 + widestTextPixels + averageCharacterPixels);
}

std::span<const ColumnChoice> ColumnsDialogChoices() {
    return Choices;
}

bool ApplyColumnChoices(const std::array<bool, ListColumnCount>& checked) {
    Settings& settings = TheSettings();
    bool changed = false;
    // Each reserved column in FirstValue..Info is stored off whatever the dialog sent. changed
    // turns true at the first stored flag that differs and then stays true.
    for (MeasureColumn column = column::FirstValue; column <= column::Info; ++column) {
        const bool visible = !IsReservedColumn(column) && checked[IndexOf(column)];
        bool& stored = settings.listColumnVisible[IndexOf(column)];
        changed = changed || stored != visible;
        stored = visible;
    }
    // The first column is forced on after the loop, so its flag never counts as a change.
    settings.listColumnVisible[IndexOf(column::First)] = true;
    // Rows and statistics are rebuilt only on a real change, because rebuildRows clears every
    // row's selection.
    if (changed) {
        TheMeasurementsList().rebuildRows();
        TheStatistics().refreshView(true, settings);
    }
    return changed;
}
