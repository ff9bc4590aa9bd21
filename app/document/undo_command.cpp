/*
 * Carries out the user's undo: Undo pops the newest entry, Restore writes its saved state back
 * into the document according to the entry's kind, and then every object that is not deleted is
 * recomputed and the observers are told. The restore helpers move saved objects and the saved
 * image out of the entry, so an entry serves one restore only. The returned UndoResult tells the
 * caller whether objects or the image state changed, and CanUndo decides whether undo can run now.
 */
#include "document/undo_command.h"

#include "imaging/display_image.h"
#include "measure/compute_measures.h"
#include "measure/object_operations.h"
#include "model/document.h"
#include "model/document_events.h"
#include "model/layer_compression.h"
#include "model/undo_stack.h"

#include <QSet>

#include <algorithm>

namespace {

// A linear search by guid that returns objects.end() when no object has that guid.
ObjectList::iterator FindObject(ObjectList& objects, const QUuid& guid) {
    return std::find_if(objects.begin(), objects.end(),
                        [&guid](const MeasureObject& object) { return object.guid == guid; });
}

void RestoreBrightnessAndContrast(const UndoEntry& entry) {
    Document& document = TheDocument();
    document.brightness = entry.brightness;
    document.contrast = entry.contrast;
}

// Leaves the image state as it is when the saved image cannot be rebuilt
// (memory), rather than pairing the old size with the new pixels.
void RestoreImageState(UndoEntry&& entry) {
    Document& document = TheDocument();
    QImage image = std::move(entry.image).restore();
    if (image.isNull())
        return;
    document.image = std::move(image);
    // The display and composite images are cleared so they are rebuilt from the restored image.
    document.displayImage = QImage();
    document.compositeImage = QImage();
    document.width = entry.width;
    document.height = entry.height;
    document.frameCorners = entry.frameCorners;
    document.origin = entry.origin;
}

void RestoreBinaryLayer(const UndoEntry& entry) {
    BinaryLayer& layer = TheDocument().binaryLayer;
    // An empty saved layer empties the layer's pixels but leaves its thresholds as they were.
    if (entry.binaryPixels.empty()) {
        layer.pixels.clear();
        return;
    }
    std::optional<std::vector<uint8_t>> pixels =
        UncompressLayer(entry.binaryPixels, entry.binaryByteCount);
    // When decompression fails, the layer keeps both its current pixels and its thresholds.
    if (!pixels)
        return;
    layer.pixels = std::move(*pixels);
    layer.lowerThreshold = entry.binaryThresholds[0];
    layer.upperThreshold = entry.binaryThresholds[1];
}

// The saved copies replace the list. Rows are refreshed oldest object first,
// the order in which the objects were made, so rows the list has lost come
// back in their old order; rows of objects that did not exist then go.
void RestoreObjectList(UndoEntry& entry) {
    Document& document = TheDocument();
    // The old list is kept only so that rows of objects missing from the restored list can be
    // reported as removed.
    ObjectList old = std::move(document.objects);
    document.objects = std::move(entry.objects);
    // Any object still being built when undo ran is dropped.
    document.objectUnderConstruction.reset();
    QSet<QUuid> restored;
    // Walking from the back visits the oldest object first, so the list keeps its newest object at
    // the front.
    for (auto object = document.objects.rbegin(); object != document.objects.rend(); ++object) {
        restored.insert(object->guid);
        NotifyDocumentObservers(&DocumentObserver::objectRowChanged, *object);
    }
    for (const MeasureObject& object : old)
        if (!restored.contains(object.guid))
            NotifyDocumentObservers(&DocumentObserver::objectRowRemoved, object.guid);
    // Replacing an empty list does not set modified here, although Undo sets it afterwards anyway.
    if (!old.empty())
        document.modified = true;
}

UndoResult Restore(UndoEntry& entry) {
    Document& document = TheDocument();
    switch (entry.kind) {
    case UndoKind::BrightnessChange:
        document.brightness = entry.brightness;
        return UndoResult::ImageStateChanged;
    case UndoKind::ContrastChange:
        document.contrast = entry.contrast;
        return UndoResult::ImageStateChanged;
    case UndoKind::ImageChange:
        RestoreBrightnessAndContrast(entry);
        // RestoreImageState moves the image out of the entry, so it runs after every helper that
        // still reads the entry.
        RestoreImageState(std::move(entry));
        return UndoResult::ImageStateChanged;
    case UndoKind::BinaryLayerChange:
        RestoreBinaryLayer(entry);
        return UndoResult::ImageStateChanged;
    case UndoKind::ObjectAdded:
        // The entry holds a copy of the added object; undoing deletes the object with its guid if
        // it is still in the list, and otherwise does nothing.
        if (!entry.objects.empty()) {
            auto object = FindObject(document.objects, entry.objects.front().guid);
            if (object != document.objects.end())
                DeleteObject(object, true);
        }
        return UndoResult::ObjectsChanged;
    case UndoKind::ObjectsReplaced:
        RestoreObjectList(entry);
        return UndoResult::ObjectsChanged;
    case UndoKind::ObjectsMoved:
        RestoreObjectList(entry);
        // Moved objects report ImageStateChanged, so Undo rebuilds the display image and sends
        // documentChanged instead of only invalidating the view.
        return UndoResult::ImageStateChanged;
    case UndoKind::ObjectEdited:
        if (!entry.objects.empty()) {
            auto object = FindObject(document.objects, entry.objects.front().guid);
            if (object != document.objects.end()) {
                *object = std::move(entry.objects.front());
                NotifyDocumentObservers(&DocumentObserver::objectRowChanged, *object);
            }
        }
        return UndoResult::ObjectsChanged;
    case UndoKind::EverythingChange:
        document.calibration = entry.calibration;
        RestoreObjectList(entry);
        RestoreBrightnessAndContrast(entry);
        RestoreBinaryLayer(entry);
        // It comes last for the same reason as in ImageChange: after this call the entry's image
        // has been moved out.
        RestoreImageState(std::move(entry));
        return UndoResult::ImageStateChanged;
    }
    return UndoResult::Nothing;
}

} // namespace

