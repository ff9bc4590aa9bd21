/*
 * Writes the measurements list, or the selected objects' point coordinates, into a table file that
 * TableFile::Create makes for the chosen format. Both exports write labels and numbers cell by
 * cell, addressed by row and column index. Each returns close()'s result, so a write error that
 * only shows at close still fails the export. The Statmora format also gets four-decimal
 * precision, and for the list, column settings on the label and unit columns.
 */
#include "lists/list_export.h"

#include "measure/compute_measures.h"
#include "model/document.h"
#include "model/measure_object.h"

#include <algorithm>

namespace {

QString WithoutLeadingBlanks(const QString& text) {
    qsizetype start = 0;
    // Only spaces are stripped, e.g. "  mm" becomes "mm"; tabs and other blanks stay.
    while (start < text.size() && text[start] == QLatin1Char(' '))
        ++start;
    return text.mid(start);
}

} // namespace

bool ExportList(const MeasurementsList& list, const std::vector<MeasureColumn>& columns,
                TableFormat format, const QString& path) {
    std::unique_ptr<TableFile> file = TableFile::Create(format, path);
    if (!file)
        return false;
    const bool statmora = format == TableFormat::Statmora;
    if (statmora)
        file->precision(4);
    for (size_t c = 0; c < columns.size(); ++c)
        file->label(0, static_cast<int32_t>(c), MeasureColumnHeader(columns[c]));
    int32_t row = 1;
    // List rows that have no entry are skipped without using up a file row, so the written rows
    // stay contiguous.
    for (const ListRow& listRow : list.rows()) {
        const ListEntry* entry = list.find(listRow.identifier);
        if (!entry)
            continue;
        for (size_t c = 0; c < columns.size(); ++c) {
            const auto at = static_cast<int32_t>(c);
            switch (const MeasureColumn column = columns[c]) {
            case column::Label:
                if (!entry->label.isEmpty()) {
                    file->label(row, at, entry->label);
                    if (statmora)
                        file->columnInfo(at, 14, 2, 0, 1);
                }
                break;
            case column::Unit:
                if (!entry->unit.isEmpty()) {
                    file->label(row, at, WithoutLeadingBlanks(entry->unit));
                    if (statmora)
                        file->columnInfo(at, 12, 2, 0, 1);
                }
                break;
            case column::Info:
                if (!entry->info.isEmpty())
                    file->label(row, at, entry->info);
                break;
            default:
                // Only columns that map onto a value slot are read; any other column leaves its
                // cell empty.
                if (column >= column::FirstValue &&
                    column < column::FirstValue + MeasureSlotCount) {
                    const double value = entry->values[static_cast<size_t>(SlotOf(column))];
                    // MissingValue marks a value that was not measured, and it is left as an empty
                    // cell.
                    if (value != MissingValue)
                        file->number(row, at, value);
                }
                break;
            }
        }
        ++row;
    }
    return file->close();
}

std::vector<const MeasureObject*> CoordinateExportObjects(const Document& document) {
    std::vector<const MeasureObject*> objects;
    for (const MeasureObject& object : document.objects) {
        // Objects without points are left out, so they take no column pair.
        if (!object.deleted && object.selected && !object.points.empty())
            objects.push_back(&object);
    }
    return objects;
}

bool ExportCoordinates(const std::vector<const MeasureObject*>& objects, QPointF origin,
                       double pixelsPerUnit, TableFormat format, const QString& path) {
    std::unique_ptr<TableFile> file = TableFile::Create(format, path);
    if (!file)
        return false;
    if (format == TableFormat::Statmora)
        file->precision(4);
    const bool xlsx = format == TableFormat::Xlsx;
    size_t longest = 0;
    for (size_t k = 0; k < objects.size(); ++k) {
        const auto x = static_cast<int32_t>(2 * k);
        file->label(0, x, objects[k]->label, TableStyle::ObjectLabel);
        // Only xlsx also writes the empty neighbour cell with the object-label style.
        if (xlsx)
            file->label(0, x + 1, QString(), TableStyle::ObjectLabel);
        file->label(1, x, QStringLiteral("X"), TableStyle::Heading);
        file->label(1, x + 1, QStringLiteral("Y"), TableStyle::Heading);
        longest = std::max(longest, objects[k]->points.size());
    }
    // The number of rows follows the longest point list. Shorter objects leave their cells empty
    // below their last point.
    for (size_t p = 0; p < longest; ++p) {
        const auto row = static_cast<int32_t>(2 + p);
        for (size_t k = 0; k < objects.size(); ++k) {
            const std::vector<QPointF>& points = objects[k]->points;
            if (p >= points.size())
                continue;
            const auto x = static_cast<int32_t>(2 * k);
            // x grows to the right from the origin and y is flipped to grow upwards. E.g. origin
            // (100, 200), point (150, 150) and 10 pixels per unit give (5, 5).
            file->number(row, x, (points[p].x() - origin.x()) / pixelsPerUnit);
            file->number(row, x + 1, (origin.y() - points[p].y()) / pixelsPerUnit);
        }
    }
    return file->close();
}
