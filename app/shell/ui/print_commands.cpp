// Print follows the active panel: the image with its objects, the
// measurements list page or the statistics page. Print Image and the panels'
// own Print items name their target directly.
#include "shell/ui/main_window.h"

#include "lists/html_pages.h"
#include "lists/list_entries.h"
#include "lists/statistics.h"
#include "shell/ui/printing.h"

#include <QPrintDialog>
#include <QPrinter>

namespace {

// The system print dialog over the main window; false when cancelled.
PagePrintHooks PrintDialogHooks(QWidget* owner) {
    PagePrintHooks hooks;
    hooks.choosePrinter = [owner](QPrinter& printer) {
        QPrintDialog dialog(&printer, owner);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        return dialog.exec() == QDialog::Accepted;
    };
    return hooks;
}

} // namespace

void MainWindow::registerPrintHandlers() {
    auto& h = handlers_;
    const auto printList = [this] {
        PrintHtmlPage(ListPageBytes(TheMeasurementsList(), TheSettings()), PrintDialogHooks(this));
    };
    const auto printStatistics = [this] {
        PrintHtmlPage(StatisticsPageBytes(TheStatistics(), TheMeasurementsList().fileName),
                      PrintDialogHooks(this));
    };
    h[command::PrintImage] = [this] { PrintImageCommand(this); };
    h[command::PrintList] = printList;
    h[command::PrintStatistics] = printStatistics;
    h[command::Print] = [this, printList, printStatistics] {
        switch (panels_->activePanel()) {
        case PanelKind::Image:
            PrintImageCommand(this);
            break;
        case PanelKind::List:
            printList();
            break;
        case PanelKind::Statistics:
            printStatistics();
            break;
        }
    };
}
