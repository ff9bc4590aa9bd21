/*
 * Wraps Qt's file dialogs for opening images, opening documents, saving images and choosing an
 * export target. The format tables' filters are turned into Qt's "Label (*.a *.b)" form first. The
 * image dialogs remember the last folder and the last filter as a one-based index in the settings
 * and start from them next time. The export dialog instead reads and updates the format and folder
 * its caller passes by reference, and only when the user accepts.
 */
#include "widgets/file_dialogs.h"

#include "formats/file_types.h"
#include "model/settings.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace {
// "Label (*.a *.b)" as Qt's dialogs want it.
QString QtFilter(const FileDialogFilter& filter) {
    // For "Pictures (*.png)" with patterns "*.png;*.jpg" the result is "Pictures (*.png *.jpg)":
    // the old bracket is cut from the label and the patterns are rebuilt with spaces.
    QString label = QString::fromUtf8(filter.label);
    const qsizetype open = label.lastIndexOf(QLatin1String(" ("));
    // Only a bracket after at least one character is cut, so a label that starts with " (" is kept
    // whole.
    if (open > 0)
        label.truncate(open);
    QString patterns = QString::fromUtf8(filter.patterns);
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    // Qt's form of "every file" is a bare "*".
    if (patterns == QLatin1String("*.*"))
        patterns = QStringLiteral("*");
    return label + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

template <typename Filters> QStringList QtFilters(const Filters& filters) {
    QStringList list;
    for (const FileDialogFilter& filter : filters)
        list << QtFilter(filter);
    return list;
}

QString StartFolder() {
    const QString folder = TheSettings().imageFolder;
    // Without a remembered folder the dialog opens in the user's documents folder.
    return folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                            : folder;
}

QString FilterAt(const QStringList& filters, int oneBasedIndex) {
    // Clamps a stored one-based index onto the list: 0 gives the first filter and 99 with five
    // filters gives the fifth.
    return filters.value(std::clamp(oneBasedIndex, 1, int(filters.size())) - 1);
}
} // namespace

std::optional<QString> ChooseImageToOpen(QWidget* parent, const QString& title) {
    const QStringList filters = QtFilters(ImageOpenFilters);
    QString selected = FilterAt(filters, TheSettings().imageOpenFilterIndex);
    // selected goes in as the filter to show first and comes back as the one the user picked.
    const QString path = QFileDialog::getOpenFileName(
        parent, title, StartFolder(), filters.join(QStringLiteral(";;")), &selected);
    if (path.isEmpty())
        return std::nullopt;
    TheSettings().imageFolder = QFileInfo(path).absolutePath();
    // A filter not found in the list gives indexOf -1 and so a stored 0, which FilterAt clamps to
    // the first filter next time.
    TheSettings().imageOpenFilterIndex = int(filters.indexOf(selected)) + 1;
    return path;
}

std::optional<QString> ChooseDocumentToOpen(QWidget* parent) {
    const QString path =
        QFileDialog::getOpenFileName(parent, QStringLiteral("Open orvalis image file"),
                                     StartFolder(), QtFilter(ImageOpenFilters[0]));
    if (path.isEmpty())
        return std::nullopt;
    TheSettings().imageFolder = QFileInfo(path).absolutePath();
    return path;
}

std::optional<QString> ChooseImageSavePath(QWidget* parent, const QString& proposedName) {
    const QStringList filters = QtFilters(ImageSaveFilters);
    // The same one-based index picks the filter shown first and the default suffix from
    // ImageSaveExtensions.
    const int index = std::clamp(TheSettings().imageSaveFilterIndex, 1, int(filters.size()));
    QString selected = filters.at(index - 1);
    QFileDialog dialog(parent, QStringLiteral("Save As"), StartFolder());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(selected);
    // The first character of the extension is dropped, so an extension written as ".png" gives the
    // suffix "png" that the dialog adds to a bare name.
    dialog.setDefaultSuffix(QString::fromUtf8(ImageSaveExtensions[index - 1]).remove(0, 1));
    dialog.selectFile(proposedName);
    // Keeps the default suffix in step with the chosen filter, so a name typed without an
    // extension gets the extension of the type now shown.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
        const qsizetype at = filters.indexOf(filter);
        if (at >= 0)
            dialog.setDefaultSuffix(QString::fromUtf8(ImageSaveExtensions[at]).remove(0, 1));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString path = dialog.selectedFiles().constFirst();
    TheSettings().imageFolder = QFileInfo(path).absolutePath();
    // Stored one-based, as FilterAt and the clamp above read it.
    TheSettings().imageSaveFilterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return path;
}

std::optional<ExportTarget> ChooseExportTarget(QWidget* parent, const QString& title,
                                               std::span<const TableFormat> formats,
                                               int32_t& format, QString& folder,
                                               const QString& proposedName) {
    QStringList filters;
    QString selected;
    for (const TableFormat offered : formats) {
        filters << TableFormatFilter(offered);
        // The caller's stored format preselects its filter; if none matches, the dialog shows its
        // first filter.
        if (static_cast<int32_t>(offered) == format)
            selected = filters.last();
    }
    const QString start = folder.isEmpty()
                              ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                              : folder;
    QFileDialog dialog(parent, title, start, filters.join(QStringLiteral(";;")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (!selected.isEmpty())
        dialog.selectNameFilter(selected);
    if (!proposedName.isEmpty())
        dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    ExportTarget target;
    target.path = dialog.selectedFiles().constFirst();
    const qsizetype index = filters.indexOf(dialog.selectedNameFilter());
    // A selected filter not in the list falls back to the first offered format.
    target.format = index >= 0 ? formats[static_cast<size_t>(index)] : formats.front();
    // The format and folder are written back only after the user accepts, so a cancel leaves the
    // caller's values as they were.
    format = static_cast<int32_t>(target.format);
    folder = QFileInfo(target.path).absolutePath();
    return target;
}
