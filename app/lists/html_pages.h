// The HTML pages of the measurements list and the statistics that the Print
// commands of the two panels print: UTF-16 little-endian without a byte-order
// mark, every line ended by a single carriage return, written to a temporary
// ".htm" file the printing deletes again.
#pragma once

#include "lists/list_entries.h"
#include "lists/statistics.h"
#include "model/settings.h"

#include <QByteArray>
#include <QString>

// A text as the pages write it: CR becomes "<br>", "<" "&lt;", µ (U+00B5)
// "&mu;" and "&" "&amp;"; every other character stays.
QString EscapePageText(const QString& text);

// The list page: the visible columns of the settings as the header row, then
// one row per list row in view order.
QByteArray ListPageBytes(const MeasurementsList& list, const Settings& settings);

// The statistics page: the seven headings, then the rows of the statistics
// view in view order with the texts the view shows. The title names the
// list's file.
QByteArray StatisticsPageBytes(const Statistics& statistics, const QString& listFileName);

// Reserves a temporary file name, appends ".htm" and writes the bytes there.
// Answers the path, or an empty text when the file could not be written (no
// file is left then).
QString WritePageToTempFile(const QByteArray& bytes);

// Decodes page bytes (UTF-16 little-endian, no byte-order mark) into text.
QString DecodePageBytes(const QByteArray& bytes);
