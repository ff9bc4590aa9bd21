// Magic Contour: outlines a region of similar brightness around a sample
// rectangle and turns the outline into a finished Area object.
#pragma once

#include <QImage>
#include <QPoint>
#include <QPointF>

#include <optional>
#include <vector>

// The outline of the region of similar brightness around the rectangle with
// corners corner0 and corner1 (image pixels, any order; a click is widened to
// a 7 x 7 sample). The region is grown over g = 3 red + 10 green + blue of
// `composite` within mean +- tolerance x SD of the sample, retrying with a
// tolerance smaller by 0.5 while growing overflows or the region spans the
// whole image. The points run along the region's pixel boundary, half a
// pixel outside the pixel centres, and the last point closes the outline.
// Empty on every failure: too small a sample, tolerance below 1, a region of
// one pixel or one that cannot be contained.
std::optional<std::vector<QPointF>> MagicContour(const QImage& composite, QPoint corner0,
                                                 QPoint corner1, double tolerance);

// What the image view does on button release with the Magic Contour tool:
// outlines the region in `composite` (what the view shows) with the
// toolbar's tolerance and adds it as a finished Area object with an undo
// entry. On failure nothing changes and false is returned; no message is
// shown.
bool AddMagicContourObject(const QImage& composite, QPoint imageCorner0, QPoint imageCorner1);
