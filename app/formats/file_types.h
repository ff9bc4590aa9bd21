// File type codes of image and document paths, and the filters of the open
// and save dialogs for images.
#pragma once

#include "model/document.h"

#include <QString>

#include <array>

// The type named by the text after the last "." of `path`, compared without
// regard to case; the whole name counts when it has no ".". Anything not in
// the table (".jpeg" and ".tiff" included) is FileType::NotRecognised.
FileType FileTypeFromPath(const QString& path);

// Whether Save As can write the type: the document file and the five
// encoders (JPEG, GIF, BMP, TIFF, PNG).
bool CanSaveAs(FileType type);

struct FileDialogFilter {
    const char* label;
    const char* patterns; // separated by ";"
};

// The image open dialog's filters in order (dialog index = position + 1).
extern const std::array<FileDialogFilter, 12> ImageOpenFilters;
// The image save dialog's filters in order, and the extension of each.
extern const std::array<FileDialogFilter, 6> ImageSaveFilters;
extern const std::array<const char*, 6> ImageSaveExtensions;
