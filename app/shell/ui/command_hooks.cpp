// What the image commands and the dialogs need from the main window: the wait
// cursor with the image view holding its picture while pixels are computed on
// a worker thread, and the viewer of help topics.
#include "shell/ui/main_window.h"

#include "imaging/image_commit.h"
#include "measure/ui/image_view.h"
#include "shell/help_topics.h"
#include "widgets/busy_compute.h"
#include "widgets/program_prompts.h"

#include <QApplication>

void MainWindow::installCommandHooks() {
    SetWaitCursorHooks({[this] {
                            if (waitDepth_++ > 0)
                                return;
                            QApplication::setOverrideCursor(Qt::WaitCursor);
                            imageView_->freezeFrame();
                        },
                        [this] {
                            if (--waitDepth_ > 0)
                                return;
                            imageView_->thawFrame();
                            QApplication::restoreOverrideCursor();
                        }});
    InstallBusyCompute();
    // The help pages do not ship with the program yet: say which page F1
    // asked for rather than doing nothing.
    SetHelpTopicViewer([](int, const QString& page) {
        TheProgramPrompts().warning(
            QStringLiteral("The help page \"%1\" is not installed.").arg(page));
    });
}

void MainWindow::removeCommandHooks() {
    SetHelpTopicViewer(nullptr);
    SetComputeRunner(nullptr);
    SetWaitCursorHooks({});
    while (waitDepth_ > 0) {
        --waitDepth_;
        QApplication::restoreOverrideCursor();
    }
}
