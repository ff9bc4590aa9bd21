// The image open and save dialogs: the filters of the image file types, the
// remembered folder and filter index.
#pragma once

#include <QString>

#include <optional>

class QWidget;

std::optional<QString> ChooseImageToOpen(QWidget* parent, const QString& title);
// Document files only ("Orvalis image file (*.orz)"), for Import Binary
// Layer, which takes the layer of another document; the folder is
// remembered, the filter is not.
std::optional<QString> ChooseDocumentToOpen(QWidget* parent);
// Proposes `proposedName` (without extension) in the remembered folder.
std::optional<QString> ChooseImageSavePath(QWidget* parent, const QString& proposedName);
