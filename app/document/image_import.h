// Bringing image files and document files into the single document: the
// Open and Replace Image commands without their dialogs, the raster import
// through Qt's image readers (metafiles through our player) and the DICOM
// import through orvdicom.
#pragma once

#include "document/document_operations.h"

#include <QImage>
#include <QString>

#include <array>
#include <functional>
#include <optional>

// What the GUI supplies to the open command. Every member may be null.
struct OpenImageCallbacks {
    DiscardCallbacks discard;
    // The open dialog for images; nullopt when it is cancelled. The dialog
    // itself remembers the folder and the filter index.
    std::function<std::optional<QString>()> chooseImageFile;
    std::function<void(bool busy)> setWaitCursor;
    std::function<void()> showImagePanel;
    // ShowDocument with the window title.
    std::function<void(const QString& title)> showDocument;
    // The desktop's recent documents.
    std::function<void(const QString& path)> addToRecentDocuments;
};

// Steps other subsystems take after an image has been imported. Null: skipped.
struct ImportHooks {
    // Scans the new image for barcodes (only called when the option Check
    // new images for barcodes automatically is on); may set fileName.
    std::function<void()> scanNewImage;
    // The automatic contrast fix, for DICOM images whose grey levels the
    // file does not window.
    std::function<void()> contrastAutoFix;
};
ImportHooks& TheImportHooks();
// The program's own steps: no barcode scanner yet, ContrastAutoFix for the
// contrast. TheImportHooks() starts with these.
ImportHooks DefaultImportHooks();

// Open (no path, replace off), Replace Image (no path, replace on), a recent
// file or the command line (path, off), copied files from the clipboard
// (path, on). False only when the user stopped it (unsaved changes kept,
// dialog cancelled). A file that fails to open leaves the document and its
// undo history as they were, and the command still counts as done; one that
// opens starts a new undo history.
bool OpenImageCommand(const std::optional<QString>& path, bool replace,
                      const OpenImageCallbacks& callbacks);

// Opens `path` as the Open command does, without its windows: the file into
// the document, the display image built, then every object measured again
// (stored measures may be missing or stale: another program or an older
// version wrote the file) and the document unmodified. orvalis-cli opens its
// files here. False after a failure, with the message shown and the document
// as it was.
bool OpenFileAsDocument(const QString& path, bool replace);

// Loads `path` into the document: document files, raster images, metafiles
// and DICOM files by their file type. With `replace` the objects and the
// calibration of the current document stay. Everything that can fail (the
// file, its streams, the decoding) happens before the document is reset, so
// a failure leaves the document untouched; false then, with the message
// shown.
bool OpenFileIntoDocument(const QString& path, bool replace);

// Decodes a raster image or metafile by its content, within the memory limit
// of image_memory_limit.h. Nothing, with "does not contain image data" shown,
// when there is no image, or with the size and the limit shown when the
// header claims more than the limit. The document is not touched.
std::optional<QImage> ImportWithGdiPlus(const QString& path);

// A DICOM file as orvdicom converts it: the picture, the library's contrast
// hint (not above 0: the grey levels are not windowed) and the pixel spacing
// in millimetres.
struct DicomImport {
    QImage image;
    double contrast = 0.0;
    double spacingX = 0.0;
    double spacingY = 0.0;
};

// Converts a DICOM file through orvdicom and decodes the result. Nothing
// after a failure (with the library's message when showErrors). The document
// is not touched.
std::optional<DicomImport> ImportDicom(const QString& path, bool showErrors);
