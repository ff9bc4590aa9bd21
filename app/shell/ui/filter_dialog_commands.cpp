// The dialogs of the Filters submenu (the ten neighbourhood filters, Sharpen,
// Emboss, Canny) and the Format menu's Resize and Crop.
#include "shell/ui/main_window.h"

#include "imaging/filter_commands.h"
#include "imaging/ui/canny_dialog.h"
#include "imaging/ui/crop_dialog.h"
#include "imaging/ui/filter_dialog.h"
#include "imaging/ui/resize_dialog.h"
#include "measure/ui/image_view.h"
#include "model/tool_type.h"

void MainWindow::registerFilterDialogHandlers() {
    auto& h = handlers_;
    // The image view repaints by itself when the display image is rebuilt;
    // a resize also changes its scroll range.
    for (const CommandInfo& info : CommandTable()) {
        if (const FilterKindInfo* filter = FindFilterKind(info.id)) {
            const FilterKind kind = filter->kind;
            h[info.id] = [this, kind] { RunFilterDialog(kind, this); };
        }
    }
    h[command::CannyEdgeDetector] = [this] { RunCannyDialog(this); };
    h[command::Resize] = [this] {
        if (RunResizeDialog(this))
            imageView_->documentChanged();
    };
    // The menu item and the toolbar button both open the dialog; while it
    // is open the main window's routing closes it instead.
    const auto crop = [this] { OpenCropDialog(*imageView_, this); };
    h[command::Crop] = crop;
    h[tool::CropRectangle] = crop;
}
