/*
 * Holds the process-wide MeasurementsList. Entries live in a std::list, whose iterators are
 * indexed by identifier in byIdentifier_ and stay valid while other entries come and go. Rows live
 * in a separate vector in view order, with a hash from identifier to row number. Each structural
 * change to the rows is wrapped in the matching pair of view hooks, and entry changes mark the
 * affected tool types' statistics out of date. ListObject is how objects enter the list: it builds
 * an entry, fills in a default unit, adds or updates the entry, then writes its row.
 */
#include "lists/list_entries.h"

#include "lists/statistics.h"
#include "model/document.h"
#include "model/measure_object.h"

#include <utility>

namespace {

MeasurementsList& ProcessList() {
    static MeasurementsList list;
    return list;
}

// A view hook is called only when it is set, so a list with no view attached still works.
template <typename Hook, typename... Arguments>
void Call(const Hook& hook, Arguments... arguments) {
    if (hook)
        hook(arguments...);
}

QString NoneWhenEmpty(const QString& text) {
    return text.isEmpty() ? QString() : text;
}

} // namespace

MeasurementsList& TheMeasurementsList() {
    return ProcessList();
}

void ResetProcessList() {
    // Assigning a fresh list also drops any hooks that were installed.
    ProcessList() = MeasurementsList();
    ResetProcessStatistics();
}

const ListEntry* MeasurementsList::find(const QUuid& identifier) const {
    const auto found = byIdentifier_.constFind(identifier);
    // The stored value is a list iterator, so the returned address stays valid until that entry is
    // removed.
    return found == byIdentifier_.constEnd() ? nullptr : &*found.value();
}

void MeasurementsList::addOrUpdate(ListEntry entry) {
    Statistics& statistics = TheStatistics();
    // The new tool type is marked first. An existing entry whose type differs then marks its old
    // type too.
    statistics.markOutOfDate(entry.toolType);
    const auto found = byIdentifier_.find(entry.identifier);
    if (found != byIdentifier_.end()) {
        // A retyped object (a path closed into an area) leaves its old type's
        // figures stale too.
        statistics.markOutOfDate(found.value()->toolType);
        *found.value() = std::move(entry);
    } else {
        const QUuid identifier = entry.identifier;
        entries_.push_back(std::move(entry));
        // std::prev(end) is the element just pushed. Later insertions into a std::list do not
        // invalidate it, so the stored iterator keeps pointing at this entry.
        byIdentifier_.insert(identifier, std::prev(entries_.end()));
    }
    modified = true;
}

void MeasurementsList::appendLoaded(ListEntry entry) {
    // A duplicate identifier read from a file gets a fresh UUID, so the entry already listed keeps
    // its identifier.
    if (byIdentifier_.contains(entry.identifier))
        entry.identifier = QUuid::createUuid();
    const QUuid identifier = entry.identifier;
    entries_.push_back(std::move(entry));
    byIdentifier_.insert(identifier, std::prev(entries_.end()));
}

bool MeasurementsList::remove(const QUuid& identifier) {
    const auto found = byIdentifier_.find(identifier);
    if (found == byIdentifier_.end())
        return false;
    TheStatistics().markOutOfDate(found.value()->toolType);
    // The entry is erased first. rowOf below still works because it reads only rowIndex_.
    entries_.erase(found.value());
    byIdentifier_.erase(found);
    const int row = rowOf(identifier);
    if (row >= 0) {
        Call(viewHooks.aboutToRemove, row);
        // Later rows shift down by one, so indices are refreshed from the removed position on.
        // E.g. removing row 2 of 5 renumbers the former rows 3 and 4 to 2 and 3.
        rows_.erase(rows_.begin() + row);
        rowIndex_.remove(identifier);
        reindexRows(static_cast<size_t>(row));
        Call(viewHooks.removed, row);
    }
    modified = true;
    return true;
}

int MeasurementsList::removeSelected() {
    const int count = selectedRowCount();
    // With nothing selected, no reset is announced to the view.
    if (count == 0)
        return 0;
    Call(viewHooks.aboutToReset);
    Statistics& statistics = TheStatistics();
    std::vector<ListRow> kept;
    // count was counted from rows_, so the subtraction cannot go below zero.
    kept.reserve(rows_.size() - static_cast<size_t>(count));
    for (const ListRow& row : rows_) {
        if (!row.selected) {
            kept.push_back(row);
            continue;
        }
        rowIndex_.remove(row.identifier);
        const auto found = byIdentifier_.find(row.identifier);
        // A selected row whose entry is already gone is just dropped.
        if (found != byIdentifier_.end()) {
            statistics.markOutOfDate(found.value()->toolType);
            entries_.erase(found.value());
            byIdentifier_.erase(found);
        }
    }
    rows_ = std::move(kept);
    // All indices are rebuilt after the compaction. A single reset tells the view, however many
    // rows went.
    reindexRows(0);
    modified = true;
    Call(viewHooks.reset);
    return count;
}

