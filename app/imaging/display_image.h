// The display image: the document's image with the view's brightness and
// contrast applied. Intensity measures sample it, and a previewing command's
// OK takes it over as the new image, so the model builds it; the image view
// adds the binary-layer overlay (compositeImage, BuildComposite in
// binary/binary_display.h) when it repaints.
#pragma once

#include "imaging/channel_tables.h"

#include <QImage>

// With k = trunc(contrast x 128) and o = trunc(brightness) - k + 128, a byte v
// shows as clamp(o + ((k x v) >> 7)). Brightness 0 and contrast 1 give the
// identity. A value that is not finite counts as its default; values far
// beyond any slider range are limited so the integer arithmetic stays exact.
LevelTable DisplayLevelTable(float brightness, float contrast);

// `image` as it shows with this brightness and contrast: the image itself
// (sharing its pixels) when they change nothing, otherwise a mapped copy.
// Null when memory runs out.
QImage DisplayImageOf(const QImage& image, float brightness, float contrast);

// Rebuilds the document's displayImage from its image, brightness and
// contrast, discards compositeImage and tells the view to rebuild it and
// repaint (displayImagesInvalidated).
void RefreshDisplayImage();
