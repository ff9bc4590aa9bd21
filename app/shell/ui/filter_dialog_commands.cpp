#include "shell/ui/main_window.h"

void MainWindow::registerFilterDialogHandlers() {}