void MeasurementsList::clear() {
    Call(viewHooks.aboutToReset);
    entries_.clear();
    byIdentifier_.clear();
    rows_.clear();
    rowIndex_.clear();
    Call(viewHooks.reset);
}

int MeasurementsList::rowOf(const QUuid& identifier) const {
    // Gives -1 for an identifier without a row, which setRowSelected and entryAt treat as out of
    // range.
    return rowIndex_.value(identifier, -1);
}

const ListEntry* MeasurementsList::entryAt(int row) const {
    if (row < 0 || row >= rowCount())
        return nullptr;
    return find(rows_[static_cast<size_t>(row)].identifier);
}

void MeasurementsList::writeRow(const QUuid& identifier, bool selected) {
    const int row = rowOf(identifier);
    // An existing row only has its texts announced as changed and its selection set.
    // setRowSelected does nothing when the state is already right.
    if (row >= 0) {
        Call(viewHooks.changed, row);
        setRowSelected(row, selected);
        return;
    }
    // A new row is appended at index rowCount() taken before the push, e.g. index 4 on a four-row
    // list.
    const int added = rowCount();
    Call(viewHooks.aboutToInsert, added);
    rows_.push_back({identifier, selected});
    rowIndex_.insert(identifier, added);
    Call(viewHooks.inserted, added);
    // Only a new row that is selected gets the selection and scroll notices; an unselected one is
    // just inserted.
    if (selected) {
        Call(viewHooks.selectionChanged, added);
        Call(viewHooks.scrollIntoView, added);
    }
}

void MeasurementsList::setRowSelected(int row, bool selected) {
    if (row < 0 || row >= rowCount())
        return;
    ListRow& target = rows_[static_cast<size_t>(row)];
    if (target.selected == selected)
        return;
    target.selected = selected;
    Call(viewHooks.selectionChanged, row);
    if (selected)
        Call(viewHooks.scrollIntoView, row);
}

void MeasurementsList::setAllRowsSelected(bool selected) {
    for (ListRow& row : rows_)
        row.selected = selected;
    // A single -1 notice stands for every row, instead of one notice per row.
    Call(viewHooks.selectionChanged, -1);
}

int MeasurementsList::selectedRowCount() const {
    int count = 0;
    for (const ListRow& row : rows_)
        count += row.selected ? 1 : 0;
    return count;
}

// Every row's selection is lost. Rows follow entry order, which is the order the entries were
// first added.
void MeasurementsList::rebuildRows() {
    Call(viewHooks.aboutToReset);
    rows_.clear();
    rowIndex_.clear();
    rows_.reserve(entries_.size());
    rowIndex_.reserve(static_cast<qsizetype>(entries_.size()));
    for (const ListEntry& entry : entries_) {
        rowIndex_.insert(entry.identifier, static_cast<int>(rows_.size()));
        rows_.push_back({entry.identifier, false});
    }
    Call(viewHooks.reset);
}

void MeasurementsList::reorderRows(std::vector<ListRow> rows) {
    Call(viewHooks.aboutToReset);
    rows_ = std::move(rows);
    reindexRows(0);
    Call(viewHooks.reset);
}

// QHash::insert overwrites existing keys, so the indices from `from` on are replaced and those
// below it stay as they are.
void MeasurementsList::reindexRows(size_t from) {
    for (size_t i = from; i < rows_.size(); ++i)
        rowIndex_.insert(rows_[i].identifier, static_cast<int>(i));
}

ListEntry EntryFromObject(const MeasureObject& object) {
    ListEntry entry;
    entry.identifier = object.guid;
    entry.toolType = object.toolType;
    // Empty strings become null QStrings, which is how an entry marks a text as none.
    entry.label = NoneWhenEmpty(object.label);
    entry.unit = NoneWhenEmpty(object.unit);
    entry.info = NoneWhenEmpty(object.infoText);
    entry.values = object.measures;
    return entry;
}

void ListObject(const MeasureObject& object) {
    if (!IsMeasuringTool(object.toolType))
        return;
    ListEntry entry = EntryFromObject(object);
    // Only a unit the object left empty gets a default. Angles stay without a unit, and an empty
    // calibration abbreviation also stays none.
    if (entry.unit.isNull()) {
        if (object.toolType == tool::Unit)
            entry.unit = QStringLiteral("pixels");
        else if (object.toolType != tool::Angle)
            entry.unit = NoneWhenEmpty(TheDocument().calibration.unitAbbreviation);
    }
    MeasurementsList& list = TheMeasurementsList();
    // The entry is added before the row is written, so the view's change or insert notice reads
    // the new entry.
    list.addOrUpdate(std::move(entry));
    list.writeRow(object.guid, object.selected);
}

void RemoveListedObject(const QUuid& identifier) {
    TheMeasurementsList().remove(identifier);
}

void ShowListedSelection(const MeasureObject& object) {
    MeasurementsList& list = TheMeasurementsList();
    // rowOf gives -1 for an unlisted object, and setRowSelected ignores that.
    list.setRowSelected(list.rowOf(object.guid), object.selected);
}
