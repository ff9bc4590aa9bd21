/*
 * Carries out the start-up steps that need no window, through Qt paths and utilkit calls. Sample
 * images are looked up beside the installed program, then up to four folders above it, and are
 * copied into the documents folder. When the user confirms an options reset, reading the options
 * file is skipped and the defaults stay in place.
 */
#include "shell/startup.h"

#include "model/settings.h"
#include "shell/options_file.h"
#include "utilkit/utilkit.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const char16_t* Utf16(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}
} // namespace

QString PrepareDocumentsFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    QDir().mkpath(folder);
    return folder;
}

QString FindSampleImagesFolder(const QString& programFolder) {
    if (programFolder.isEmpty())
        return {};
    const QStringList relatives = {
        QStringLiteral("../share/orvalis/sample-images"),
        QStringLiteral("sample-images"),
    };
    for (const QString& relative : relatives) {
        const QFileInfo candidate(QDir(programFolder).filePath(relative));
        if (candidate.isDir())
            return candidate.canonicalFilePath();
    }
    // A build tree: the program lives a few folders below the source tree.
    QDir folder(programFolder);
    // cdUp fails at the filesystem root, which ends the climb early; for a program in
    // /src/build/bin, level 0 tries /src/build/app/resources/sample-images and level 1 tries
    // /src/app/resources/sample-images.
    for (int level = 0; level < 4 && folder.cdUp(); ++level) {
        const QFileInfo candidate(folder.filePath(QStringLiteral("app/resources/sample-images")));
        if (candidate.isDir())
            return candidate.canonicalFilePath();
    }
    return {};
}

bool CopySampleImages(const QString& sampleFolder, const QString& documentsFolder) {
    if (sampleFolder.isEmpty() || documentsFolder.isEmpty())
        return false;
    const QString target = QDir(documentsFolder).filePath(QStringLiteral("Orvalis/Sample Images/"));
    return CopyDirectory(Utf16(sampleFolder), Utf16(target), u"*.*", true) == 0;
}

bool CreateTemporaryFolder() {
    return CreateTempSubDir(TemporarySubfolder);
}

void EmptyTemporaryFolder() {
    EmptyTempSubFolder(TemporarySubfolder);
}

bool ReadOptionsAtStart(bool shiftHeld, const std::function<bool()>& confirmReset) {
    // confirmReset is asked only when Shift is held, and an empty function counts as a refusal.
    const bool reset = shiftHeld && confirmReset && confirmReset();
    if (reset)
        TheSettings().firstRun = true;
    else
        LoadOptions();
    return TheSettings().firstRun;
}
