// The main window's command router: the handler of every command id, and
// the one path (runCommand) every menu item, key and button takes to them.
#include "shell/ui/main_window.h"

#include "binary/binary_display.h"
#include "binary/morphology.h"
#include "binary/noise_reduction.h"
#include "document/clipboard_import.h"
#include "document/document_operations.h"
#include "document/import_binary_layer.h"
#include "document/ui/annotation_window.h"
#include "document/undo_command.h"
#include "imaging/image_commands.h"
#include "imaging/rotate_flip.h"
#include "imaging/ui/crop_dialog.h"
#include "lists/ui/measurements_list_panel.h"
#include "lists/ui/statistics_panel.h"
#include "measure/calibration_operations.h"
#include "measure/fit_line.h"
#include "measure/object_operations.h"
#include "measure/tool_interaction.h"
#include "measure/ui/image_view.h"
#include "model/document.h"
#include "model/settings.h"
#include "model/tool_type.h"
#include "model/undo_stack.h"
#include "shell/ui/info_dialogs.h"
#include "shell/ui/options_dialog.h"
#include "shell/ui/tool_strip_widget.h"
#include "widgets/file_dialogs.h"
#include "widgets/program_prompts.h"

#include <QApplication>

// Fills handlers_, which maps each command id to its action. A later assignment replaces an
// earlier one, so the sub-registrations at the end may override or wrap what is set here.
void MainWindow::registerHandlers() {
    auto& h = handlers_;
    h[command::About] = [this] { AboutDialog(this).exec(); };
    h[command::Exit] = [this] { close(); };
    h[command::OpenImage] = [this] { openImage(std::nullopt, false); };
    h[command::ReplaceImage] = [this] { openImage(std::nullopt, true); };
    h[command::NewImageFromClipboard] = [this] {
        NewImageFromClipboard(openCallbacks());
        refreshAfterDocumentChange();
    };
    h[command::Close] = [this] {
        // Nothing is reset unless ConfirmDiscard agrees.
        if (!ConfirmDiscard(openCallbacks().discard))
            return;
        ResetDocument(false);
        // The reset deletes the objects, which marks the document changed;
        // but the user has just let it go, and no image is left to save.
        TheDocument().modified = false;
        panels_->setPanelTitle(PanelKind::Image, QStringLiteral("Image"));
        refreshAfterDocumentChange();
    };
    h[command::SaveImage] = [this] { save(false); };
    h[command::SaveAs] = [this] { save(true); };
    h[command::Undo] = [this] {
        Undo();
        refreshAfterDocumentChange();
    };
    // The edit commands act on the active panel.
    h[command::Delete] = [this] {
        // The list panel deletes its own selected rows; from any other panel, the selected
        // measurement objects are deleted.
        if (panels_->activePanel() == PanelKind::List) {
            listPanel_->deleteSelectedRows();
            return;
        }
        DeleteSelected();
        imageView_->documentChanged();
    };
    // This handler covers only the list and statistics panels; registerClipboardHandlers, run
    // below, wraps it so that objects are copied when the image panel is active.
    h[command::Copy] = [this] {
        if (panels_->activePanel() == PanelKind::List)
            listPanel_->copySelection();
        else if (panels_->activePanel() == PanelKind::Statistics)
            statisticsPanel_->copySelection();
    };
    h[command::Rename] = [this] { listPanel_->renameFocusedRow(); };
    h[command::ListColumns] = [this] { listPanel_->runColumnsDialog(); };
    h[command::ListAutoFitColumnWidth] = [this] { listPanel_->autoFitColumns(); };
    h[command::StatisticsAutoFitColumnWidth] = [this] { statisticsPanel_->autoFitColumns(); };
    h[command::Duplicate] = [this] {
        DuplicateSelected();
        imageView_->documentChanged();
    };
    h[command::SelectAll] = [this] {
        switch (panels_->activePanel()) {
        case PanelKind::List:
            listPanel_->selectAllRows();
            return;
        case PanelKind::Statistics:
            statisticsPanel_->selectAllRows();
            return;
        // The image panel falls through to selecting all objects.
        case PanelKind::Image:
            break;
        }
        SelectAll();
        imageView_->documentChanged();
    };
    h[command::ZoomIn] = [this] { imageView_->zoomIn(); };
    h[command::ZoomOut] = [this] { imageView_->zoomOut(); };
    h[command::ZoomToFit] = [this] { imageView_->zoomToFit(); };
    // The loop treats the ids from Zoom800 to Zoom10 as one run; each handler captures its own
    // percent, looked up once here.
    for (CommandId id = command::Zoom800; id <= command::Zoom10; ++id) {
        const int percent = ZoomPercentOfCommand(id);
        h[id] = [this, percent] { imageView_->setZoomPercent(percent); };
    }
    h[command::Options] = [this] { runOptionsDialog(); };
    h[command::ContrastAutoFix] = [this] { imageCommand(ContrastAutoFix); };
    h[command::Invert] = [this] { imageCommand([] { return InvertChannels(7); }); };
    h[command::BackgroundCorrection] = [this] { imageCommand(BackgroundCorrection); };
    h[command::Despeckle] = [this] { imageCommand(Despeckle); };
    h[command::ConvertToGrayscale] = [this] { imageCommand(ConvertToGrayscale); };
    h[command::Grid] = [this] { imageView_->toggleGrid(); };
    h[command::FitLine] = [this] {
        const FitLineResult result = FitLine();
        if (!result.message.isEmpty())
            TheProgramPrompts().warning(result.message);
        imageView_->documentChanged();
    };
    h[command::ShowAllInfoBoxes] = [this] { imageView_->showAllInfoBoxes(true); };
    h[command::HideAllInfoBoxes] = [this] { imageView_->showAllInfoBoxes(false); };
    h[command::ToggleListPanel] = [this] { togglePanel(&Settings::listPanelVisible); };
    h[command::ToggleStatisticsPanel] = [this] { togglePanel(&Settings::statisticsPanelVisible); };
    h[command::ResetWindowLayout] = [this] { resetWindowLayout(); };
    h[command::ResetCalibration] = [this] {
        ResetCalibrationCommand();
        imageView_->documentChanged();
    };
    h[command::ImageProperties] = [this] { ImagePropertiesDialog(this).exec(); };
    h[command::ImageAnnotations] = [this] { OpenAnnotationWindow(this); };
    // Quarter turns and flips, from the menu and from the toolbar.
    const std::pair<CommandId, TransformKind> transforms[] = {
        {command::RotateClockwise, TransformKind::RotateRight},
        {command::RotateCounterclockwise, TransformKind::RotateLeft},
        {command::FlipHorizontal, TransformKind::FlipHorizontal},
        {command::FlipVertical, TransformKind::FlipVertical},
        {command::RotateRightButton, TransformKind::RotateRight},
        {command::RotateLeftButton, TransformKind::RotateLeft},
        {command::FlipHorizontalButton, TransformKind::FlipHorizontal},
        {command::FlipVerticalButton, TransformKind::FlipVertical},
    };
    // kind is captured by value, so each of the eight handlers keeps its own transform; the menu
    // ids and toolbar ids share the same four transforms.
    for (const auto& [id, kind] : transforms)
        h[id] = [this, kind] { imageCommand([kind] { return RotateFlip(kind); }); };
    // The binary layer's display and morphology.
    h[command::OverlayBinaryImage] = [this] {
        imageCommand([] { return ToggleOverlay(DisplayMenu::Binary); });
    };
    h[command::ViewOverlayBinaryImage] = [this] {
        imageCommand([] { return ToggleOverlay(DisplayMenu::View); });
    };
    // The Binary menu entry and the View menu entry toggle hiding in the same way.
    h[command::HideBinaryLayer] = [this] { imageCommand(ToggleHide); };
    h[command::ViewHideBinaryLayer] = [this] { imageCommand(ToggleHide); };
    const std::pair<CommandId, MorphologyKind> morphology[] = {
        {command::Erode, MorphologyKind::Erode},
        {command::Dilate, MorphologyKind::Dilate},
        {command::BinaryOpen, MorphologyKind::Open},
        {command::BinaryClose, MorphologyKind::Close},
    };
    for (const auto& [id, kind] : morphology)
        h[id] = [this, kind] { imageCommand([kind] { return Morphology(kind); }); };
    h[command::NoiseReduction] = [this] { imageCommand(NoiseReduction); };
    h[command::ImportBinaryLayer] = [this] {
        const std::optional<QString> path = ChooseDocumentToOpen(this);
        // Capturing path by reference holds because imageCommand runs the lambda before this
        // handler returns.
        if (path)
            imageCommand([&path] { return ImportBinaryLayer(*path); });
    };
    // The measurements-list file.
    h[command::ListNew] = [this] {
        // The list panel is shown only when NewList reports success.
        if (NewList(listQuestion()))
            showPanel(&Settings::listPanelVisible);
    };
    h[command::ListOpen] = [this] { chooseAndOpenList(); };
    h[command::ListSave] = [this] { saveList(false); };
    h[command::ListSaveAs] = [this] { saveList(true); };
    for (int index = 0; index < RecentFileCount; ++index) {
        h[command::FirstRecentList + index] = [this, index] {
            // The path is read when the command runs, not when it is registered, so the handler
            // follows later changes to the recent list; an empty slot does nothing.
            const QString path = TheSettings().recentListFiles[index];
            if (!path.isEmpty())
                openMeasurementsList(path);
        };
    }
    h[command::Repeat] = [] {}; // resolved to the remembered command first
    for (int index = 0; index < RecentFileCount; ++index) {
        h[command::FirstRecentImage + index] = [this, index] {
            const QString path = TheSettings().recentImageFiles[index];
            if (!path.isEmpty())
                openImage(path, false);
        };
    }
    // The toolbar's tools, display buttons and lock mode.
    for (int id = tool::FirstMeasuring; id <= tool::LastMeasuring; ++id)
        h[id] = [this, id] { chooseTool(id); };
    // These view and strip tools, like the measuring tools above, are chosen as the current tool.
    for (const int id : {view_tool::ZoomIn, view_tool::ZoomOut, view_tool::Pan, tool::Selection,
                         tool::StraightenLine, view_tool::MagicContour})
        h[id] = [this, id] { chooseTool(id); };
    h[command::ZoomToFitButton] = [this] { imageView_->zoomToFit(); };
    h[command::LockModeButton] = [this] {
        // Lock mode lives on the document; the strip is refreshed so its lock button shows the new
        // state.
        TheDocument().lockMode = !TheDocument().lockMode;
        refreshToolStrip();
    };
    // These run last so they can see and replace the handlers above; the clipboard registration
    // reads the Copy handler set earlier.
    registerToolHandlers();
    registerImageDialogHandlers();
    registerFilterDialogHandlers();
    registerBinaryDialogHandlers();
    registerExportHandlers();
    registerClipboardHandlers();
    registerPrintHandlers();
}

