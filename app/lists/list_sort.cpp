/*
 * Orders the measurements list's rows by one column: text columns by the user's locale ignoring
 * case, value columns numerically. CompareEntries compares one pair of entries. SortRowsByColumn
 * builds one sort key per row once, sorts stably under the list's current sort direction, and
 * hands the new row order back to the list. It negates the direction for the next click.
 */
#include "lists/list_sort.h"

#include "lists/list_columns.h"

#include <QCollator>
#include <QCollatorSortKey>

#include <algorithm>
#include <optional>

namespace {

QCollator CaseInsensitiveCollator() {
    QCollator collator; // the user's locale
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// Qt's sort keys ignore the case setting in the C locale (they are the text
// itself there), so texts are case-folded before they are collated.
QString Folded(const QString& text) {
    return text.toCaseFolded();
}

bool IsTextColumn(MeasureColumn column) {
    return column == column::Label || column == column::Unit || column == column::Info;
}

const QString& TextOf(const ListEntry& entry, MeasureColumn column) {
    return column == column::Label  ? entry.label
           : column == column::Unit ? entry.unit
                                    : entry.info;
}

// Uses two less-than tests, so a NaN on either side makes both tests false and compares equal.
int CompareValues(double first, double second) {
    return first < second ? -1 : first > second ? 1 : 0;
}

} // namespace

int CompareEntries(const ListEntry& first, const ListEntry& second, MeasureColumn column) {
    if (IsTextColumn(column))
        return CaseInsensitiveCollator().compare(Folded(TextOf(first, column)),
                                                 Folded(TextOf(second, column)));
    if (IsValueColumn(column)) {
        // The column identifier is turned into an index into the entry's values array, which both
        // entries are read at.
        const size_t index = static_cast<size_t>(SlotOf(column));
        return CompareValues(first.values[index], second.values[index]);
    }
    // A column that is neither text nor value, such as 0, makes every pair equal, so the stable
    // sort keeps the current order.
    return 0;
}

void SortRowsByColumn(MeasurementsList& list, MeasureColumn column) {
    // The direction is read before it is flipped. With 1, a pair whose comparison is negative
    // stays first, giving ascending order now; the next click then gets -1 and sorts descending.
    const int direction = list.sortDirection;
    list.sortDirection = -direction;

    // One key per row, computed once: a collator's sort key compares far
    // faster than the collator itself on a long list.
    struct Keyed {
        ListRow row;
        const ListEntry* entry;
        std::optional<QCollatorSortKey> text;
    };
    const QCollator collator = CaseInsensitiveCollator();
    std::vector<Keyed> keyed;
    keyed.reserve(list.rows().size());
    for (const ListRow& row : list.rows()) {
        const ListEntry* entry = list.find(row.identifier);
        std::optional<QCollatorSortKey> text;
        // A row whose entry is not found gets no key, and the comparator returns 0 for such rows
        // before it ever reads a key.
        if (entry && IsTextColumn(column))
            text = collator.sortKey(Folded(TextOf(*entry, column)));
        keyed.push_back({row, entry, std::move(text)});
    }

    auto compare = [column](const Keyed& first, const Keyed& second) {
        if (!first.entry || !second.entry)
            return 0;
        if (IsTextColumn(column))
            return first.text->compare(*second.text);
        return CompareEntries(*first.entry, *second.entry, column);
    };
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&compare, direction](const Keyed& first, const Keyed& second) {
                         // Multiplying by -1 reverses the order. With a direction of 0 every pair
                         // ties, and the stable sort leaves the rows as they were.
                         return compare(first, second) * direction < 0;
                     });

    // Only the rows go back to the list; the entry pointers and keys were lookups for the sort
    // alone.
    std::vector<ListRow> rows;
    rows.reserve(keyed.size());
    for (Keyed& item : keyed)
        rows.push_back(item.row);
    list.reorderRows(std::move(rows));
}

MeasureColumn ColumnAtPosition(int position) {
    const std::vector<MeasureColumn> columns = VisibleColumns(TheSettings());
    // A negative or too large position gives 0, the identifier that sortByHeader and the model
    // treat as no column.
    if (position < 0 || static_cast<size_t>(position) >= columns.size())
        return 0;
    return columns[static_cast<size_t>(position)];
}
