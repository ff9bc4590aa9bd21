// The image window's Copy, Cut and Paste of measurement objects through the
// system clipboard. The objects travel as the private block of
// measure/object_clipboard.h under ObjectsMimeType; other programs get a
// picture of them as SVG (image/svg+xml) and PNG.
#pragma once

#include "model/measure_object.h"

#include <QByteArray>
#include <QImage>

class QMimeData;

// The clipboard contents for the selected objects of the list: the block, the
// SVG and the PNG picture. Null when no object is selected.
QMimeData* ObjectsMimeData(const ObjectList& objects);

// The picture of the selected objects (ClipboardPictureRect): the objects
// drawn at zoom 100 as printing draws them, shifted by (-left, -top), on a
// transparent background. Empty when no object is selected.
QByteArray ObjectsPictureSvg(const ObjectList& objects);
QImage ObjectsPictureImage(const ObjectList& objects);

// Puts the document's selected objects on the clipboard, with the wait
// cursor. False when none is selected (the clipboard is left alone).
bool CopyObjects();

// Pastes the objects of the private block on the clipboard into the
// document (PasteObjectBlock). Returns how many were pasted: 0 without the
// block or for a damaged one.
int PasteObjects();

// Whether Paste can run: the block is on the clipboard and no modal view
// operation runs.
bool CanPasteObjects();
