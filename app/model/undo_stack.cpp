/*
 * Keeps the undo stack as a file-local list, newest entry at the front, together with the image
 * encoding, a recording switch and test counters that simulate allocation failures. Recording is
 * push then fill: PushUndo makes room and adds an empty entry, the Snapshot helpers copy document
 * state into it through FillNewest, and PushWith removes the entry again when a fill fails. Under
 * memory pressure both steps give up the oldest entries first.
 */
#include "model/undo_stack.h"

#include "model/document.h"
#include "model/layer_compression.h"
#include "model/settings.h"

#include <algorithm>
#include <new>

namespace {

// Front is newest, back oldest: pop_back drops the oldest entry and pop_front drops the one just
// pushed.
std::list<UndoEntry> entries; // front: newest
ImageSnapshotEncoding imageEncoding = DefaultUndoImageEncoding;
bool recording = true;
int succeedingAllocations = 0;
int failingAllocations = 0;

// First lets succeedingAllocations calls pass, then fails the next failingAllocations calls; with
// both counters at zero it never fails. After FailAllocations(1, 2) the first call passes and the
// next two fail.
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
    // A fill that returns false is treated like a bad_alloc: the oldest entry goes and fill runs
    // again on the same newest entry, so a fill must overwrite every field it sets.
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
    // Drops at most one entry, and only when the stack already holds 33 entries or more than 12
    // image entries.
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
        // A failed emplace_front leaves the list as it was; the oldest entry is dropped and the
        // push retried until the list is empty.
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
        // An empty snapshot of an existing image counts as a failure, so FillNewest frees an older
        // entry and retries.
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
        // Cleared first because a retry after a failed compression reuses this entry.
        entry.binaryPixels.clear();
        entry.binaryCompressedLength = 0;
        // Without a layer the entry still records thresholds and byte count, with no pixels and a
        // compressed length of 0.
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
    // The && fold runs the snapshots in order and stops at the first failure; the half-filled
    // newest entry is then removed, while entries dropped to make room stay gone.
    if (!(snapshots() && ...))
        entries.pop_front();
}

} // namespace

void SetUndoRecording(bool on) {
    recording = on;
}

void RecordUndo(UndoKind kind) {
    Document& document = TheDocument();
    if (!recording || !document.hasImage() || TheSettings().scriptRunning)
        return;
    switch (kind) {
    case UndoKind::BrightnessChange:
        // Only the first change of a series pushes, holding the brightness from before it; later
        // calls find the same kind on top and record nothing until another kind is pushed.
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
        // Same coalescing as brightness: a drag made of many moves keeps only the object copies
        // taken before its first move.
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

std::optional<UndoEntry> TakeNewestUndoEntry() {
    if (entries.empty())
        return std::nullopt;
    UndoEntry entry = std::move(entries.front());
    entries.pop_front();
    return entry;
}
