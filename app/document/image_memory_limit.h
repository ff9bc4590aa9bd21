// How large an image the program decodes. Qt refuses by default any image
// above 128 MB (a 6,000 x 6,000 photograph is 144 MB as 32-bit pixels), far
// less than a desktop holds; without any limit, a file of a few bytes whose
// header claims 60,000 x 60,000 pixels would take 14 GB. The limit follows
// the machine: an eighth of its physical memory, since the document keeps
// the picture several times over (decoded, 24-bit, display, overlay, undo
// copies), at least Qt's 256 MB of later versions and at most 2 GB, which
// keeps every pixel count within 32 bits for the layer and the file format.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>

class QImageReader;

inline constexpr int64_t MinimumImageMemoryBytes = int64_t(256) << 20;
inline constexpr int64_t MaximumImageMemoryBytes = int64_t(2048) << 20;

// The limit for this machine's physical memory, in bytes, for a decoded image
// at 4 bytes per pixel.
int64_t ImageMemoryLimitBytes(int64_t physicalMemoryBytes);
// The same for the machine the program runs on.
int64_t ImageMemoryLimitBytes();

// Whether an image of this size fits the limit at 4 bytes per pixel.
bool ImageFitsMemoryLimit(QSize size);

// What a decode gave: the image, or nothing; refusedSize is the size its
// header claimed when that was above the limit (nothing was allocated).
struct LimitedDecode {
    QImage image;
    QSize refusedSize;
};

// Reads the reader's image within the limit: a header that claims more is
// refused before any pixel is allocated, and Qt's own allocation check, set
// to the same limit, covers the formats whose size is known only while
// decoding. Every image file and document image is read through here.
LimitedDecode ReadImageWithinMemoryLimit(QImageReader& reader);

// The message for a refused size: "The image is W x H pixels: ... more than
// the N MB ...".
QString ImageTooLargeText(QSize size);
