/*
 * Keeps the process-wide measurements list in step with the open document and carries the list's
 * row commands back onto the document's objects. One ListObserver, registered by
 * ConnectListToDocument, turns document notifications into ListObject, RemoveListedObject and
 * ShowListedSelection calls and marks the statistics out of date. The row commands work the other
 * way round. They change the rows first, then the matching non-deleted objects found by
 * identifier, then announce a view invalidation and the new selection count. Rows with no live
 * object in the document change only in the list.
 */
#include "lists/list_document_link.h"

#include "lists/list_entries.h"
#include "lists/statistics.h"
#include "measure/compute_measures.h"
#include "measure/object_operations.h"
#include "model/document.h"
#include "model/document_events.h"
#include "model/measure_object.h"
#include "model/settings.h"

#include <QSet>

#include <algorithm>

namespace {

// Every notification marks all statistics out of date, but they are recomputed only when
// refreshNow asks for it.
class ListObserver : public DocumentObserver {
public:
    void objectRowChanged(const MeasureObject& object) override { ListObject(object); }
    void objectRowRemoved(const QUuid& identifier) override { RemoveListedObject(identifier); }
    void objectRowSelectionChanged(const MeasureObject& object) override {
        ShowListedSelection(object);
    }
    void statisticsInvalidated(bool refreshNow) override {
        TheStatistics().markAllOutOfDate();
        if (refreshNow)
            RecomputeStatistics();
    }
};

ListObserver& Observer() {
    static ListObserver observer;
    return observer;
}

// Makes ConnectListToDocument and DisconnectListFromDocument idempotent for the one shared
// observer.
bool connected = false;

// Every change to objects' selected flags ends here: the view is invalidated with an empty
// rectangle and the new selected count is announced.
void ObjectsChangedSelection() {
    NotifyDocumentObservers(&DocumentObserver::viewInvalidated, QRectF());
    NotifyDocumentObservers(&DocumentObserver::selectionCountChanged, CountSelected());
}

} // namespace

void ConnectListToDocument() {
    if (connected)
        return;
    AddDocumentObserver(&Observer());
    connected = true;
}

void DisconnectListFromDocument() {
    if (!connected)
        return;
    RemoveDocumentObserver(&Observer());
    connected = false;
}

MeasureObject* FindObjectOfRow(const QUuid& identifier) {
    // Deleted objects are skipped, so the row of a deleted object acts like a row without an
    // object.
    for (MeasureObject& object : TheDocument().objects)
        if (object.guid == identifier && !object.deleted)
            return &object;
    return nullptr;
}

void SelectListRow(int row, bool selected) {
    MeasurementsList& list = TheMeasurementsList();
    if (row < 0 || row >= list.rowCount())
        return;
    list.setRowSelected(row, selected);
    // The object follows only when it exists in the open image. Otherwise only the row changes and
    // no document notification goes out.
    if (MeasureObject* object = FindObjectOfRow(list.rows()[static_cast<size_t>(row)].identifier)) {
        object->selected = selected;
        ObjectsChangedSelection();
    }
}

void SelectListRowRange(int first, int last, bool selected) {
    MeasurementsList& list = TheMeasurementsList();
    // The range is clamped to the existing rows, e.g. first -3 and last 50 on a 10-row list become
    // 0..9. An empty list gives last -1, so the function returns early.
    first = std::max(first, 0);
    last = std::min(last, list.rowCount() - 1);
    if (first > last)
        return;
    // The identifiers are collected in a set, so the objects are walked once rather than once per
    // row.
    QSet<QUuid> identifiers;
    for (int row = first; row <= last; ++row) {
        list.setRowSelected(row, selected);
        identifiers.insert(list.rows()[static_cast<size_t>(row)].identifier);
    }
    bool any = false;
    for (MeasureObject& object : TheDocument().objects) {
        if (identifiers.contains(object.guid) && !object.deleted) {
            object.selected = selected;
            any = true;
        }
    }
    if (any)
        ObjectsChangedSelection();
}

void SelectAllListRows() {
    MeasurementsList& list = TheMeasurementsList();
    list.setAllRowsSelected(true);
    // Only objects that have a row are selected; objects that have none keep their current state.
    for (MeasureObject& object : TheDocument().objects)
        if (list.rowOf(object.guid) >= 0)
            object.selected = true;
    ObjectsChangedSelection();
}

void DeleteSelectedListRows() {
    MeasurementsList& list = TheMeasurementsList();
    // Objects of the open image go with their undo step; their rows leave
    // through the document's notifications.
    for (MeasureObject& object : TheDocument().objects) {
        // Each listed object's flag is first copied from its row, so DeleteSelected acts on what
        // the list shows as selected.
        const int row = list.rowOf(object.guid);
        if (row >= 0)
            object.selected = list.rows()[static_cast<size_t>(row)].selected;
    }
    DeleteSelected();
    // removeSelected then takes the selected rows still present, such as those of objects that are
    // not in the open image.
    list.removeSelected();
    RecomputeStatistics();
}

bool RenameListRow(int row, const QString& text) {
    MeasurementsList& list = TheMeasurementsList();
    const ListEntry* entry = list.entryAt(row);
    if (!entry || text.isEmpty())
        return false;
    MeasureObject* object = FindObjectOfRow(entry->identifier);
    if (!object)
        return false;
    // The label is cut to LabelCapacity - 1 characters before it is stored.
    object->label = text.left(LabelCapacity - 1);
    TheDocument().modified = true;
    const InfoBoxContent content = TheSettings().infoBoxIncludes;
    // The object is remeasured and the view redrawn only when the info box content includes the
    // label.
    if (content == InfoBoxContent::LabelAndMeasurements || content == InfoBoxContent::LabelOnly) {
        ComputeMeasures(*object);
        NotifyDocumentObservers(&DocumentObserver::viewInvalidated, QRectF());
    }
    // ListObject copies the new label into the entry and writes the row with the object's selected
    // state.
    ListObject(*object);
    return true;
}
