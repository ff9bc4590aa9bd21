// The undo stack: snapshots of parts of the document, newest first.
//
// Every entry restores one kind of change. A push first drops the single
// oldest entry when the stack holds 33 entries or more than 12 image copies,
// so the stack never exceeds 33 entries and image copies stay near 13
// (image snapshots of a large image are what fills memory). Brightness,
// contrast and object moves coalesce: a series of them records one entry, so
// dragging a slider or an object is undone in one step.
#pragma once

#include "model/calibration.h"
#include "model/image_snapshot.h"
#include "model/measure_object.h"

#include <QPointF>

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <vector>

enum class UndoKind : int32_t {
    BrightnessChange = 2,  // brightness (coalesced)
    ContrastChange = 3,    // contrast (coalesced)
    ImageChange = 4,       // image, size, frame corners, origin, brightness, contrast
    BinaryLayerChange = 5, // binary layer and thresholds
    ObjectAdded = 6,       // a copy of the new object; undo removes it
    ObjectsReplaced = 7,   // copies of all objects
    ObjectEdited = 8,      // a copy of one object before the edit
    EverythingChange = 9,  // objects, image state and binary layer
    ObjectsMoved = 10,     // copies of all objects (coalesced)
};

inline constexpr int MaxUndoEntries = 33;
inline constexpr int MaxUndoImageEntries = 12; // a push drops the oldest beyond this

struct UndoEntry {
    UndoKind kind = UndoKind::ObjectsReplaced;
    // Image state (kinds 4 and 9).
    ImageSnapshot image;
    std::array<QPointF, 4> frameCorners{};
    QPointF origin;
    int32_t width = 0;
    int32_t height = 0;
    float brightness = 0.0f; // kind 2, 4 and 9
    float contrast = 1.0f;   // kind 3, 4 and 9
    // Kind 9: a resize or straighten rescales the unit line and with it the
    // calibration, which must come back with the image.
    Calibration calibration;
    // Binary layer (kinds 5 and 9): one zlib stream, empty when there was no layer.
    std::vector<uint8_t> binaryPixels;
    int32_t binaryCompressedLength = 0;
    int32_t binaryByteCount = 0;
    std::array<int32_t, 2> binaryThresholds{}; // lower, upper
    // Deep copies of one object (kinds 6, 8) or of all objects in list order
    // (kinds 7, 9, 10).
    ObjectList objects;

    bool hasImage() const { return !image.isEmpty(); }
};

// Pushes an empty entry of this kind, first dropping the oldest entry when
// the limits are reached. When memory runs out, older entries are dropped
// until the entry fits; false when none could be made even then.
bool PushUndo(UndoKind kind);

// Snapshot helpers: fill the newest entry. Each returns false when memory ran
// out even after dropping every older entry; the entry is then incomplete and
// the caller should pop it (RecordUndo does).
bool SnapshotAllObjects();
bool SnapshotObject(const MeasureObject& object);
bool SnapshotImageState();
bool SnapshotBinaryLayer();

// Records the entry for a change that is about to happen, for kinds 2 to 7, 9
// and 10. Does nothing without an image or while a script runs. Kinds 2, 3
// and 10 push only when the newest entry is of another kind. Kind 6 copies
// the object under construction. Kind 8 needs the object: RecordObjectEdited.
void RecordUndo(UndoKind kind);

// Programs without an Undo command (orvalis-cli) switch RecordUndo off: an
// entry nobody can undo would only cost a copy of the image.
void SetUndoRecording(bool on);

// Records kind 8 before an existing object is changed. Object-editing code
// calls it whenever an object is selected, script or not.
void RecordObjectEdited(const MeasureObject& object);

// Pops and frees every entry.
void ClearUndo();

// Takes the newest entry off the stack; nullopt when it is empty. Undo
// (document/undo_command.h) restores what it holds.
std::optional<UndoEntry> TakeNewestUndoEntry();

// Read access for the windows, tests and benchmarks.
const std::list<UndoEntry>& UndoEntries(); // newest first
int UndoDepth();
std::size_t UndoStackBytes(); // pixel and layer bytes held by the entries

// How image snapshots are kept: compressed on a worker thread and spilled
// past a memory budget (model/image_snapshot.h) unless set.
inline constexpr ImageSnapshotEncoding DefaultUndoImageEncoding = ImageSnapshotEncoding::Zstd;
void SetUndoImageEncoding(ImageSnapshotEncoding encoding);
ImageSnapshotEncoding UndoImageEncoding();

namespace undo_testing {
// Lets the next `succeeding` allocations of the undo stack through and makes
// the `failing` ones after them fail, to exercise the out-of-memory path.
// (0, 0) switches it off.
void FailAllocations(int succeeding, int failing);
} // namespace undo_testing
