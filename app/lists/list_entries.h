// The measurements list: one `ListEntry` per measured object, kept across
// images until the user starts a new list, opens a list file or closes the
// panel. Entries are a copy of an object's results taken when it was last
// measured; they are tied to their object by its identifier only.
//
// The list also keeps the rows its view shows: each row names its entry by
// identifier, never by position, and carries its selected state. Views
// (the panel, tests) learn of row changes through ListViewHooks and read the
// texts through cell_text.h.
#pragma once

#include "model/measure_column.h"
#include "model/tool_type.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <list>
#include <vector>

struct MeasureObject;

struct ListEntry {
    QUuid identifier;
    ToolType toolType = 0;
    QString label; // null: none (an empty text is stored as none)
    QString unit;
    QString info;
    MeasureValues values{}; // slot k is the value of column 6001 + k
};

struct ListRow {
    QUuid identifier;
    bool selected = false;
};

// What a view of the list needs to hear, in the order an item model wants
// it: every structural change is announced before and after it happens.
// Null members do nothing.
struct ListViewHooks {
    std::function<void()> aboutToReset; // every row is about to be replaced
    std::function<void()> reset;
    std::function<void(int row)> aboutToInsert; // a row is about to be appended here
    std::function<void(int row)> inserted;
    std::function<void(int row)> aboutToRemove;
    std::function<void(int row)> removed;
    std::function<void(int row)> changed;          // the texts of a row
    std::function<void(int row)> selectionChanged; // -1: of every row
    std::function<void(int row)> scrollIntoView;   // a newly selected row
};

class MeasurementsList {
public:
    // Entries, in the order they were first added.
    const std::list<ListEntry>& entries() const { return entries_; }
    int entryCount() const { return static_cast<int>(entries_.size()); }
    const ListEntry* find(const QUuid& identifier) const;

    // Adds or overwrites the entry of this identifier (a new one goes to the
    // end). Marks the statistics of the old and new tool types out of date
    // and sets the modified flag.
    void addOrUpdate(ListEntry entry);
    // Appends an entry as a file holds it, without touching statistics or
    // the modified flag (an identifier already listed gets a new one, so
    // identifiers stay unique). No row is written.
    void appendLoaded(ListEntry entry);
    // Removes the entry and its row; false when there is none.
    bool remove(const QUuid& identifier);
    // Removes every selected row with its entry in one pass (the Delete
    // command on a long list); answers how many went.
    int removeSelected();
    // Frees every entry and row.
    void clear();

    // Rows in view order.
    const std::vector<ListRow>& rows() const { return rows_; }
    int rowCount() const { return static_cast<int>(rows_.size()); }
    // The row of an identifier, or -1.
    int rowOf(const QUuid& identifier) const;
    const ListEntry* entryAt(int row) const;
    // Writes the row of an entry (appending one when there is none) with
    // this selected state.
    void writeRow(const QUuid& identifier, bool selected);
    void setRowSelected(int row, bool selected);
    void setAllRowsSelected(bool selected);
    int selectedRowCount() const;
    // Removes every row and writes one, unselected, for every entry in entry
    // order (a column change, an opened file).
    void rebuildRows();
    // Puts the rows in this order (a permutation of the current rows).
    void reorderRows(std::vector<ListRow> rows);

    QString fileName;
    bool modified = false;
    int sortDirection = 1; // +1 or -1: the next header click's direction

    ListViewHooks viewHooks;

private:
    void reindexRows(size_t from);

    std::list<ListEntry> entries_;
    QHash<QUuid, std::list<ListEntry>::iterator> byIdentifier_;
    std::vector<ListRow> rows_;
    QHash<QUuid, int> rowIndex_;
};

// The process-wide list.
MeasurementsList& TheMeasurementsList();
// Tests: an empty, unnamed list with no hooks, and fresh statistics.
void ResetProcessList();

// The list's operations on objects.
//
// Refreshes an object's entry and row: an empty unit text is first taken as
// "pixels" for a unit line, left empty for an angle and is the calibration's
// unit abbreviation otherwise; the row's selected state follows the object.
// Objects of other than the measuring tools (crop rectangles, straighten
// lines) are never listed.
void ListObject(const MeasureObject& object);
// Removes the entry and row of an object.
void RemoveListedObject(const QUuid& identifier);
// Mirrors the object's selected state in its row.
void ShowListedSelection(const MeasureObject& object);
// The entry as an object gives it: strings empty become none.
ListEntry EntryFromObject(const MeasureObject& object);
