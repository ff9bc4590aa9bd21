// Straighten Image (tool 3209): rotates the image by the small angle that
// makes a drawn line horizontal or vertical, whichever is nearer, with the
// binary layer, the frame corners, the origin and every object.
#pragma once

#include "measure/object_transforms.h"

#include <QImage>
#include <QPointF>

#include <array>

// The warning for a line that is already straight (the trailing blanks and
// line break are part of the text).
inline constexpr char ImageIsStraightText[] = "Image is straight.               \r ";

// The grey of the corners a rotation uncovers.
inline constexpr int StraightenBackgroundGrey = 160;

enum class StraightenResult { Straightened, AlreadyStraight, NoImage, Failed };

// The correction d for a line in direction e (radians, 0..pi): -e below
// pi/4, pi/2 - e from pi/4 to below 3pi/4, pi - e from 3pi/4.
double StraightenCorrection(double lineAngle);

// Where the straightened image lies: the rotation by d about the image
// centre followed by the shift that brings the extremes of the mapped image
// corners and frame corners to (0, 0), and the size of the new image
// (Int of the extents, at least 1 pixel).
struct StraightenGeometry {
    PointTransform transform;
    int width = 0;
    int height = 0;
};
StraightenGeometry StraightenGeometryFor(double correction, int width, int height,
                                         const std::array<QPointF, 4>& frameCorners);

// The image rotated into a new Format_BGR888 image of the geometry's size,
// grey where the old image does not reach: drawn with smooth (bilinear)
// resampling by mapping its top-left, top-right and bottom-left corners to
// their rotated places, each rounded with Int; bands of rows are drawn on
// several threads. Null when memory runs out.
QImage StraightenedImage(const QImage& image, const StraightenGeometry& geometry);

// Straightens the document for a line in direction `lineAngle` (radians,
// 0..pi). A line that is already straight shows ImageIsStraightText and
// changes nothing. Otherwise one undo entry of everything (not while a
// script runs), the new image, a binary layer binarized again from it with
// its stored thresholds, frame corners, origin and objects rotated (a
// Rectangle becomes an Area), every object recomputed, `modified` set.
StraightenResult StraightenImage(double lineAngle);

// Makes finished straighten lines straighten the document
// (TheObjectHooks().straightenImage).
void InstallStraightenTool();
