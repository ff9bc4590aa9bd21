#include "imaging/display_image.h"
#include "model/undo_stack.h"

#include "measure/compute_measures.h"
#include "measure/object_operations.h"
#include "model/document.h"
#include "model/document_events.h"
#include "model/layer_compression.h"
#include "model/settings.h"

#include <QSet>

#include <algorithm>
#include <new>

namespace {

std::list<UndoEntry> entries; // front: newest
ImageSnapshotEncoding imageEncoding = ImageSnapshotEncoding::Plain;
int succeedingAllocations = 0;
int failingAllocations = 0;

bool InjectedFailure() {
    if (succeedingAllocations > 0) {
        --succeedingAllocations;
        return false;
    }
    if (failingAllocations <= 0)
        return false;
    --failingAllocations;
    return true;
}

int ImageEntryCount() {
    return static_cast<int>(std::count_if(entries.begin(), entries.end(),
                                          [](const UndoEntry& e) { return e.hasImage(); }));
}

// Runs fill on the newest entry. When memory runs out, drops the oldest of the
// other entries and tries again, until only the newest is left.
template <typename Fill> bool FillNewest(Fill fill) {
    if (entries.empty())
        return false;
    for (;;) {
        bool filled = false;
        if (!InjectedFailure()) {
            try {
                filled = fill(entries.front());
            } catch (const std::bad_alloc&) {
                filled = false;
            }
        }
        if (filled)
            return true;
        if (entries.size() < 2)
            return false;
        entries.pop_back();
    }
}

bool TopIs(UndoKind kind) {
    return !entries.empty() && entries.front().kind == kind;
}

} // namespace

bool PushUndo(UndoKind kind) {
    if (static_cast<int>(entries.size()) >= MaxUndoEntries ||
        ImageEntryCount() > MaxUndoImageEntries)
        entries.pop_back();
    for (;;) {
        if (!InjectedFailure()) {
            try {
                entries.emplace_front();
                entries.front().kind = kind;
                return true;
            } catch (const std::bad_alloc&) {
            }
        }
        if (entries.empty())
            return false;
        entries.pop_back();
    }
}

bool SnapshotAllObjects() {
    return FillNewest([](UndoEntry& entry) {
        entry.objects = TheDocument().objects;
        return true;
    });
}

bool SnapshotObject(const MeasureObject& object) {
    return FillNewest([&object](UndoEntry& entry) {
        entry.objects.assign(1, object);
        return true;
    });
}

bool SnapshotImageState() {
    const Document& document = TheDocument();
    return FillNewest([&document](UndoEntry& entry) {
        entry.image = ImageSnapshot::take(document.image, imageEncoding);
        if (entry.image.isEmpty() && document.hasImage())
            return false;
        entry.width = document.width;
        entry.height = document.height;
        entry.brightness = document.brightness;
        entry.contrast = document.contrast;
        entry.frameCorners = document.frameCorners;
        entry.origin = document.origin;
        entry.calibration = document.calibration;
        return true;
    });
}

bool SnapshotBinaryLayer() {
    const BinaryLayer& layer = TheDocument().binaryLayer;
    return FillNewest([&layer](UndoEntry& entry) {
        entry.binaryThresholds = {layer.lowerThreshold, layer.upperThreshold};
        entry.binaryByteCount = layer.byteCount();
        entry.binaryPixels.clear();
        entry.binaryCompressedLength = 0;
        if (!layer.exists())
            return true;
        std::optional<std::vector<uint8_t>> compressed = CompressLayer(layer.pixels);
        if (!compressed)
            return false;
        entry.binaryPixels = std::move(*compressed);
        entry.binaryCompressedLength = static_cast<int32_t>(entry.binaryPixels.size());
        return true;
    });
}

namespace {

// Pushes an entry and fills it; an entry that cannot be completed is not kept.
template <typename... Snapshot> void PushWith(UndoKind kind, Snapshot... snapshots) {
    if (!PushUndo(kind))
        return;
    if (!(snapshots() && ...))
        entries.pop_front();
}

} // namespace

