// The rubber band over the image view while an object is drawn or a
// rectangle is dragged: drawn over the finished picture of each paint, with
// every covered pixel inverted, so it shows on any image.
#pragma once

#include "measure/tool_interaction.h"

#include <QRect>

class QPainter;

// Draws the band with 1-pixel lines, inverting the pixels under it where the
// paint engine can (raster surfaces); elsewhere in black and white dashes.
void DrawRubberBand(QPainter& painter, const RubberBand& band);

// The client pixels the band covers.
QRect RubberBandBounds(const RubberBand& band);
