// Which commands can run now, and the menu items' enabled states and check
// marks that follow from it.
#include "shell/ui/main_window.h"

#include "document/clipboard_import.h"
#include "document/ui/annotation_window.h"
#include "document/undo_command.h"
#include "imaging/ui/crop_dialog.h"
#include "lists/list_entries.h"
#include "lists/ui/measurements_list_panel.h"
#include "measure/object_operations.h"
#include "measure/ui/object_clipboard_mime.h"
#include "model/document.h"
#include "model/settings.h"
#include "model/undo_stack.h"
#include "shell/ui/tool_strip_widget.h"

#include <QClipboard>
#include <QGuiApplication>

// Rules are tried in a fixed order: the annotation pass-through, the handler check, the toolbar
// range, the Crop-dialog block, the per-command cases, the zoom range and finally the command's
// menu. The first rule that matches decides, so a command with its own case in the switch never
// reaches the menu fallback.
bool MainWindow::commandEnabled(CommandId id) const {
    const Document& document = TheDocument();
    // With a focused annotation window, its edit commands count as enabled before the handler
    // check, so they stay available even where the main window registered no handler for them.
    if (document.annotationHasFocus && TheAnnotationWindow() && IsAnnotationEditCommand(id))
        return true; // the annotation window takes them
    // A command with no registered handler is disabled whatever its menu says, so its menu item
    // can never fire.
    if (!handlers_.contains(id))
        return false;
    const bool image = document.hasImage();
    const bool imagePanelActive = panels_->activePanel() == PanelKind::Image;
    const CommandInfo* info = FindCommand(id);
    // A command missing from the command table gets MenuId::None and ends at the final true unless
    // an earlier rule catches it.
    const MenuId menu = info ? info->menu : MenuId::None;

    // This test runs before the Crop-dialog block, so ids in the toolbar range are never disabled
    // by that block; they need only an image and no modal operation.
    if (id >= command::FirstToolbarButton && id <= command::LastToolbarButton)
        return image && !document.view.modalOperation;
    // While the Crop dialog is open the image window offers no edit commands
    // and no Undo: the crop rectangle is the only object that can be handled.
    if (OpenedCropDialog() && imagePanelActive &&
        (id == command::Cut || id == command::Copy || id == command::Paste ||
         id == command::Delete || id == command::SelectAll || id == command::Undo))
        return false;
    switch (id) {
    case command::Repeat:
        // Needs a recorded command (an id above zero) as well as an image.
        return repeat_.last() > 0 && image;
    case command::Undo:
        return imagePanelActive && CanUndo();
    case command::Delete:
        // In the list panel Delete acts on selected rows; in any other panel it needs the image
        // panel active and selected objects.
        if (panels_->activePanel() == PanelKind::List)
            return listPanel_->selectedRowCount() > 0;
        return imagePanelActive && image && CountSelected() > 0;
    case command::Duplicate:
    case command::FitLine:
        return imagePanelActive && image && CountSelected() > 0;
    case command::SelectAll:
        switch (panels_->activePanel()) {
        case PanelKind::List:
            return listPanel_->hasEntries();
        case PanelKind::Statistics:
            return true;
        case PanelKind::Image:
            break;
        }
        // Any entry in document.objects counts here, including ones flagged deleted.
        return image && !document.objects.empty();
    case command::Copy:
        switch (panels_->activePanel()) {
        case PanelKind::List:
            return listPanel_->selectedRowCount() > 0;
        case PanelKind::Statistics:
            return true;
        case PanelKind::Image:
            break;
        }
        // Reached for the image panel: Copy needs selected objects but, unlike Duplicate, not a
        // loaded-image check.
        return CountSelected() > 0;
    case command::Cut:
        // Cut has no list or statistics form; only selected objects in the active image panel.
        return imagePanelActive && CountSelected() > 0;
    case command::Paste:
        return CanPasteObjects();
    case command::Rename:
        return panels_->activePanel() == PanelKind::List && listPanel_->selectedRowCount() > 0;
    // Disabled while any non-deleted Unit-tool object exists; an image whose only Unit object is
    // flagged deleted leaves it enabled.
    case command::ResetCalibration: {
        if (!image)
            return false;
        for (const MeasureObject& object : document.objects) {
            if (!object.deleted && object.toolType == tool::Unit)
                return false;
        }
        return true;
    }
    case command::Print:
        // The list and statistics pages print even when empty.
        return !imagePanelActive || image;
    case command::PrintImage:
        return image;
    case command::ListSave:
        // An unnamed list cannot be saved in place; it has to go through Save As.
        return TheSettings().listPanelVisible && !TheMeasurementsList().fileName.isEmpty();
    case command::ListSaveAs:
    case command::ListExport:
        return TheSettings().listPanelVisible;
    case command::ExportObjectCoordinates:
        return imagePanelActive && image && CountSelected() > 0;
    case command::OverlayBinaryImage:
    case command::ViewOverlayBinaryImage:
    case command::HideBinaryLayer:
    case command::ViewHideBinaryLayer:
    case command::NoiseReduction:
    case command::Erode:
    case command::Dilate:
    case command::BinaryOpen:
    case command::BinaryClose:
        // These need a binary layer as well as an image.
        return image && document.binaryLayer.exists();
    case command::NewImageFromClipboard:
        // The system clipboard is inspected anew on every refresh.
        return UsableClipboardContent(QGuiApplication::clipboard()->mimeData()).usable();
    case command::Close:
    case command::SaveImage:
    case command::SaveAs:
    case command::ImageProperties:
    case command::ImageAnnotations:
    case command::Grid:
    case command::ShowAllInfoBoxes:
    case command::HideAllInfoBoxes:
    case command::ZoomIn:
    case command::ZoomOut:
    case command::ZoomToFit:
        return image;
    default:
        break;
    }
    // Every preset zoom id from Zoom800 to Zoom10 needs only an image.
    if (id >= command::Zoom800 && id <= command::Zoom10)
        return image;
    // Any other Image, Binary or Format item needs only an image; everything else is enabled.
    if (menu == MenuId::Image || menu == MenuId::Binary || menu == MenuId::Format)
        return image;
    return true;
}

// allActions_ is a multi-map, so one command may own several actions (equal_range below). The loop
// sets each action's enabled state, the check marks then follow the settings, and the tool strip
// is refreshed last.
void MainWindow::refreshCommandStates() {
    for (auto it = allActions_.cbegin(); it != allActions_.cend(); ++it)
        it.value()->setEnabled(commandEnabled(it.key()));
    const Settings& settings = TheSettings();
    const auto check = [this](CommandId id, bool on) {
        const auto range = allActions_.equal_range(id);
        for (auto it = range.first; it != range.second; ++it)
            (*it)->setChecked(on);
    };
    // Each binary-layer setting drives two commands, so both of its check marks stay in step.
    check(command::OverlayBinaryImage, settings.overlayBinaryImage);
    check(command::ViewOverlayBinaryImage, settings.overlayBinaryImage);
    check(command::HideBinaryLayer, settings.hideBinaryLayer);
    check(command::ViewHideBinaryLayer, settings.hideBinaryLayer);
    check(command::ToggleListPanel, settings.listPanelVisible);
    check(command::ToggleStatisticsPanel, settings.statisticsPanelVisible);
    check(command::Grid, settings.gridShown);
    refreshToolStrip();
}