void RecordUndo(UndoKind kind) {
    Document& document = TheDocument();
    if (!document.hasImage() || TheSettings().scriptRunning)
        return;
    switch (kind) {
    case UndoKind::BrightnessChange:
        if (!TopIs(kind) && PushUndo(kind))
            entries.front().brightness = document.brightness;
        break;
    case UndoKind::ContrastChange:
        if (!TopIs(kind) && PushUndo(kind))
            entries.front().contrast = document.contrast;
        break;
    case UndoKind::ImageChange:
        PushWith(kind, SnapshotImageState);
        break;
    case UndoKind::BinaryLayerChange:
        PushWith(kind, SnapshotBinaryLayer);
        break;
    case UndoKind::ObjectAdded:
        if (document.objectUnderConstruction)
            PushWith(kind,
                     [&document] { return SnapshotObject(*document.objectUnderConstruction); });
        break;
    case UndoKind::ObjectsReplaced:
        PushWith(kind, SnapshotAllObjects);
        break;
    case UndoKind::ObjectEdited:
        // The edited object is needed: RecordObjectEdited.
        break;
    case UndoKind::EverythingChange:
        PushWith(kind, SnapshotAllObjects, SnapshotImageState, SnapshotBinaryLayer);
        break;
    case UndoKind::ObjectsMoved:
        if (!TopIs(kind))
            PushWith(kind, SnapshotAllObjects);
        break;
    }
}

void RecordObjectEdited(const MeasureObject& object) {
    PushWith(UndoKind::ObjectEdited, [&object] { return SnapshotObject(object); });
}

void ClearUndo() {
    entries.clear();
}

bool CanUndo() {
    if (entries.empty())
        return false;
    const ViewState& view = TheDocument().view;
    if (!view.imageWindowExists) {
        ClearUndo();
        return false;
    }
    return !view.modalOperation;
}

const std::list<UndoEntry>& UndoEntries() {
    return entries;
}

int UndoDepth() {
    return static_cast<int>(entries.size());
}

std::size_t UndoStackBytes() {
    std::size_t bytes = 0;
    for (const UndoEntry& entry : entries)
        bytes += entry.image.byteCount() + entry.binaryPixels.capacity();
    return bytes;
}

void SetUndoImageEncoding(ImageSnapshotEncoding encoding) {
    imageEncoding = encoding;
}

ImageSnapshotEncoding UndoImageEncoding() {
    return imageEncoding;
}

namespace undo_testing {
void FailAllocations(int succeeding, int failing) {
    succeedingAllocations = std::max(succeeding, 0);
    failingAllocations = std::max(failing, 0);
}
} // namespace undo_testing

namespace {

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
    document.displayImage = QImage();
    document.compositeImage = QImage();
    document.width = entry.width;
    document.height = entry.height;
    document.frameCorners = entry.frameCorners;
    document.origin = entry.origin;
}

void RestoreBinaryLayer(const UndoEntry& entry) {
    BinaryLayer& layer = TheDocument().binaryLayer;
    if (entry.binaryPixels.empty()) {
        layer.pixels.clear();
        return;
    }
    std::optional<std::vector<uint8_t>> pixels =
        UncompressLayer(entry.binaryPixels, entry.binaryByteCount);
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
    ObjectList old = std::move(document.objects);
    document.objects = std::move(entry.objects);
    document.objectUnderConstruction.reset();
    QSet<QUuid> restored;
    for (auto object = document.objects.rbegin(); object != document.objects.rend(); ++object) {
        restored.insert(object->guid);
        NotifyDocumentObservers(&DocumentObserver::objectRowChanged, *object);
    }
    for (const MeasureObject& object : old)
        if (!restored.contains(object.guid))
            NotifyDocumentObservers(&DocumentObserver::objectRowRemoved, object.guid);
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
        RestoreImageState(std::move(entry));
        return UndoResult::ImageStateChanged;
    case UndoKind::BinaryLayerChange:
        RestoreBinaryLayer(entry);
        return UndoResult::ImageStateChanged;
    case UndoKind::ObjectAdded:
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
        RestoreImageState(std::move(entry));
        return UndoResult::ImageStateChanged;
    }
    return UndoResult::Nothing;
}

} // namespace

UndoResult Undo() {
    Document& document = TheDocument();
    if (entries.empty() || !document.view.imageWindowExists)
        return UndoResult::Nothing;
    UndoEntry entry = std::move(entries.front());
    entries.pop_front();
    const UndoResult result = Restore(entry);

    if (result == UndoResult::ObjectsChanged) {
        NotifyDocumentObservers(&DocumentObserver::viewInvalidated, QRectF());
    } else {
        // Intensity measures sample the display image, so it is rebuilt before
        // the objects are recomputed, with or without a view.
        RefreshDisplayImage();
        NotifyDocumentObservers(&DocumentObserver::documentChanged);
    }
    for (MeasureObject& object : document.objects)
        if (!object.deleted)
            ComputeMeasures(object);
    // Undo changes the document even when it has no objects to recompute.
    document.modified = true;
    NotifyDocumentObservers(&DocumentObserver::totalAreaChanged);
    NotifyDocumentObservers(&DocumentObserver::statisticsInvalidated, true);
    return result;
}
