// What the exports put into their table files: the measurements list (Export,
// 1288) and the point coordinates of the selected objects (Export Object
// Coordinates, 1310). Both answer false when the file cannot be created or
// written; the caller then shows CannotCreateFileText.
#pragma once

#include "lists/list_entries.h"
#include "lists/table_file.h"
#include "model/measure_column.h"

#include <QPointF>

#include <vector>

struct Document;
struct MeasureObject;

// Row 0: the header of each column; then one row per row of the list as it
// shows, the column index advancing over every column whether a cell is
// written or not. Labels, units (without leading blanks) and infos as texts,
// values as numbers, missing values (1e30) as empty cells. In .sm1 files the
// label and unit columns carry their display settings and the file four
// decimals.
bool ExportList(const MeasurementsList& list, const std::vector<MeasureColumn>& columns,
                TableFormat format, const QString& path);

// The selected objects of the document that have a point, in object-list
// order: what the coordinates export writes.
std::vector<const MeasureObject*> CoordinateExportObjects(const Document& document);

// Object k takes columns 2k and 2k + 1: its label in row 0, "X" and "Y" in
// row 1, then point p in row 2 + p as calibrated coordinates from `origin`,
// y growing upwards. Rows end with the longest object.
bool ExportCoordinates(const std::vector<const MeasureObject*>& objects, QPointF origin,
                       double pixelsPerUnit, TableFormat format, const QString& path);
