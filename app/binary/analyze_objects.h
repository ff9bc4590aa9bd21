// Analyze Objects: turns the regions of the binary layer into Area or Circle
// objects.
#pragma once

#include "model/settings.h"

#include <functional>
#include <optional>

// Runs over the document's binary layer (nothing happens without one, or when
// its size is not the image's):
// - scans rows 1 to height - 2, columns 1 to width - 2; a byte 255 whose left
//   neighbour is 0 starts a boundary (TraceBoundary), so a region reaching
//   column 0 everywhere, or lying in the outer one-pixel frame only, is never
//   found;
// - simplifies the boundary (SimplifyBoundary) and rejects the region when
//   excludeBorderObjects is set and a vertex lies on the image's edge, or by
//   the size limits that are on (calibrated area and length of the polygon,
//   PolygonMeasures; limits inclusive);
// - makes an object of `type` for an accepted region: an Area with the
//   vertices as its points, or, for Circle, the circle FitCenter fits to the
//   vertices, kept as (center x, center y - R) and (center x, center y) with R
//   the mean distance from the center to the vertices in pixels (no object
//   when the fit fails). Objects are finalised in the order their start
//   pixels are met, so the list shows the last one found first; only the
//   first accepted region asks for an "object added" undo entry;
// - without objectsContainObjects, fills each accepted region's polygon (more
//   than two vertices) into the layer, holes included, so nothing inside it
//   starts another boundary; those pixels stay set afterwards.
// Boundary pixels are marked during the run and set to 255 again by its end
// (rows the scan has passed as it goes), so rejected regions come back as
// they were. A boundary too long to hold is abandoned and the scan goes on.
// Objects are made a batch of regions after their region is found, in the
// same order; nothing about them depends on the layer.
// The objects' measures are computed on up to four threads (one per core),
// in batches of regions, while the calling thread goes on scanning; objects
// are still listed one by one, in order, on the calling thread.
// Returns the number of objects made.
int AnalyzeObjects(ToolType type, const AnalysisSettings& settings);

// The same on exactly `threads` threads (at least one): with one, everything
// happens on the calling thread; with more, the calling thread scans and
// lists while threads - 1 others measure. The result does not depend on it.
int AnalyzeObjects(ToolType type, const AnalysisSettings& settings, int threads);

// The Analyze Objects dialog, supplied by the GUI: shown with the current
// settings, it returns the settings to store on OK and nothing on Cancel.
using AnalysisDialog = std::function<std::optional<AnalysisSettings>(const AnalysisSettings&)>;

// Command 1278. Without a layer nothing happens (false). Otherwise a "binary
// layer changed" undo entry is recorded first (none while a script runs), so
// also when the dialog is cancelled; on OK the settings are stored and
// AnalyzeObjects runs with their object type. Either way the composite is
// rebuilt and the document marked modified. A null dialog counts as Cancel.
bool AnalyzeObjectsCommand(const AnalysisDialog& dialog);
