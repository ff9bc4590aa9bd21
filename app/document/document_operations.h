// Operations on the document as a whole: reset, installing a new image, the
// unsaved-changes question and the recomputation after a load.
#pragma once

#include <QImage>

#include <functional>

// Empties the document for a new image: no image, no layer, no file name,
// default zoom, tool, brightness and contrast, no annotations. With
// keepObjectsAndCalibration (Replace Image) the objects and the calibration
// stay; otherwise the calibration is reset and every object deleted, which
// leaves `modified` set when there were objects (loaders clear it).
// The undo stack is not touched: ConfirmDiscard clears it.
void ResetDocument(bool keepObjectsAndCalibration);

// Replaces the image by a Format_BGR888 copy of it, drawn onto black into
// width x height pixels (the document's size, or the image's own when the
// document has none): transparent pixels become black, other sizes are
// scaled. Loaders call it after reading an image.
void NormaliseImage();

// Installs an image that came from the clipboard, a scanner or a camera: a
// full reset, then a Format_BGR888 copy of the bitmap with the default origin
// and frame corners. A null bitmap, or one that cannot be copied (no memory),
// changes nothing and returns false. The caller keeps its bitmap; the
// document never shares pixels with it.
bool SetImageFromBitmap(const QImage& bitmap);

// The answer to "Save changes to image?".
enum class DiscardAnswer { Yes, No, Cancel };

// The windows of the question and of saving, supplied by the GUI.
struct DiscardCallbacks {
    // Asks the question. Null: no question, as if the answer were No.
    std::function<DiscardAnswer()> askSaveChanges;
    // Saves the document (to its file when it is a document file, otherwise
    // through Save As) and adds it to the recent files. False when the save
    // failed or was cancelled. Null: saving is impossible, so Yes keeps the
    // document.
    std::function<bool()> save;
};

// Asks about unsaved changes (`modified` or changed annotations) of a
// document with an image before it is discarded. Returns false when the user cancels or the save
// fails: the caller must then keep the document. Returns true otherwise,
// after clearing the undo stack.
bool ConfirmDiscard(const DiscardCallbacks& callbacks);

// The question of ConfirmDiscard without clearing the undo stack, for the
// commands that replace the document only once a new one has been read:
// they clear it themselves when it has.
bool AskToSaveChanges(const DiscardCallbacks& callbacks);

// After a document or object list was loaded: recomputes every object, then
// refreshes the total area and the statistics.
void RecomputeAfterLoad();
