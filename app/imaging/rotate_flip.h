// Quarter turns and flips of the document (Format menu, toolbar 3200-3203,
// scripts): the image, its binary layer, the frame corners, the origin and
// every object turn together.
#pragma once

#include "imaging/image_commit.h"
#include "measure/object_transforms.h"

#include <QImage>

#include <cstdint>
#include <vector>

// RotateRight, RotateLeft, FlipHorizontal or FlipVertical of the document.
// The origin stays at the bottom-left corner when it was at its default
// place there, and otherwise moves with its pixel. False, changing nothing,
// without an image, for the kind Rotation, or when memory runs out.
bool RotateFlip(TransformKind kind, TransformCaller caller = TransformCaller::Command);

// The turned or flipped copy of a Format_BGR888 image; null for another
// format, the kind Rotation, or when memory runs out.
QImage RotateFlipImage(const QImage& image, TransformKind kind);

// The same for one byte per pixel, row after row with no gaps (a binary
// layer of width x height bytes). Empty for a size mismatch or the kind
// Rotation.
std::vector<uint8_t> RotateFlipBytes(const std::vector<uint8_t>& bytes, int width, int height,
                                     TransformKind kind);
