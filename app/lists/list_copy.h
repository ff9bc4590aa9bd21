// Copy of the measurements list: tab-separated text of the selected rows.
#pragma once

#include "lists/list_entries.h"
#include "model/settings.h"

#include <QString>

// Every selected row in view order: the visible columns' copy texts joined
// by tabs, the row ended by CR LF; no header line. Empty when no row is
// selected.
QString ListCopyText(const MeasurementsList& list, const Settings& settings);

// The Copy commands of the two panels: the text goes to the clipboard as
// plain (Unicode) text. Nothing happens, and false is answered, when no row
// is selected or there is no clipboard.
bool CopyListSelection();
bool CopyStatisticsSelection();
