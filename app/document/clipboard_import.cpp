/*
 * Turns what the clipboard holds into a new document. UsableClipboardContent prefers a decoded
 * picture and otherwise takes the first copied local file with an accepted extension.
 * NewImageFromClipboard then asks about unsaved changes and either hands the path to
 * OpenImageCommand or installs the picture through SetImageFromBitmap. Callback members that are
 * null are skipped.
 */
#include "document/clipboard_import.h"

#include "document/document_operations.h"
#include "model/document.h"
#include "model/settings.h"
#include "model/undo_stack.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace {

bool HasOpenableExtension(const QString& path) {
    static const QStringList extensions = {"orz", "jpg", "gif", "bmp",  "tif",  "png",
                                           "wmf", "emf", "dic", "dcm", "dicom"};
    // Only the last suffix counts and case is ignored, so "scan.PNG" matches and "scan.png.bak"
    // does not.
    return extensions.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive);
}

} // namespace

ClipboardImageSource UsableClipboardContent(const QMimeData* data) {
    ClipboardImageSource source;
    if (!data)
        return source;
    if (data->hasImage()) {
        // A picture that converts to a null QImage falls through to the file check.
        source.image = qvariant_cast<QImage>(data->imageData());
        if (!source.image.isNull())
            return source;
    }
    if (data->hasUrls() && !data->urls().isEmpty()) {
        const QUrl first = data->urls().first();
        // Remote URLs give an empty path and are rejected.
        const QString path = first.isLocalFile() ? first.toLocalFile() : QString();
        if (!path.isEmpty() && QFileInfo(path).isFile() && HasOpenableExtension(path))
            source.path = path;
    }
    return source;
}

bool NewImageFromClipboard(const OpenImageCallbacks& callbacks, const QMimeData* data) {
    // The system clipboard is read only when an application instance exists.
    if (!data && QGuiApplication::instance())
        data = QGuiApplication::clipboard()->mimeData();
    const ClipboardImageSource source = UsableClipboardContent(data);
    if (!source.usable())
        return false;
    // The undo history stays until the new image is in the document.
    if (!AskToSaveChanges(callbacks.discard))
        return false;

    if (source.image.isNull()) {
        // The question has been answered; the open command must not ask again.
        OpenImageCallbacks opening = callbacks;
        opening.discard = DiscardCallbacks{};
        return OpenImageCommand(source.path, true, opening);
    }

    if (callbacks.setWaitCursor)
        callbacks.setWaitCursor(true);
    // When the copy fails, the open document and undo history stay, yet the result is still true.
    if (SetImageFromBitmap(source.image)) {
        ClearUndo();
        if (TheSettings().checkNewImagesForBarcodes && TheImportHooks().scanNewImage)
            TheImportHooks().scanNewImage();
        Document& document = TheDocument();
        if (callbacks.showImagePanel)
            callbacks.showImagePanel();
        if (callbacks.showDocument)
            callbacks.showDocument(document.fileName.isEmpty() ? QStringLiteral("From clipboard")
                                                               : document.fileName);
    }
    // Runs on both branches, so the wait cursor is always turned off again.
    if (callbacks.setWaitCursor)
        callbacks.setWaitCursor(false);
    return true;
}
