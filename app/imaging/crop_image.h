// Crop (Format menu 1306, tool 3214, modeless dialog 816): the document cut
// to a rectangle of image pixels, and the arithmetic of the dialog.
#pragma once

#include "imaging/rotate_flip.h"
#include "model/measure_object.h"

#include <QPoint>
#include <QRect>

inline constexpr int MaxCropSide = 16000;

// The grey of image parts outside the old image.
inline constexpr int CropBackgroundGrey = 160;

// The document cut to the rectangle (x, y, width, height) in image pixels,
// which may reach beyond the image: outside the old image the new image is
// grey (160, 160, 160) and the binary layer clear. Frame corners, origin and
// objects shift by (-x, -y) and every object is recomputed. False, changing
// nothing, without an image, for a side outside 1 to 16000, or when memory
// runs out.
bool CropImage(int x, int y, int width, int height,
               TransformCaller caller = TransformCaller::Command);

// The image part: a new Format_BGR888 image of the rectangle's size.
QImage CroppedImage(const QImage& image, const QRect& rectangle);

// The layer part: a new layer of the rectangle's size. Empty for a size
// mismatch.
std::vector<uint8_t> CroppedLayer(const std::vector<uint8_t>& pixels, int width, int height,
                                  const QRect& rectangle);

// Where the Crop dialog's OK cuts: left = the smaller x of the rectangle's
// first two corners, top = the smaller y of its first and last corners, both
// truncated. A rectangle still holding its two entered points uses both.
QPoint CropRectangleTopLeft(const MeasureObject& cropRectangle);

// The Crop dialog's OK with the sizes of its fields: the crop rectangle (the
// listed object of the crop type, else the one being drawn) gives the
// top-left corner and goes, the image is cut, and the selection tool becomes
// current. False when there is no crop rectangle or the cut was refused (the
// rectangle is gone either way).
bool AcceptCropRectangle(int width, int height);

// Cancel or closing the Crop dialog: the crop rectangle goes and the
// selection tool becomes current. Removing it changes nothing the user made,
// so `modified` stays as it is.
void DiscardCropRectangle();

// A size field of the Crop dialog changed: the listed crop rectangle takes
// the new width and height about its centre, each corner keeping its role
// (the first corner stays the one the drawing started from). False when
// there is no finished crop rectangle or a side is below 1.
bool ResizeCropRectangle(int width, int height);

// The dialog's OK is enabled only while both sizes are at least 2.
inline bool CropSizeAccepted(int width, int height) {
    return width >= 2 && height >= 2;
}
