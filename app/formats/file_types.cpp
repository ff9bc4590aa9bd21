/*
 * Maps a path's extension to a file type through a small table, tells which types Save As can
 * write, and defines the filter lists that the image open and save dialogs show.
 * ImageSaveExtensions runs index for index with ImageSaveFilters.
 */
#include "formats/file_types.h"

namespace {

struct ExtensionType {
    const char* extension;
    FileType type;
};

// Searched in order, and the first match wins. Three extensions map to Dicom.
constexpr ExtensionType ExtensionTypes[] = {
    {"orz", FileType::Document}, {"jpg", FileType::Jpeg},    {"gif", FileType::Gif},
    {"bmp", FileType::Bmp},      {"tif", FileType::Tiff},    {"png", FileType::Png},
    {"wmf", FileType::Wmf},      {"emf", FileType::Emf},     {"dic", FileType::Dicom},
    {"dcm", FileType::Dicom},    {"dicom", FileType::Dicom},
};

} // namespace

// For example, "photo.JPG" gives "JPG", which matches "jpg". A name ending in "." gives an empty
// tail and is not recognised. In "dir.x/file" the last dot lies in the directory part, so the tail
// "x/file" matches nothing.
FileType FileTypeFromPath(const QString& path) {
    const qsizetype dot = path.lastIndexOf(u'.');
    const QString tail = dot < 0 ? path : path.mid(dot + 1);
    for (const ExtensionType& entry : ExtensionTypes)
        if (tail.compare(QLatin1StringView(entry.extension), Qt::CaseInsensitive) == 0)
            return entry.type;
    return FileType::NotRecognised;
}

// Every other type, metafiles and Dicom included, returns false.
bool CanSaveAs(FileType type) {
    switch (type) {
    case FileType::Document:
    case FileType::Jpeg:
    case FileType::Gif:
    case FileType::Bmp:
    case FileType::Tiff:
    case FileType::Png:
        return true;
    default:
        return false;
    }
}

const std::array<FileDialogFilter, 12> ImageOpenFilters = {{
    {"Orvalis image file (*.orz)", "*.orz"},
    {"Image file (*.jpg;*.jpeg;*.tif;*.bmp;*.gif;*.png;*.wmf;*.emf)",
     "*.jpg;*.jpeg;*.tif;*.bmp;*.gif;*.png;*.wmf;*.emf"},
    {"All formats", "*.orz;*.jpg;*.jpeg;*.tif;*.bmp;*.gif;*.png;*.wmf;*.emf;*.dic;*.dcm;*.dicom"},
    {"JPEG Interchange format (*.jpg;*.jpeg)", "*.jpg;*.jpeg"},
    {"Tagged Image File Format (*.tif)", "*.tif"},
    {"Windows Bitmap (*.bmp)", "*.bmp"},
    {"Graphic Interchange Format (*.gif)", "*.gif"},
    {"Portable Network Graphics (*.png)", "*.png"},
    {"Windows Metafile (*.wmf)", "*.wmf"},
    {"Enhanced Metafile (*.emf)", "*.emf"},
    {"Dicom file (*.dic;*.dcm;*.dicom)", "*.dic;*.dcm;*.dicom"},
    {"All files (*.*)", "*.*"},
}};

const std::array<FileDialogFilter, 6> ImageSaveFilters = {{
    {"Orvalis image file (*.orz)", "*.orz"},
    {"JPEG Interchange format (*.jpg)", "*.jpg"},
    {"Windows Bitmap (*.bmp)", "*.bmp"},
    {"Portable Network Graphics (*.png)", "*.png"},
    {"Graphic Interchange Format (*.gif)", "*.gif"},
    {"Tagged Image File Format (*.tif)", "*.tif"},
}};

// Entry i is the extension for ImageSaveFilters[i], so the two arrays must keep the same order.
const std::array<const char*, 6> ImageSaveExtensions = {".orz", ".jpg", ".bmp",
                                                        ".png", ".gif", ".tif"};
