// Save and Save As without their dialogs: the document file, or the image
// flattened with its objects into JPEG, GIF, BMP, TIFF or PNG.
#pragma once

#include "model/document.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

// What the GUI supplies to the save commands. Every member may be null.
struct SaveAsCallbacks {
    // Takes the text of an open annotation window into the document.
    std::function<void()> takeAnnotationText;
    // The save dialog for images, proposing the document's name without its
    // extension; nullopt when it is cancelled. The dialog remembers the folder
    // and the filter index.
    std::function<std::optional<QString>()> chooseSavePath;
    // Dialog 833 ("Not all information can be saved in the selected file
    // format.") showing the enlarge-text percent: the entered percent on
    // Proceed, nullopt on Cancel. Null: proceed with the remembered percent.
    std::function<std::optional<int>(int enlargeTextPercent)> askFlatten;
    std::function<void(bool busy)> setWaitCursor;
    std::function<void(const QString& title)> setWindowTitle;
    std::function<void()> repaintPanelCaption;
};

// Saves to the document's own file when it is a document file, otherwise
// runs Save As. The main window adds fileName to the recent files afterwards.
// Both commands show NoImageToSaveText and save nothing without an image.
bool SaveCommand(const SaveAsCallbacks& callbacks);

// Asks for a file, warns before flattening objects or annotations into an
// image format, and saves. "Unknown file format." for types that cannot be
// written, "Save image failed." when encoding or writing fails. An image
// export leaves `modified` as it was: the objects are not in that file.
bool SaveAsCommand(const SaveAsCallbacks& callbacks);

// The displayed image (the image itself when no display copy exists) with
// every object drawn onto it as exports draw them, text enlarged by the
// percent (values below 1 count as 100).
QImage FlattenedImage(int enlargeTextPercent);

// Encodes the image in the format of `type` (JPEG quality 100, GIF, BMP,
// TIFF, PNG) into a temporary file beside `path` that then replaces it, so
// a failed save leaves any previous file as it was. False for other types
// and on any failure.
bool WriteImageFile(const QImage& image, const QString& path, FileType type);
