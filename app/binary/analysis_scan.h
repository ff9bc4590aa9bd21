// The scan of Analyze Objects: every region of the binary layer traced from
// its top-left pixel in row order, checked against the settings, measured (in
// batches, on several threads when asked) and listed as an object in the
// order found. The layer's marks are restored afterwards.
#pragma once

#include "model/binary_layer.h"
#include "model/settings.h"
#include "model/tool_type.h"

// The number of objects made.
int ScanAndListObjects(ToolType type, const AnalysisSettings& settings, BinaryLayer& layer,
                       int width, int height, int threads);
