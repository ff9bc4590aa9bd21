// The Binary menu's Analyze Objects command with its dialog.
#include "shell/ui/main_window.h"

#include "binary/analyze_objects.h"
#include "binary/ui/analyze_objects_dialog.h"
#include "measure/ui/image_view.h"
#include "model/document.h"
#include "model/document_events.h"

// Analyze Objects hands AnalyzeObjectsCommand a callback that shows the dialog seeded with the
// current settings and the calibration's unit abbreviation; cancelling returns nullopt.
void MainWindow::registerBinaryDialogHandlers() {
    handlers_[command::AnalyzeObjects] = [this] {
        const bool ran = AnalyzeObjectsCommand(
            [this](const AnalysisSettings& current) -> std::optional<AnalysisSettings> {
                AnalyzeObjectsDialog dialog(current, TheDocument().calibration.unitAbbreviation,
                                            this);
                if (dialog.exec() != QDialog::Accepted)
                    return std::nullopt;
                return dialog.settings();
            });
        // The display images and the view are refreshed only when the command reports that it ran.
        if (ran) {
            NotifyDocumentObservers(&DocumentObserver::displayImagesInvalidated);
            imageView_->documentChanged();
        }
    };
}
