// The exports of the window: the measurements list (Export, 1288) and the
// point coordinates of the selected objects (Export Object Coordinates,
// 1310), each through its save dialog, with "Cannot create file." when the
// file cannot be made.
#include "shell/ui/main_window.h"

#include "lists/list_columns.h"
#include "lists/list_entries.h"
#include "lists/list_export.h"
#include "model/document.h"
#include "model/settings.h"
#include "widgets/file_dialogs.h"
#include "widgets/program_prompts.h"

#include <QFileInfo>

namespace {

// The list export also offers CSV; the coordinates export offers only the first three formats.
constexpr TableFormat ListFormats[] = {TableFormat::Xlsx, TableFormat::Xls, TableFormat::Statmora,
                                       TableFormat::Csv};
constexpr TableFormat CoordinateFormats[] = {TableFormat::Xlsx, TableFormat::Xls,
                                             TableFormat::Statmora};

// The coordinates export proposes the name used last in this run.
QString lastCoordinatesName;

} // namespace

// True only when ExportList succeeded; otherwise the warning is shown and false returned.
bool MainWindow::exportListTo(const QString& path, TableFormat format) {
    if (ExportList(TheMeasurementsList(), VisibleColumns(TheSettings()), format, path))
        return true;
    TheProgramPrompts().warning(QString::fromLatin1(CannotCreateFileText));
    return false;
}

bool MainWindow::exportCoordinatesTo(const QString& path, TableFormat format) {
    const Document& document = TheDocument();
    // Coordinates are written relative to the document's origin and with its pixels-per-unit
    // scale.
    if (ExportCoordinates(CoordinateExportObjects(document), document.origin,
                          document.calibration.pixelsPerUnit, format, path))
        return true;
    TheProgramPrompts().warning(QString::fromLatin1(CannotCreateFileText));
    return false;
}

void MainWindow::registerExportHandlers() {
    handlers_[command::ListExport] = [this] {
        Settings& settings = TheSettings();
        const std::optional<ExportTarget> target =
            ChooseExportTarget(this, QStringLiteral("Export Measurements List"), ListFormats,
                               settings.listExportFileType, settings.listFolder);
        // A cancelled dialog exports nothing.
        if (target)
            exportListTo(target->path, target->format);
    };
    handlers_[command::ExportObjectCoordinates] = [this] {
        // With no objects to export, the command returns without showing a dialog.
        if (CoordinateExportObjects(TheDocument()).empty())
            return;
        Settings& settings = TheSettings();
        const std::optional<ExportTarget> target = ChooseExportTarget(
            this, QStringLiteral("Export Coordinates"), CoordinateFormats,
            settings.coordinatesExportFileType, settings.coordinatesFolder, lastCoordinatesName);
        if (!target)
            return;
        // Only the file name is kept, not its folder, and it is stored before exporting, so it is
        // proposed again even after a failed export.
        lastCoordinatesName = QFileInfo(target->path).fileName();
        exportCoordinatesTo(target->path, target->format);
    };
}
