// New Image from Clipboard (command 1320): a copied picture becomes a new
// document; a copied image or document file is opened in replace mode.
#pragma once

#include "document/image_import.h"

#include <QImage>
#include <QString>

class QMimeData;

// What the clipboard offers that the command can use: a picture, or else the
// first copied file when it exists and has an image or document extension.
struct ClipboardImageSource {
    QImage image;
    QString path;

    bool usable() const { return !image.isNull() || !path.isEmpty(); }
};

ClipboardImageSource UsableClipboardContent(const QMimeData* data);

// Runs the command on the given clipboard content (the system clipboard when
// null). False when nothing usable was there or the user kept the document.
bool NewImageFromClipboard(const OpenImageCallbacks& callbacks,
                           const QMimeData* data = nullptr);
