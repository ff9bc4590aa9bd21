// The point and colour dialogs of the Image menu and the Binarization dialog:
// each opens over the main window, modal, and the view shows what it did.
#include "shell/ui/main_window.h"

#include "binary/binarization_session.h"
#include "binary/ui/binarization_dialog.h"
#include "imaging/previewing_commands.h"
#include "imaging/ui/color_balance_dialog.h"
#include "imaging/ui/convert_to_color_dialog.h"
#include "imaging/ui/negative_dialog.h"
#include "imaging/ui/stretch_histogram_dialog.h"
#include "measure/ui/image_view.h"
#include "model/document.h"
#include "shell/ui/status_bar_widget.h"

void MainWindow::registerImageDialogHandlers() {
    auto& h = handlers_;
    // The previews have shown themselves; OK may also have reset the view's
    // brightness and contrast or recomputed the objects.
    const auto showResult = [this] {
        NotifyDocumentObservers(&DocumentObserver::displayImagesInvalidated);
        imageView_->documentChanged();
    };

    h[command::StretchHistogram] = [this, showResult] {
        StretchHistogramCommand command;
        if (!command.open())
            return;
        StretchHistogramDialog dialog(command, this);
        dialog.exec();
        showResult();
    };
    h[command::Negative] = [this, showResult] {
        if (!TheDocument().hasImage())
            return;
        NegativeDialog dialog(this);
        if (dialog.exec() == QDialog::Accepted)
            showResult();
    };
    const std::pair<CommandId, ColorBalanceCommand::Kind> balances[] = {
        {command::AdjustColors, ColorBalanceCommand::Kind::AdjustColors},
        {command::SelectiveColorBrightness, ColorBalanceCommand::Kind::SelectiveColorBrightness},
    };
    for (const auto& [id, kind] : balances) {
        h[id] = [this, showResult, kind] {
            ColorBalanceCommand command;
            if (!command.open(kind))
                return;
            ColorBalanceDialog dialog(command, kind, this);
            dialog.exec();
            showResult();
        };
    }
    h[command::ConvertToColor] = [this, showResult] {
        ConvertToColorCommand command;
        if (!command.open())
            return;
        ConvertToColorDialog dialog(command, this);
        dialog.exec();
        showResult();
    };
    h[command::Binarization] = [this, showResult] {
        BinarizationSession session;
        if (!session.begin())
            return;
        // The previews' total area stands in the status bar's total-area
        // part; after Cancel the part shows the selection's again.
        BinarizationDialog dialog(
            session, [this](const QString& text) { statusBar_->setPartText(2, text); }, this);
        if (dialog.exec() != QDialog::Accepted)
            totalAreaChanged();
        showResult();
    };
}
