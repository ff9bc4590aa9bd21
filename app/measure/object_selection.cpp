// The object operations that act on the selection.
#include "measure/object_operations.h"

#include "measure/compute_measures.h"
#include "model/document.h"
#include "model/document_events.h"
#include "model/undo_stack.h"

#include <algorithm>

namespace {

void RepaintView() {
    NotifyDocumentObservers(&DocumentObserver::viewInvalidated, QRectF());
}

void RefreshSelectionCount() {
    NotifyDocumentObservers(&DocumentObserver::selectionCountChanged, CountSelected());
}

// Sets the flag before notifying, so observers see the new state.
void SetSelected(MeasureObject& object, bool selected) {
    object.selected = selected;
    NotifyDocumentObservers(&DocumentObserver::objectRowSelectionChanged, object);
}

} // namespace

// Also caches the count in the view's selectedCount, so each zero check below refreshes it.
int CountSelected() {
    Document& document = TheDocument();
    const int count = static_cast<int>(
        std::count_if(document.objects.begin(), document.objects.end(),
                      [](const MeasureObject& object) { return object.selected; }));
    document.view.selectedCount = count;
    return count;
}

// Records one undo step first, then notifies only objects whose state changes; already selected
// objects raise no row event.
void SelectAll() {
    RecordUndo(UndoKind::ObjectsReplaced);
    for (MeasureObject& object : TheDocument().objects)
        if (!object.selected)
            SetSelected(object, true);
    RepaintView();
    RefreshSelectionCount();
}

// Unlike SelectAll, records no undo step, and it also tells observers to clear their live
// readouts.
void SelectNone() {
    for (MeasureObject& object : TheDocument().objects)
        if (object.selected)
            SetSelected(object, false);
    RepaintView();
    NotifyDocumentObservers(&DocumentObserver::liveReadoutsCleared);
    RefreshSelectionCount();
}

void DeleteSelected() {
    if (CountSelected() == 0)
        return;
    RecordUndo(UndoKind::ObjectsReplaced);
    ObjectList& objects = TheDocument().objects;
    // Deleted objects advance via the iterator DeleteObject returns, kept ones via std::next.
    for (auto object = objects.begin(); object != objects.end();)
        object = object->selected ? DeleteObject(object, true) : std::next(object);
    RefreshSelectionCount();
    RepaintView();
}

void DuplicateSelected() {
    if (CountSelected() == 0)
        return;
    RecordUndo(UndoKind::ObjectsReplaced);
    Document& document = TheDocument();
    ObjectList& objects = document.objects;
    for (auto source = objects.begin(); source != objects.end(); ++source) {
        if (!source->selected)
            continue;
        // The source is deselected before copying, so the copy starts unselected and the sources
        // end up deselected.
        SetSelected(*source, false);
        MeasureObject copy = *source;
        copy.guid = QUuid::createUuid();
        // A null text leaves the copy without an info-box text; MapObject skips the anchor of such
        // objects.
        copy.infoBoxText = QString();
        copy.marked = true;
        // The copy goes right after its source; the loop steps over it.
        source = objects.insert(std::next(source), std::move(copy));
        // Offsets the copy by 10 in x and in y from its source.
        MoveObject(*source, 10, 10);
        // Measured after the move, so its coordinates and intensities are
        // those of where it lies.
        ComputeMeasures(*source);
        document.modified = true;
    }
    // Every marked object is selected and unmarked, so after the call the copies are the
    // selection.
    for (MeasureObject& object : objects) {
        if (object.marked) {
            object.marked = false;
            SetSelected(object, true);
        }
    }
    RefreshSelectionCount();
    RepaintView();
    NotifyDocumentObservers(&DocumentObserver::statisticsInvalidated, true);
}

// The selection count is sent even when it is zero, before the early return.
void MoveSelected(double dx, double dy, bool moreMovesPending) {
    const int count = CountSelected();
    NotifyDocumentObservers(&DocumentObserver::selectionCountChanged, count);
    if (count == 0)
        return;
    // Coalesces: a run of moves leaves one entry.
    RecordUndo(UndoKind::ObjectsMoved);
    Document& document = TheDocument();
    for (MeasureObject& object : document.objects) {
        if (!object.selected)
            continue;
        MoveObject(object, dx, dy);
        // Measures are computed only on a move with none pending, e.g. the last of three drag
        // steps.
        if (!moreMovesPending)
            ComputeMeasures(object);
    }
    document.modified = true;
    RepaintView();
}

// Only recolours and repaints: no measures are recomputed and no statistics notification is sent.
void ApplyColorToSelected() {
    if (CountSelected() == 0)
        return;
    RecordUndo(UndoKind::ObjectsReplaced);
    Document& document = TheDocument();
    for (MeasureObject& object : document.objects)
        if (object.selected)
            object.color = document.drawingColor;
    document.modified = true;
    RepaintView();
}

// The clicked object's colour only if it is selected; otherwise, or when no object has that guid,
// the drawing colour.
ColorRef ObjectColorQuery(const QUuid& lastRightClicked) {
    const Document& document = TheDocument();
    for (const MeasureObject& object : document.objects)
        if (object.guid == lastRightClicked)
            return object.selected ? object.color : document.drawingColor;
    return document.drawingColor;
}
