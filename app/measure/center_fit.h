// Center of a circular path (the Center tool): the mean of the circle
// centers through every ordered triple of its points.
#pragma once

#include "model/measure_object.h"

#include <QPointF>

// Fits the center of `path`'s points. Every ordered triple (i, k, l) of
// pairwise different indices contributes the center `CircleCenterChecked`
// gives, unless it refuses the triple as nearly collinear. On success:
// - the auxiliary point holds the mean center (pixels);
// - centerSeX, centerSeY hold the standard errors of that mean (pixels;
//   0 when fewer than two triples contributed);
// - radiusMin, radiusMax and the Radius measure hold the smallest, largest
//   and mean distance from the center to the points, in units of
//   `pixelsPerUnit` pixels.
// Fails, changing nothing, when no triple contributes (fewer than three
// points, or all of them nearly on one line).
//
// The work grows with n^3 (n (n - 1) (n - 2) triples): 200 points take about
// eight million center computations.
bool FitCenter(MeasureObject& path, double pixelsPerUnit);

// The same with the document's calibration.
bool FitCenter(MeasureObject& path);

// Sets radiusMin, radiusMax and the Radius measure from the distances between
// `center` and the points (calibrated). Needs at least one point.
void SetRadiusStatistics(MeasureObject& path, QPointF center, double pixelsPerUnit);
