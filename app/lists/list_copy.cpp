#include "lists/list_copy.h"

#include "lists/cell_text.h"
#include "lists/list_columns.h"

QString ListCopyText(const MeasurementsList& list, const Settings& settings) {
    const std::vector<MeasureColumn> columns = VisibleColumns(settings);
    QString text;
    for (const ListRow& row : list.rows()) {
        if (!row.selected)
            continue;
        const ListEntry* entry = list.find(row.identifier);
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
