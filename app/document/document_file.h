// The document file (.orz): a compound file with the class id of Orvalis
// documents, the tagged-record stream "OrvalisData", the image as PNG in
// "OrvalisImage", a PNG thumbnail in "Thumbnail" and the summary-information
// property set with the application name, a DIB thumbnail, the author and the
// times. docs/file-formats.md describes every byte.
#pragma once

#include "formats/png_writer.h"
#include "utilkit/utilkit.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

struct Document;

inline constexpr UKGuid DocumentClassId = {
    0xC148E4AB, 0x820D, 0x4583, {0xA8, 0x4A, 0xC3, 0xEF, 0x91, 0xD9, 0xC1, 0x18}};

inline constexpr char16_t DataStreamName[] = u"OrvalisData";
inline constexpr char16_t ImageStreamName[] = u"OrvalisImage";
inline constexpr char16_t ThumbnailStreamName[] = u"Thumbnail";

// What the document file needs from the windows; the GUI installs them, tests
// capture the messages. Null members do nothing.
struct DocumentFileHooks {
    // Shows a warning box (caption "Orvalis") with this text.
    std::function<void(const QString& text)> showMessage;
    // Takes the text of an open annotation window into annotationText.
    std::function<void()> fetchAnnotationText;
    // Tells the desktop that a file was created or changed.
    std::function<void(const QString& path, bool created)> fileChanged;
};
DocumentFileHooks& TheDocumentFileHooks();

// Shown when a save finds no image: a document file without one opens as
// nothing.
inline constexpr char NoImageToSaveText[] = "There is no image to save.";

// Shown when the image cannot be compressed for its stream; the save fails
// before the file is touched.
inline constexpr char ImageStreamMemoryText[] =
    "There is not enough memory to save the image. The file was not changed.";
// Shown when the compressed image cannot be written into its stream.
inline constexpr char ImageStreamWriteText[] = "Cannot write Image Stream.";

// Saves the document into a document file: an existing compound file keeps
// its other streams, anything else is replaced. Shows "Cannot create
// file..." when the file can be neither opened nor created, or when the save
// cannot be completed; then returns false and the document stays modified.
// Without an image it shows NoImageToSaveText and touches no file.
bool SaveDocumentFile(const QString& path);

// Writes "OrvalisData" and "OrvalisImage" into an open storage. The image
// is compressed first: without memory for that, the storage is left as it
// was (ImageStreamMemoryText) and the result is false.
// silent: no messages (the recovery file).
bool WriteDocumentStreams(UKStorage* storage, bool silent);
// The same with the image already compressed (EncodePng of the document's
// image), so that a save can find out before it opens the file.
bool WriteDocumentStreams(UKStorage* storage, const EncodedPng& image, bool silent);

// A document file's two streams, read and decoded but not yet in the
// document: an open reads them aside first, so that a damaged file leaves
// the open document as it was.
struct StoredDocument {
    std::vector<uint8_t> data; // the "OrvalisData" records
    QImage image;              // the decoded "OrvalisImage"
};

// Reads both streams of an open storage and decodes the image. Nothing, with
// the message shown (none with restore), when a stream is missing or the
// image cannot be decoded. The document is not touched.
std::optional<StoredDocument> ReadStoredDocument(UKStorage* storage, bool restore);

// Puts a stored document into the process document (which the caller has
// reset). restore: also the file name and the modified flag (the recovery
// file). The stored size wins over the PNG's own size: the caller runs
// NormaliseImage afterwards.
void InstallStoredDocument(StoredDocument stored, bool restore);

// Both steps: reads a document from an open storage into the process
// document (which the caller has reset). On failure the document is reset
// and false returned.
bool ReadDocumentStreams(UKStorage* storage, bool restore);

// Writes the "Thumbnail" stream and the summary-information set with the
// thumbnail. False when the set
// cannot be written; the document is saved all the same.
bool WriteThumbnailProperties(UKStorage* storage);

// The data stream alone: records in their order, objects from the head of
// the list.
std::vector<uint8_t> BuildDataStream(const Document& document);

// Reads data-stream records into a document: fields, layer and objects (each
// new object at the head of the list). Never trusts a length: records that
// do not fit their field are skipped, a record cut short ends the stream.
void ReadDataStream(std::span<const uint8_t> bytes, Document& document, bool restore);
