// The texts the measurements list shows and copies, per column.
#pragma once

#include "lists/list_entries.h"
#include "model/measure_column.h"

#include <QString>

// A value with `DoubleToStr`: the user's decimal separator, this many
// decimals; empty for a missing value (exactly 1e30).
QString ValueText(double value, int decimals);

// The decimals of a column's values: 4 for the intensities (6006-6009), 3
// for the other value slots, -1 for the text and reserved columns.
int CellDecimals(MeasureColumn column);

// The cell of a row under a column as the list shows it: the label for 6000;
// value slots with CellDecimals; the unit and info texts for 6033 and 6034;
// empty otherwise.
QString CellText(const ListEntry& entry, MeasureColumn column);

// The same cell as Copy puts it on the clipboard: values with six decimals
// and a point whatever the locale.
QString CopyCellText(const ListEntry& entry, MeasureColumn column);
