// Thresholding the displayed image into the binary layer, and the automatic
// upper threshold that the Binarization dialog and the script's BINARIZE()
// start from.
#pragma once

#include "imaging/level_operations.h"
#include "imaging/luma_threshold.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The automatic upper threshold: the level m from 1 to 254 that minimises
// w1 S1 + w2 S2 over the classes 0..m and m+1..255, w being a class's share
// of all pixels and S the sum over its levels of (level - class mean)^2 times
// that level's share of all pixels. Ties keep the lower m. Multiplied by the
// squared pixel count the criterion is n1 Q1 - s1^2 + n2 Q2 - s2^2 (n pixels,
// s the sum and Q the sum of squares of the levels of a class), which is
// computed exactly in integers, so equal values really tie. An empty
// histogram gives 1.
int AutomaticUpperThreshold(const Histogram& greyHistogram);

// The status text of a preview: "Total area: %.3f%%".
QString TotalAreaText(double percentage);

// Binarize from the displayed image as a command without a dialog (the
// script's BINARIZE()): records the layer for undo (skipped while a script
// runs), binarizes with these thresholds, keeps them with the layer, rebuilds
// the composite and sets `modified`. Nothing without an image.
std::optional<double> BinarizeDocument(int lower, int upper);

// The same with lower 0 and the automatic upper threshold of the displayed
// image's FirstByteGrey histogram.
std::optional<double> BinarizeDocumentAutomatically();
