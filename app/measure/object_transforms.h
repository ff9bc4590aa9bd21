// Moving the document's measurement objects with the image when the image is
// rotated, flipped, straightened, resized or cropped, so that every object
// stays on the image features it measures.
//
// A transform reaches every point of every listed object and of the object
// being drawn, their auxiliary points (when set) and their info-box anchors
// (when they have an info-box text). Quarter turns and flips map pixel
// indices, so (x, y) and the pixel at column x, row y travel together.
// Object coordinates count from pixel corners, so a turn or flip moves them
// by one pixel relative to the image edges; a full cycle restores them.
#pragma once

#include <QPointF>

#include <functional>

// The transform kinds; the quarter turns and flips carry the platform's
// rotate-flip codes.
enum class TransformKind : int {
    Rotation = 0,       // a rotation by a small angle about a centre, then a shift
    RotateRight = 1,    // 90 degrees clockwise
    RotateLeft = 3,     // 90 degrees counter-clockwise
    FlipHorizontal = 4, // left and right swap
    FlipVertical = 6,   // top and bottom swap
};

struct PointTransform {
    TransformKind kind = TransformKind::Rotation;
    // The image size after a quarter turn or flip.
    int width = 0;
    int height = 0;
    // A rotation by angle d (radians; image rows grow downward) about
    // `centre`, followed by adding `shift`.
    double cosine = 1.0; // cos d
    double sine = 0.0;   // sin d
    QPointF centre;
    QPointF shift;
};

// The quarter turn or flip of an image whose size afterwards is width x height.
PointTransform QuarterTurnOrFlip(TransformKind kind, int width, int height);
// The rotation by `angle` radians about `centre`, without a shift yet.
PointTransform RotationAbout(double angle, QPointF centre);

// Where a point goes:
// - Rotation: x' = (x - cx) cos d + (y - cy) sin d + cx,
//             y' = (y - cy) cos d - (x - cx) sin d + cy, then the shift;
// - RotateRight: (width - y - 1, x);   RotateLeft: (y, height - x - 1);
// - FlipHorizontal: (width - x - 1, y); FlipVertical: (x, height - y - 1).
QPointF TransformPoint(QPointF point, const PointTransform& transform);

// Applies `map` to every object position a transform moves (see above).
// Nothing is recomputed.
void MapObjectPoints(const std::function<QPointF(QPointF)>& map);

// Moves every object with TransformPoint. Rectangles keep their corner roles
// (the first corner at the top left) through quarter turns: a right turn
// makes the old fourth corner the first, a left turn the old second; flips
// keep the order. A Rotation leaves a Rectangle no longer axis-parallel, so
// it becomes an Area. Then every object is recomputed, with the statistics,
// and `modified` is set.
void TransformObjects(const PointTransform& transform);

// After a resize by (fx, fy) = (new width / old width, new height / old
// height): scales the frame corners, the origin and every object; a Unit
// line sets pixels per unit from its new length, so calibrated values stay
// (without one the calibration stays and calibrated values scale). Then every
// object is recomputed and `modified` set; the caller rebuilds the display
// image first, since intensity measures sample it.
void ScaleObjects(double fx, double fy);
