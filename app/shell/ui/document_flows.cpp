// The main window's side of opening and saving: images and documents, the
// measurements-list file, the command line's files and the questions about
// unsaved changes.
#include "shell/ui/main_window.h"

#include "document/document_operations.h"
#include "document/image_export.h"
#include "document/image_import.h"
#include "document/ui/annotation_window.h"
#include "lists/list_entries.h"
#include "lists/list_file.h"
#include "measure/ui/image_view.h"
#include "model/document.h"
#include "model/recent_files.h"
#include "model/settings.h"
#include "shell/command_line.h"
#include "shell/recovery_file.h"
#include "widgets/file_dialogs.h"
#include "widgets/program_prompts.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace {
// Without a configured list folder, the user's documents folder is used.
QString ListFolder() {
    const QString folder = TheSettings().listFolder;
    return folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                            : folder;
}

// The first local file of a drag; empty when it carries none (web
// addresses, text). One document is open at a time, so only one file opens.
QString DraggedFile(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return QString();
    // URLs are scanned in order; a drag holding a web address and then a file yields the file.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            return url.toLocalFile();
    return QString();
}
} // namespace

// Collects the hooks that OpenImageCommand calls back into: the unsaved-changes question, saving,
// choosing a file, the wait cursor and showing the result. A new set is built on each call,
// capturing this.
OpenImageCallbacks MainWindow::openCallbacks() {
    OpenImageCallbacks callbacks;
    callbacks.discard.askSaveChanges = [] { return TheProgramPrompts().askSaveChanges(); };
    callbacks.discard.save = [this] {
        // Saving before a discard uses plain Save; on success the document's file name goes into
        // the recent images.
        const bool saved = SaveCommand(saveCallbacks());
        if (saved)
            AddRecentFile(TheDocument().fileName, TheSettings().recentImageFiles);
        return saved;
    };
    callbacks.chooseImageFile = [this] {
        return ChooseImageToOpen(this, QStringLiteral("Open Image"));
    };
    // Qt stacks override cursors, so each call with true has to be matched by one with false.
    callbacks.setWaitCursor = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    callbacks.showImagePanel = [this] { showPanel(&Settings::imagePanelVisible); };
    callbacks.showDocument = [this](const QString& title) { showDocument(title); };
    return callbacks;
}

SaveAsCallbacks MainWindow::saveCallbacks() {
    SaveAsCallbacks callbacks;
    callbacks.chooseSavePath = [this] {
        const QFileInfo info(TheDocument().fileName);
        // Proposes the current name without its suffixes; "/data/cells.tif" proposes "cells".
        return ChooseImageSavePath(this, info.completeBaseName());
    };
    // A full set of open callbacks is built only to reuse its cursor hook.
    callbacks.setWaitCursor = openCallbacks().setWaitCursor;
    callbacks.setWindowTitle = [this](const QString& title) {
        panels_->setPanelTitle(PanelKind::Image, title);
    };
    callbacks.repaintPanelCaption = [this] { panels_->update(); };
    callbacks.takeAnnotationText = FetchAnnotationText;
    return callbacks;
}

void MainWindow::openImage(const std::optional<QString>& path, bool replace) {
    OpenImageCommand(path, replace, openCallbacks());
    // Runs whether the open succeeded, was cancelled or failed, so the view and the command states
    // follow the document afterwards.
    refreshAfterDocumentChange();
}

void MainWindow::save(bool saveAs) {
    const bool saved = saveAs ? SaveAsCommand(saveCallbacks()) : SaveCommand(saveCallbacks());
    // The recent images change only when the save succeeded and left the document with a name.
    if (saved && !TheDocument().fileName.isEmpty())
        AddRecentFile(TheDocument().fileName, TheSettings().recentImageFiles);
}

