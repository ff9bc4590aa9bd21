// Resize (Format menu, dialog 810) and the arithmetic of its locked aspect
// ratio.
#pragma once

#include "imaging/rotate_flip.h"

#include <QImage>

#include <cstdint>
#include <vector>

inline constexpr int MinResizeSide = 1;
inline constexpr int MaxResizeSide = 16000;

// The document scaled to width x height (each 1 to 16000): the image
// resampled smoothly, the binary layer by nearest neighbour, then the frame
// corners, origin and objects scaled with ScaleObjects (a Unit line keeps
// calibrated values). False, changing nothing, without an image, for a size
// out of range, or when memory runs out.
bool ResizeImage(int width, int height, TransformCaller caller = TransformCaller::Command);

// The image part: Qt's smooth scaling (an area average when shrinking,
// linear interpolation when enlarging) into a new Format_BGR888 image.
QImage ScaledImage(const QImage& image, int width, int height);

// The layer part: the new byte at (x, y) is the old byte at
// (x * oldWidth / newWidth, y * oldHeight / newHeight), integer divisions.
// Empty for a size mismatch.
std::vector<uint8_t> ScaledLayer(const std::vector<uint8_t>& pixels, int oldWidth, int oldHeight,
                                 int newWidth, int newHeight);

// With "Lock aspect ratio" ticked, the other field follows the one the user
// changed, in integer arithmetic over the current image size:
// height = current height x width / current width, and the reverse.
int LockedHeightForWidth(int currentWidth, int currentHeight, int width);
int LockedWidthForHeight(int currentWidth, int currentHeight, int height);
