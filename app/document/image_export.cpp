/*
 * Saves the single document either as its own document file or as an image with its objects drawn
 * in, and the type is chosen from the target path's extension. SaveCommand works out the type from
 * the current file name and hands any non-document type to SaveAsCommand. SaveAsCommand gets a
 * path and a flatten decision through the GUI callbacks, then either writes the document file or
 * flattens and encodes the image. For the image path, FlattenedImage builds the picture and
 * WriteImageFile encodes it. The document's fileName and fileType change only after a write
 * succeeds.
 */
#include "document/image_export.h"

#include "formats/file_types.h"
#include "formats/gif_encoder.h"
#include "model/image_messages.h"
#include "model/settings.h"

#include "document/document_file.h"
#include "measure/object_drawing.h"

#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

namespace {

// Objects that are only marked deleted do not count, so a document whose objects were all deleted
// and that has no annotation text is written as an image without the flatten question.
bool HasContentBeyondImage(const Document& document) {
    if (!document.annotationText.isEmpty())
        return true;
    return std::any_of(document.objects.begin(), document.objects.end(),
                       [](const MeasureObject& object) { return !object.deleted; });
}

// Objects in the export drawing at zoom 100 and scroll (0, 0), oldest
// first so that newer objects lie on top as in the view.
const char* QtFormatName(FileType type) {
    // GIF gets no Qt name here because WriteImageFile encodes it with EncodeGif, and every other
    // unlisted type makes WriteImageFile return false.
    switch (type) {
    case FileType::Jpeg:
        return "jpeg";
    case FileType::Bmp:
        return "bmp";
    case FileType::Tiff:
        return "tiff";
    case FileType::Png:
        return "png";
    default:
        return nullptr;
    }
}

} // namespace

// A percent below 1 becomes 100, so 0 or -5 is passed on as 100 while 150 is passed on unchanged.
QImage FlattenedImage(int enlargeTextPercent) {
    const Document& document = TheDocument();
    const QImage& source = document.displayImage.isNull() ? document.image : document.displayImage;
    // A null source image converts to a null image, which is returned without drawing and which
    // WriteImageFile then refuses.
    QImage flattened = source.convertToFormat(QImage::Format_RGB32);
    if (flattened.isNull())
        return flattened;
    // The same order as the view: newest first, so older objects end up on top.
    RenderObjectsOnto(flattened, RenderVariant::Export,
                      enlargeTextPercent < 1 ? 100 : enlargeTextPercent);
    return flattened;
}

bool WriteImageFile(const QImage& image, const QString& path, FileType type) {
    if (image.isNull())
        return false;
    // QSaveFile writes to a temporary file, and only commit() replaces the target, so every early
    // return below discards the partial output.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (type == FileType::Gif) {
        const std::optional<QByteArray> bytes = EncodeGif(image);
        // A short write counts as a failure, just as a failed GIF encoding does.
        if (!bytes || file.write(*bytes) != bytes->size())
            return false;
    } else {
        const char* format = QtFormatName(type);
        if (!format)
            return false;
        QImageWriter writer(&file, format);
        if (type == FileType::Jpeg)
            writer.setQuality(100);
        // 24-bit pixels: no alpha channel reaches the file.
        if (!writer.write(image.convertToFormat(QImage::Format_RGB888)))
            return false;
    }
    return file.commit();
}

namespace {
// Returns true when the command must stop, after the message has been shown, so callers return
// false on true.
bool RefuseWithoutImage() {
    if (TheDocument().hasImage())
        return false;
    ShowImageMessage(QString::fromLatin1(NoImageToSaveText));
    return true;
}
} // namespace

bool SaveCommand(const SaveAsCallbacks& callbacks) {
    if (RefuseWithoutImage())
        return false;
    Document& document = TheDocument();
    // The type comes from the name on every call, so an image opened from a .jpg file goes through
    // Save As.
    document.fileType = FileTypeFromPath(document.fileName);
    if (document.fileType == FileType::Document)
        return SaveDocumentFile(document.fileName);
    return SaveAsCommand(callbacks);
}

bool SaveAsCommand(const SaveAsCallbacks& callbacks) {
    if (RefuseWithoutImage())
        return false;
    Document& document = TheDocument();
    Settings& settings = TheSettings();
    if (callbacks.takeAnnotationText)
        callbacks.takeAnnotationText();

    QString path;
    FileType type = FileType::NotRecognised;
    // Cancel on the flatten question opens the save dialog again, for example after choosing a
    // .png with one live object, while Cancel on the save dialog ends the command.
    for (;;) {
        const std::optional<QString> chosen =
            callbacks.chooseSavePath ? callbacks.chooseSavePath() : std::nullopt;
        if (!chosen)
            return false;
        path = *chosen;
        type = FileTypeFromPath(path);
        if (type == FileType::Document || !HasContentBeyondImage(document))
            break;
        // Without askFlatten the remembered settings percent is used.
        if (!callbacks.askFlatten)
            break;
        const std::optional<int> percent = callbacks.askFlatten(settings.enlargeTextPercent);
        if (percent) {
            settings.enlargeTextPercent = *percent;
            break;
        }
    }

    // The destructor restores the cursor on each return below, whether the save succeeds or fails.
    struct WaitCursor {
        const SaveAsCallbacks& callbacks;
        explicit WaitCursor(const SaveAsCallbacks& c) : callbacks(c) {
            if (callbacks.setWaitCursor)
                callbacks.setWaitCursor(true);
        }
        ~WaitCursor() {
            if (callbacks.setWaitCursor)
                callbacks.setWaitCursor(false);
        }
    } waitCursor(callbacks);

    if (type == FileType::Document) {
        if (!SaveDocumentFile(path))
            return false;
        document.fileType = FileType::Document;
        document.fileName = path;
        if (callbacks.setWindowTitle)
            callbacks.setWindowTitle(path);
        if (callbacks.repaintPanelCaption)
            callbacks.repaintPanelCaption();
        return true;
    }
    if (!CanSaveAs(type)) {
        ShowImageMessage(QStringLiteral("Unknown file format."));
        return false;
    }

    // A stored percent of 0 or below is corrected in the settings themselves, so the fix persists.
    if (settings.enlargeTextPercent < 1)
        settings.enlargeTextPercent = 100;
    const QImage flattened = FlattenedImage(settings.enlargeTextPercent);
    if (!WriteImageFile(flattened, path, type)) {
        ShowImageMessage(QStringLiteral("Save image failed."));
        return false;
    }
    // These are set only after the file was committed, so a failed save keeps the old name and
    // type.
    document.fileType = type;
    document.fileName = path;
    if (callbacks.setWindowTitle)
        callbacks.setWindowTitle(path);
    return true;
}
