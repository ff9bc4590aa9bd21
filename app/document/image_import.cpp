#include "document/image_import.h"

#include "document/image_memory_limit.h"
#include "formats/dicom/orvdicom.h"
#include "formats/file_types.h"
#include "imaging/display_image.h"
#include "model/document.h"
#include "model/image_messages.h"
#include "imaging/image_commands.h"
#include "model/document.h"
#include "model/image_messages.h"
#include "model/recent_files.h"
#include "model/settings.h"
#include "utilkit/utilkit.h"

#include "document/document_file.h"
#include "formats/metafile_player.h"
#include "model/undo_stack.h"

#include <QFile>
#include <QImageReader>

#include <cmath>
#include <cstring>

namespace {

// Message buffers of the original program hold 340 characters; a longer
// path is cut rather than the text refused.
constexpr int MessageCapacity = 340;
constexpr qint64 MaximumMetafileBytes = qint64(256) << 20;

QString Truncated(QString text) {
    if (text.size() > MessageCapacity - 1)
        text.truncate(MessageCapacity - 1);
    return text;
}

QString LastFileErrorText() {
    char16_t text[UK_MAX_PATH] = {};
    GetFIOErrorString(text, UK_MAX_PATH);
    return QString::fromUtf16(text);
}

void SetDefaultGeometry(Document& document) {
    const double width = document.width;
    const double height = document.height;
    document.origin = QPointF(0, height);
    document.frameCorners = {QPointF(0, 0), QPointF(width, 0), QPointF(0, height),
                             QPointF(width, height)};
}

// Windows metafiles: placeable (key 0x9AC6CDD7), plain (type 1 or 2 with a
// 9-word header) and enhanced (first record EMR_HEADER with " EMF" at 40).
bool LooksLikeMetafile(const QByteArray& head) {
    if (head.size() < 18)
        return false;
    const auto u8 = [&](int i) { return uint32_t(uint8_t(head[i])); };
    const uint32_t first = u8(0) | u8(1) << 8 | u8(2) << 16 | u8(3) << 24;
    if (first == 0x9AC6CDD7u)
        return true;
    if (first == 1 && head.size() >= 44 && head.mid(40, 4) == " EMF")
        return true;
    const uint32_t type = u8(0) | u8(1) << 8;
    const uint32_t headerWords = u8(2) | u8(3) << 8;
    return (type == 1 || type == 2) && headerWords == 9;
}

QImage ReadMetafile(const QString& path) {
    QImage image;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaximumMetafileBytes)
        return image;
    const QByteArray bytes = file.readAll();
    if (!PlayMetafile(bytes, image, nullptr))
        image = QImage();
    return image;
}

LimitedDecode ReadRasterOrMetafile(const QString& path) {
    // By content, as a file's extension may lie (a PNG named .jpg still
    // opens). Only the first page of a multi-page TIFF is read. The EXIF
    // orientation is not applied: the pixels stay as stored, so coordinates
    // measured here match every other tool that reads the raster as stored.
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    LimitedDecode decoded = ReadImageWithinMemoryLimit(reader);
    if (!decoded.image.isNull() || decoded.refusedSize.isValid())
        return decoded;
    // Metafiles keep their own size limits (metafile_player.h).
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && LooksLikeMetafile(file.read(64)))
        decoded.image = ReadMetafile(path);
    return decoded;
}

QString TemporaryBitmapPath() {
    char path[UK_MAX_PATH] = {};
    if (!GetTempFileA(path))
        return QString();
    const QString bitmap = QString::fromUtf8(path) + QStringLiteral(".bmp");
    std::remove(path);
    return bitmap;
}

} // namespace

ImportHooks DefaultImportHooks() {
    ImportHooks hooks;
    hooks.contrastAutoFix = [] { ContrastAutoFix(); };
    return hooks;
}

ImportHooks& TheImportHooks() {
    static ImportHooks hooks = DefaultImportHooks();
    return hooks;
}

std::optional<QImage> ImportWithGdiPlus(const QString& path) {
    LimitedDecode decoded = ReadRasterOrMetafile(path);
    if (decoded.refusedSize.isValid()) {
        ShowImageMessage(Truncated(QStringLiteral("File %1\n").arg(path) +
                                   ImageTooLargeText(decoded.refusedSize)));
        return std::nullopt;
    }
    QImage& image = decoded.image;
    if (image.isNull() || image.width() == 0 || image.height() == 0) {
        ShowImageMessage(
            Truncated(QStringLiteral("File %1\ndoes not contain image data.").arg(path)));
        return std::nullopt;
    }
    return image;
}

std::optional<DicomImport> ImportDicom(const QString& path, bool showErrors) {
    const auto fail = [&](const QString& libraryText) -> std::optional<DicomImport> {
        if (showErrors)
            ShowImageMessage(libraryText.isEmpty() ? QStringLiteral("Cannot read this file.    ")
                                                   : libraryText);
        return std::nullopt;
    };
    // The library takes 8-bit paths of at most 259 bytes.
    const QByteArray dicomPath = QFile::encodeName(path);
    const QString bitmapPath = TemporaryBitmapPath();
    const QByteArray bitmapName = QFile::encodeName(bitmapPath);
    if (dicomPath.size() > UK_MAX_PATH - 1 || bitmapPath.isEmpty())
        return fail(QString());

    int64_t reserved = 0;
    DicomImport dicom;
    char error[DicomErrorCapacity] = {};
    if (!ReadDicomFile(dicomPath.constData(), bitmapName.constData(), &reserved, &dicom.contrast,
                       &dicom.spacingX, &dicom.spacingY, error)) {
        QFile::remove(bitmapPath);
        error[DicomErrorCapacity - 1] = '\0';
        return fail(QString::fromLocal8Bit(error));
    }
    std::optional<QImage> image = ImportWithGdiPlus(bitmapPath);
    QFile::remove(bitmapPath);
    if (!image)
        return std::nullopt;
    dicom.image = std::move(*image);
    return dicom;
}

