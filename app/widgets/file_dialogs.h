// The image open and save dialogs: the filters of the image file types, the
// remembered folder and filter index.
#pragma once

#include <QString>

#include <optional>

class QWidget;

std::optional<QString> ChooseImageToOpen(QWidget* parent, const QString& title);
// Proposes `proposedName` (without extension) in the remembered folder.
std::optional<QString> ChooseImageSavePath(QWidget* parent, const QString& proposedName);
