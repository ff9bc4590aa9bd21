// Measurement objects on the clipboard: the private block that carries them
// between images (and between running copies of the program), building it
// from the selection and pasting it back as new objects.
//
// The block is a run of 16-byte units, little-endian integers and IEEE 754
// doubles:
//   0   8 bytes  zero
//   8   4 bytes  n, the number of objects
//   12  20 bytes zero
//   32 + 32 k    object k: toolType, color, pointCount, pointsToFinish (4
//                bytes each), auxX, auxY (8 bytes each)
//   32 + 32 n    the points of object 0, then object 1, ...: x then y
// Its size is 16 x (total points + 2 n + 2). Labels, texts, identifiers and
// measures do not travel: the pasted objects are measured again.
#pragma once

#include "model/measure_object.h"

#include <QByteArray>
#include <QPointF>
#include <QRect>

#include <cstdint>
#include <optional>
#include <vector>

// The clipboard carries the block under this MIME type.
inline constexpr char ObjectsMimeType[] = "application/x-orvalis-objects";

// Byte layout of the block.
namespace objectblock {
inline constexpr int HeaderSize = 32;
inline constexpr int CountOffset = 8;
inline constexpr int EntrySize = 32;
inline constexpr int PointSize = 16;
} // namespace objectblock

// One object as the block carries it.
struct ClipboardObject {
    ToolType toolType = 0;
    ColorRef color = 0;
    int32_t pointsToFinish = 0;
    double auxX = AuxNotSet;
    double auxY = 0;
    std::vector<QPointF> points;
};

// The block of every selected object of the list (deleted ones left out),
// from the head of the list on; empty when none is selected.
QByteArray BuildObjectBlock(const ObjectList& objects);

// The objects of a block, in block order. Nullopt for a block that is
// damaged: shorter than its header, entries and points say, a negative count,
// a type that is not a measuring tool, a coordinate that is not finite. A
// block may be longer than it needs (the rest is ignored).
std::optional<std::vector<ClipboardObject>> ParseObjectBlock(const QByteArray& block);

// Adds the block's objects to the document: one undo entry (ObjectsReplaced,
// when there is an image and no script runs), then per entry a new object
// with a new identifier, a unit line turned into a length (pasting never
// changes the calibration), the tool's name as label, measured and inserted
// at the head of the list. Sets `modified`, repaints the view and refreshes
// the statistics. Returns the number of objects pasted; a damaged or empty
// block pastes nothing and changes nothing.
int PasteObjectBlock(const QByteArray& block);

// The picture of the selected objects for other programs, in image pixels
// at zoom 100: the union of their screen boxes, a negative left (top) edge
// moved to 0 with the right (bottom) edge moved out by as much. The objects
// are drawn shifted by (-left, -top) into a picture of size (right - left,
// bottom - top). Null when no object is selected.
QRect ClipboardPictureRect(const ObjectList& objects);
