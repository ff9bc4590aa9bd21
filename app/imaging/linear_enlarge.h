// Enlarging a 24-bit image by linear interpolation in 8-bit fixed point:
// the arithmetic of Qt's smooth scaling when neither side shrinks, done on
// three bytes per pixel straight from the source rows, in bands of rows on
// every core, so that it gives the same bytes as QImage::scaled with
// Qt::SmoothTransformation without converting the image to 32 bits and back.
#pragma once

#include <QImage>

// Whether LinearEnlarged handles this resize: a Format_BGR888 source, a new
// size at least as large on both sides (at most 256 times), and a scale
// whose double-precision image of the old size is exactly the new size
// (otherwise Qt blends the last column or row with its background).
bool CanEnlargeLinearly(const QImage& image, int width, int height);

// The image resampled to width x height (Format_BGR888, the source's
// metadata kept). Null when memory runs out. Requires CanEnlargeLinearly.
QImage LinearEnlarged(const QImage& image, int width, int height);
