#include "document/document_file.h"

#include "model/document.h"

DocumentFileHooks& TheDocumentFileHooks() {
    static DocumentFileHooks hooks;
    return hooks;
}

namespace {

QString FioErrorText() {
    char16_t reason[UK_MAX_PATH] = {};
    GetFIOErrorString(reason, UK_MAX_PATH);
    return QString::fromUtf16(reason);
}

void ReportCannotCreate(const QString& path) {
    if (TheDocumentFileHooks().showMessage)
        TheDocumentFileHooks().showMessage(
            QStringLiteral("Cannot create file\n%1\nReason: %2").arg(path, FioErrorText()));
}

} // namespace

bool SaveDocumentFile(const QString& path) {
    if (!TheDocument().hasImage()) {
        if (TheDocumentFileHooks().showMessage)
            TheDocumentFileHooks().showMessage(QString::fromLatin1(NoImageToSaveText));
        return false;
    }
    // The image is compressed before the file is opened, so that a save
    // without the memory for it does not even touch the file.
    const std::optional<EncodedPng> image = EncodePng(TheDocument().image);
    if (!image) {
        if (TheDocumentFileHooks().showMessage)
            TheDocumentFileHooks().showMessage(QString::fromLatin1(ImageStreamMemoryText));
        return false;
    }
    const std::u16string path16 = path.toStdU16String();
    // An existing compound file keeps its other streams (a recovery file's
    // measurements list); anything else at the path is replaced.
    bool isStorage = false;
    bool created = false;
    UKStorage* storage = OpenStorage(path16.c_str(), &isStorage);
    if (!storage) {
        storage = CreateStorage(path16.c_str());
        created = true;
    }
    if (!storage) {
        ReportCannotCreate(path);
        return false;
    }
    // A stream that cannot be written fails the save, and so does a failed
    // commit; either way the changes are dropped and the file on disk stays
    // as it was (a new one is removed again).
    bool saved =
        WriteClassStorage(storage, &DocumentClassId) && WriteDocumentStreams(storage, *image, false);
    if (saved) {
        WriteThumbnailProperties(storage); // a missing thumbnail does not fail the save
        saved = CommitStorage(storage);
        if (!saved)
            ReportCannotCreate(path);
    }
    if (!saved) {
        DiscardStorage(&storage);
        return false;
    }
    CloseStorage(&storage);

    Document& document = TheDocument();
    document.modified = false;
    document.annotationChanged = false;
    if (TheDocumentFileHooks().fileChanged)
        TheDocumentFileHooks().fileChanged(path, created);
    return true;
}