// Every command passes through here in order. Repeat is resolved, the annotation window may take
// the command, and its enabled state is checked. An open Crop dialog may absorb it. Only then does
// the handler run and become the remembered command.
bool MainWindow::runCommand(CommandId requested) {
    const CommandId id = repeat_.resolve(requested);
    if (id == command::Repeat)
        return false; // nothing remembered yet
    // The edit commands belong to the annotation window while it has the focus.
    if (RouteCommandToAnnotationWindow(id))
        return true;
    // States are recomputed first so that commandEnabled judges the document as it is now.
    refreshCommandStates();
    if (!commandEnabled(id))
        return false;
    // An open Crop dialog closes before a command for the image window runs;
    // a second Crop command only closes it.
    if (CloseCropDialogBefore(id, panels_->activePanel() == PanelKind::Image)) {
        refreshCommandStates();
        return true;
    }
    handlers_.value(id)();
    // The command is recorded after its handler so Repeat names a command that has run; states are
    // refreshed again because the handler may have changed the document.
    repeat_.ran(id);
    refreshCommandStates();
    return true;
}

// Runs an image operation synchronously under a wait cursor. The command returns whether the image
// changed, and only then are observers told their display images are invalid and the view
// refreshed.
void MainWindow::imageCommand(const std::function<bool()>& command) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool changed = command();
    QApplication::restoreOverrideCursor();
    if (changed) {
        NotifyDocumentObservers(&DocumentObserver::displayImagesInvalidated);
        imageView_->documentChanged();
    }
}

void MainWindow::runOptionsDialog() {
    // Taken before the dialog so that a changed info-box choice can be detected after it closes.
    const InfoBoxContent infoBefore = TheSettings().infoBoxIncludes;
    OptionsDialog dialog(this);
    // Nothing below runs for a cancelled dialog.
    if (dialog.exec() != QDialog::Accepted)
        return;
    Document& document = TheDocument();
    // The default calibration is applied only to an image with no objects yet, so existing objects
    // are never recalibrated.
    if (TheSettings().defaultCalibrationOn && document.hasImage() && document.objects.empty())
        ResetCalibration();
    // A different info-box content means every object's text must be recomputed; recomputation is
    // asked for only when an image is open.
    if (TheSettings().infoBoxIncludes != infoBefore && document.hasImage())
        RecomputeAll(false);
    imageView_->documentChanged();
}
