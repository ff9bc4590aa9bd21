/*
 * Keeps the single process-wide Settings object and builds the default list-column arrays, indexed
 * by column minus 6000, so 6000 to 6035 fill all 36 entries.
 */
#include "model/settings.h"

#include "model/measure_column.h"

namespace {
Settings settings;

constexpr int ColumnIndex(MeasureColumn column) {
    return column - column::First;
}
} // namespace

std::array<bool, ListColumnCount> DefaultListColumnVisibility() {
    std::array<bool, ListColumnCount> visible{};
    // Only these seven columns start visible.
    for (MeasureColumn column : {column::First, column::Area, column::Perimeter, column::Length,
                                 column::Angle, column::Radius, column::Unit})
        visible[ColumnIndex(column)] = true;
    return visible;
}

std::array<int32_t, ListColumnCount> DefaultListColumnWidths() {
    std::array<int32_t, ListColumnCount> widths{};
    widths.fill(60);
    // The label column is 80 wide, the unit column 40, all others 60.
    widths[ColumnIndex(column::First)] = 80;
    widths[ColumnIndex(column::Unit)] = 40;
    return widths;
}

Settings& TheSettings() {
    return settings;
}

void ResetProcessSettings() {
    // Assigns a fresh default Settings, which runs the default column functions again.
    settings = Settings{};
}