UndoResult Undo() {
    Document& document = TheDocument();
    // Undo needs an image window; with none, the entry stays on the stack.
    if (UndoDepth() == 0 || !document.view.imageWindowExists)
        return UndoResult::Nothing;
    // The entry is popped before it is restored, so a restore that fails part way still uses up
    // that step.
    std::optional<UndoEntry> entry = TakeNewestUndoEntry();
    const UndoResult result = Restore(*entry);

    // When only the objects changed, the view is invalidated with an empty rectangle and the
    // display image is left as it is.
    if (result == UndoResult::ObjectsChanged) {
        NotifyDocumentObservers(&DocumentObserver::viewInvalidated, QRectF());
    } else {
        // Intensity measures sample the display image, so it is rebuilt before
        // the objects are recomputed, with or without a view.
        RefreshDisplayImage();
        NotifyDocumentObservers(&DocumentObserver::documentChanged);
    }
    // Deleted objects are skipped; the rest are all recomputed, whatever kind of entry was undone.
    for (MeasureObject& object : document.objects)
        if (!object.deleted)
            ComputeMeasures(object);
    // Undo changes the document even when it has no objects to recompute.
    document.modified = true;
    NotifyDocumentObservers(&DocumentObserver::totalAreaChanged);
    NotifyDocumentObservers(&DocumentObserver::statisticsInvalidated, true);
    return result;
}

// The window test here clears the stack, the same condition under which Undo refuses to run.
bool CanUndo() {
    if (UndoDepth() == 0)
        return false;
    const ViewState& view = TheDocument().view;
    if (!view.imageWindowExists) {
        ClearUndo();
        return false;
    }
    // Undo is offered only while no modal operation is running on the view.
    return !view.modalOperation;
}

