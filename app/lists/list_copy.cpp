/*
 * Turns the selected list rows, or the statistics selection, into tab-separated text and places it
 * on the system clipboard.
 */
#include "lists/list_copy.h"

#include "lists/cell_text.h"
#include "lists/list_columns.h"
#include "lists/statistics.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

bool PutOnClipboard(const QString& text) {
    // Empty text is refused, and so is a running application that is not a QGuiApplication, since
    // only that class gives access to a clipboard. In both cases the clipboard's content stays
    // untouched.
    if (text.isEmpty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text);
    return true;
}

} // namespace

QString ListCopyText(const MeasurementsList& list, const Settings& settings) {
    const std::vector<MeasureColumn> columns = VisibleColumns(settings);
    QString text;
    for (const ListRow& row : list.rows()) {
        if (!row.selected)
            continue;
        const ListEntry* entry = list.find(row.identifier);
        // Tabs go only between cells, so three visible columns give two tabs per line. A selected
        // row whose entry is gone still gets its tabs and line end, with empty cells.
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0)
                text += QLatin1Char('\t');
            if (entry)
                text += CopyCellText(*entry, columns[i]);
        }
        text += QLatin1String("\r\n");
    }
    return text;
}

bool CopyListSelection() {
    return PutOnClipboard(ListCopyText(TheMeasurementsList(), TheSettings()));
}

bool CopyStatisticsSelection() {
    return PutOnClipboard(StatisticsCopyText(TheStatistics()));
}
