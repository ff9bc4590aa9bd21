// The image open and save dialogs: the filters of the image file types, the
// remembered folder and filter index.
#pragma once

#include "lists/table_file.h"

#include <QString>

#include <optional>
#include <span>

class QWidget;

std::optional<QString> ChooseImageToOpen(QWidget* parent, const QString& title);
// Document files only ("Orvalis image file (*.orz)"), for Import Binary
// Layer, which takes the layer of another document; the folder is
// remembered, the filter is not.
std::optional<QString> ChooseDocumentToOpen(QWidget* parent);
// Proposes `proposedName` (without extension) in the remembered folder.
std::optional<QString> ChooseImageSavePath(QWidget* parent, const QString& proposedName);

// The save dialog of an export: the formats offered, the one preselected and
// the folder to start in (both updated from the choice), an optional name to
// propose. No extension is added to what the user types.
struct ExportTarget {
    QString path;
    TableFormat format = TableFormat::Xlsx;
};
std::optional<ExportTarget> ChooseExportTarget(QWidget* parent, const QString& title,
                                               std::span<const TableFormat> formats,
                                               int32_t& format, QString& folder,
                                               const QString& proposedName = QString());
