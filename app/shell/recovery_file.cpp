/*
 * Parks the open document and the measurements list in a compound file, and reads them back later.
 * Writing first reserves a uniquely named file with QTemporaryFile and then reopens that path as
 * utilkit storage. It writes the class id, the document streams when there is an image, and the
 * list stream, then commits. Any failure removes the file and returns an empty path. Restoring
 * reads the document aside before resetting the open one, and adds the list whether or not a
 * document came back.
 */
#include "shell/recovery_file.h"

#include "document/document_file.h"
#include "document/document_operations.h"
#include "lists/list_file.h"
#include "model/document.h"
#include "utilkit/utilkit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

QString WriteRecoveryFile() {
    // utilkit's temporary names carry no extension; the restarted program
    // recognises the file by ".tmp".
    QTemporaryFile reserved(QDir::tempPath() + QStringLiteral("/OrvalisXXXXXX.tmp"));
    // Without this the QTemporaryFile destructor would delete the file on return, and the returned
    // path would name nothing.
    reserved.setAutoRemove(false);
    if (!reserved.open())
        return {};
    const QString path = reserved.fileName();
    reserved.close();

    UKStorage* storage = CreateStorage(reinterpret_cast<const char16_t*>(path.utf16()));
    if (!storage) {
        QFile::remove(path);
        return {};
    }
    WriteClassStorage(storage, &DocumentClassId);
    if (TheDocument().hasImage())
        WriteDocumentStreams(storage, true);
    WriteListStream(storage, true);
    const bool committed = CommitStorage(storage);
    if (committed)
        CloseStorage(&storage);
    else
        DiscardStorage(&storage);
    if (!committed) {
        QFile::remove(path);
        return {};
    }
    return path;
}

bool RestoreRecoveryFile(const QString& path) {
    bool isStorage = false;
    UKStorage* storage = OpenStorage(reinterpret_cast<const char16_t*>(path.utf16()), &isStorage);
    if (!storage)
        return false;
    // Read aside first: a damaged file leaves what is open as it was.
    bool restored = false;
    if (std::optional<StoredDocument> stored = ReadStoredDocument(storage, true)) {
        ResetDocument(false);
        InstallStoredDocument(std::move(*stored), true);
        if (TheDocument().hasImage()) {
            NormaliseImage();
            restored = true;
        }
    }
    RestoreListFromRecovery(storage);
    CloseStorage(&storage);
    return restored;
}