void MainWindow::showDocument(const QString& title) {
    // An empty title shows as "Image".
    panels_->setPanelTitle(PanelKind::Image, title.isEmpty() ? QStringLiteral("Image") : title);
    showPanel(&Settings::imagePanelVisible);
    panels_->activatePanel(PanelKind::Image);
    imageView_->documentChanged();
    // A stored zoom of zero or less makes the view fit the image instead.
    if (TheDocument().zoomPercent <= 0)
        imageView_->zoomToFit();
    // A document carrying annotation text opens the annotation window by itself.
    if (!TheDocument().annotationText.isEmpty())
        OpenAnnotationWindow(this);
    // The panels and the toolbar follow the new document.
    NotifyDocumentObservers(&DocumentObserver::documentChanged);
}

void MainWindow::refreshAfterDocumentChange() {
    imageView_->documentChanged();
    refreshCommandStates();
}

void MainWindow::openCommandLine(const QStringList& arguments) {
    CommandLineActions actions;
    // A restored recovery file has its measurements recomputed before it is shown; the command
    // states refresh even when the restore fails.
    actions.restoreRecoveryDocument = [this](const QString& path) {
        if (RestoreRecoveryFile(path)) {
            RecomputeAfterLoad();
            showDocument(TheDocument().fileName);
        }
        refreshCommandStates();
    };
    actions.openMeasurementsList = [this](const QString& path) { openMeasurementsList(path); };
    actions.openImageOrDocument = [this](const QString& path) { openImage(path, false); };
    DispatchCommandLine(arguments, actions);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Enter and move apply the same test, so only a drag holding a local file is accepted
    // throughout.
    if (DraggedFile(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (DraggedFile(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QString path = DraggedFile(event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Opened once the drop is over: the unsaved-changes question or a
    // message box would otherwise hold up the file manager's drag.
    QTimer::singleShot(0, this, [this, path] { openDroppedFile(path); });
}

void MainWindow::openDroppedFile(const QString& path) {
    // The command line's rule: ".orl" is a measurements list, anything else
    // an image or a document.
    if (CommandLineExtension(path).compare(QLatin1String(".orl"), Qt::CaseInsensitive) == 0)
        openMeasurementsList(path);
    else
        openImage(path, false);
}

void MainWindow::chooseAndOpenList() {
    // The dialog starts in the list folder.
    const QString path = QFileDialog::getOpenFileName(
        this, QString::fromLatin1(list_file_text::OpenDialogTitle), ListFolder(),
        QString::fromLatin1(list_file_text::DialogFilter));
    if (!path.isEmpty())
        openMeasurementsList(path);
}

void MainWindow::openMeasurementsList(const QString& path) {
    OpenListCommand(path);
    showPanel(&Settings::listPanelVisible);
    refreshCommandStates();
}

SaveQuestionHooks MainWindow::listQuestion() {
    SaveQuestionHooks hooks;
    hooks.ask = [](bool unnamed, bool& doNotAsk) {
        return TheProgramPrompts().askSaveList(unnamed, doNotAsk);
    };
    // An unnamed list goes straight to the Save As dialog.
    hooks.save = [this] { return saveList(TheMeasurementsList().fileName.isEmpty()); };
    return hooks;
}

// Plain save is tried first. Traced for saveAs false: when SaveListCommand fails on a named list
// the result is false with no dialog; on an unnamed list the dialog follows. A cancelled dialog
// returns false.
bool MainWindow::saveList(bool saveAs) {
    if (!saveAs && SaveListCommand())
        return true;
    if (!saveAs && !TheMeasurementsList().fileName.isEmpty())
        return false; // the named save failed and said why
    // An unnamed list proposes the list folder; a named one proposes its name with the list
    // extension.
    const QString proposed = TheMeasurementsList().fileName.isEmpty()
                                 ? ListFolder()
                                 : ListFileNameWithExtension(TheMeasurementsList().fileName);
    const QString path =
        QFileDialog::getSaveFileName(this, QString::fromLatin1(list_file_text::SaveDialogTitle),
                                     proposed, QString::fromLatin1(list_file_text::DialogFilter));
    return !path.isEmpty() && SaveListAs(path);
}
