// Copy, Cut and Paste of measurement objects while the image panel is active.
// The list and statistics panels copy their rows themselves (the Copy
// handler of command_routing.cpp, which this one falls back to).
#include "shell/ui/main_window.h"

#include "measure/object_operations.h"
#include "measure/ui/image_view.h"
#include "measure/ui/object_clipboard_mime.h"
#include "shell/ui/panel_container_widget.h"

#include <QClipboard>
#include <QGuiApplication>

void MainWindow::registerClipboardHandlers() {
    auto& h = handlers_;
    const std::function<void()> copyRows = h.value(command::Copy);
    h[command::Copy] = [this, copyRows] {
        if (panels_->activePanel() == PanelKind::Image)
            CopyObjects();
        else if (copyRows)
            copyRows();
    };
    h[command::Cut] = [this] {
        if (panels_->activePanel() != PanelKind::Image || !CopyObjects())
            return;
        DeleteSelected();
        imageView_->documentChanged();
    };
    h[command::Paste] = [this] {
        if (PasteObjects() > 0)
            imageView_->documentChanged();
    };
    // Paste follows the clipboard, whichever program filled it.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            [this] { refreshCommandStates(); });
}
