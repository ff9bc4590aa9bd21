// The two red lines of the Histogram dialogs (Stretch Histogram and
// Binarization) and how the mouse drags them.
#pragma once

#include "imaging/level_operations.h"

enum class HistogramLine { None, Lower, Upper };

// The level under the pointer of a drawing whose 256 levels span innerWidth
// pixels from `left`: ((mouse x - left - 1) x 256) / inner width. -1 for an
// empty drawing.
int PointedHistogramLevel(int mouseX, int left, int innerWidth);

// A press grabs the lower line when the pointed level is within 1 of it,
// otherwise the upper line when within 1 of that, otherwise nothing.
HistogramLine GrabHistogramLine(Levels levels, int level);

// While dragging, the lower line follows levels with 0 <= level < upper, the
// upper one levels with lower < level < 256; other levels leave the line
// where it is. True when a line moved.
bool DragHistogramLine(Levels& levels, HistogramLine line, int level);
