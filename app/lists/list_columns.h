// The column set of the measurements list: which measure columns (6000-6035)
// are shown and how wide, kept in the settings (listColumnVisible,
// listColumnWidths, indexed by column - 6000), and the Columns dialog's
// model.
#pragma once

#include "model/measure_column.h"
#include "model/settings.h"

#include <array>
#include <span>
#include <vector>

// 6001, 6003, 6005, 6010, 6012, 6013, 6016, 6018-6020, 6022 and 6035: never
// shown, never read.
bool IsReservedColumn(MeasureColumn column);

// A column that shows a measure value (6001-6032, reserved ones aside).
bool IsValueColumn(MeasureColumn column);

// The shown columns in identifier order; "Measurement" (6000) is always the
// first, whatever the settings say.
std::vector<MeasureColumn> VisibleColumns(const Settings& settings);
bool IsColumnVisible(const Settings& settings, MeasureColumn column);

// A column's width in pixels as the view takes it: below 1 becomes 8.
int ColumnWidth(const Settings& settings, MeasureColumn column);

// A statistics column's width (index 0-6) as the view takes it: below 20
// becomes 20.
int StatisticsColumnWidth(const Settings& settings, int index);

// AutoFit Column Width, for the list and the statistics alike: half an
// average character, the widest of the header and cell texts, one more
// average character; at least 20 pixels.
int AutoFitColumnWidth(int widestTextPixels, int averageCharacterPixels);

// One check box of the Columns dialog.
struct ColumnChoice {
    MeasureColumn column;
    const char* text; // "&" marks the mnemonic
    int group;        // 0: the first group, 1: the second
};
// Every non-reserved column in dialog order. 6000 is always checked and
// disabled.
std::span<const ColumnChoice> ColumnsDialogChoices();

// The dialog's OK: stores the states of 6001-6034 (indexed by column - 6000;
// reserved columns stay off, 6000 stays on). When any flag changed the list's
// rows are written again, unselected, and the statistics view rebuilt; the
// answer tells whether that happened.
bool ApplyColumnChoices(const std::array<bool, ListColumnCount>& checked);
