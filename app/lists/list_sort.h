// Sorting the measurements list by a column header click.
#pragma once

#include "lists/list_entries.h"
#include "model/measure_column.h"

// Compares two entries under a column: labels (6000), units (6033) and info
// texts (6034) by the user's locale ignoring case, an absent text as empty;
// values (6001-6032, reserved ones aside) numerically, so missing values
// (1e30) come after every number; any other column compares equal. Negative,
// zero or positive.
int CompareEntries(const ListEntry& first, const ListEntry& second, MeasureColumn column);

// A header click: sorts the rows by the column, multiplied by the list's sort
// direction, then negates the direction (so clicks alternate ascending and
// descending, whichever column is clicked). Rows whose entry is missing
// compare equal. The sort is stable.
void SortRowsByColumn(MeasurementsList& list, MeasureColumn column);

// The column under a header click: the position among the visible columns
// turned back into its identifier; 0 for a position out of range.
MeasureColumn ColumnAtPosition(int position);