namespace {

// The new image with the default origin and frame corners.
void InstallImage(QImage image) {
    Document& document = TheDocument();
    document.image = std::move(image);
    document.width = document.image.width();
    document.height = document.image.height();
    SetDefaultGeometry(document);
}

void InstallDicom(DicomImport dicom) {
    InstallImage(std::move(dicom.image));
    NormaliseImage();
    if (!(dicom.contrast > 0.0) && TheImportHooks().contrastAutoFix)
        TheImportHooks().contrastAutoFix();

    Document& document = TheDocument();
    // Square pixels of a known size calibrate the image in millimetres.
    if (dicom.spacingX == dicom.spacingY && std::isfinite(dicom.spacingX) && dicom.spacingX > 0.0) {
        document.calibration.unitValue = 1.0;
        document.calibration.pixelsPerUnit = 1.0 / dicom.spacingX;
        document.calibration.unitName = QStringLiteral("millimeter");
        document.calibration.unitAbbreviation = QStringLiteral("mm");
    }
    SetDefaultGeometry(document);
}

std::optional<StoredDocument> ReadDocumentFile(const QString& path) {
    const std::u16string name = path.toStdU16String();
    bool isStorage = false;
    UKStorage* storage = OpenStorage(name.c_str(), &isStorage);
    if (!storage) {
        ShowImageMessage(QStringLiteral("Cannot open Storage file."));
        return std::nullopt;
    }
    std::optional<StoredDocument> stored = ReadStoredDocument(storage, false);
    CloseStorage(&storage);
    return stored;
}

} // namespace

bool OpenFileIntoDocument(const QString& path, bool replace) {
    // Readable at all? The library's error text says why not.
    {
        const std::u16string name = path.toStdU16String();
        FIOHandle* handle = FIOOpen(name.c_str(), FIO_READ_SHARED);
        if (!handle) {
            ShowImageMessage(Truncated(
                QStringLiteral("Cannot open file\n%1\nReason: %2").arg(path, LastFileErrorText())));
            return false;
        }
        FIOClose(&handle);
    }

    // The file is read and decoded before the document is reset: a file that
    // fails leaves the open document as it was, instead of an empty window.
    const FileType type = FileTypeFromPath(path);
    if (type == FileType::Document) {
        std::optional<StoredDocument> stored = ReadDocumentFile(path);
        if (!stored)
            return false;
        ResetDocument(replace);
        TheDocument().fileType = type;
        InstallStoredDocument(std::move(*stored), false);
        NormaliseImage();
        TheDocument().fileName = path;
        return true;
    }

    std::optional<DicomImport> dicom;
    std::optional<QImage> image;
    if (type == FileType::Dicom) {
        dicom = ImportDicom(path, true);
    } else if (type == FileType::NotRecognised) {
        dicom = ImportDicom(path, false);
        if (!dicom)
            image = ImportWithGdiPlus(path);
    } else {
        image = ImportWithGdiPlus(path);
    }
    if (!dicom && !image)
        return false;

    ResetDocument(replace);
    Document& document = TheDocument();
    document.fileType = type;
    if (dicom)
        InstallDicom(std::move(*dicom));
    else
        InstallImage(std::move(*image));

    document.fileName.clear();
    if (TheSettings().checkNewImagesForBarcodes && TheImportHooks().scanNewImage)
        TheImportHooks().scanNewImage();
    if (document.fileName.isEmpty())
        document.fileName = path;
    NormaliseImage();
    return true;
}

bool OpenFileAsDocument(const QString& path, bool replace) {
    if (!OpenFileIntoDocument(path, replace))
        return false;
    // Intensity measures sample the display image, which a window would
    // otherwise build only when it first paints: after the recompute.
    RefreshDisplayImage();
    RecomputeAfterLoad();
    TheDocument().modified = false;
    return true;
}

bool OpenImageCommand(const std::optional<QString>& path, bool replace,
                      const OpenImageCallbacks& callbacks) {
    // The question may save the document; its undo history stays until a
    // new document has actually been read.
    if (!AskToSaveChanges(callbacks.discard))
        return false;
    QString chosen;
    if (path) {
        chosen = *path;
    } else {
        const std::optional<QString> picked =
            callbacks.chooseImageFile ? callbacks.chooseImageFile() : std::nullopt;
        if (!picked)
            return false;
        chosen = *picked;
    }

    if (callbacks.setWaitCursor)
        callbacks.setWaitCursor(true);
    if (OpenFileAsDocument(chosen, replace)) {
        ClearUndo();
        AddRecentFile(chosen, TheSettings().recentImageFiles);
        if (callbacks.showImagePanel)
            callbacks.showImagePanel();
        if (callbacks.showDocument)
            callbacks.showDocument(TheDocument().fileName);
        if (callbacks.addToRecentDocuments)
            callbacks.addToRecentDocuments(chosen);
    }
    if (callbacks.setWaitCursor)
        callbacks.setWaitCursor(false);
    return true;
}
