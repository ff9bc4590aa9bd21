// Fills the polygon of an accepted region into the layer, so that nothing
// inside it (holes and the regions within them) starts another boundary.
#pragma once

#include "binary/boundary_tracer.h"

#include <QPoint>

#include <cstdint>
#include <span>
#include <vector>

// Buffers MarkPolygonInterior reuses from call to call.
struct PolygonFillScratch {
    std::vector<int32_t> rowOffsets;
    std::vector<int32_t> crossings;
};

// Sets to `mark` every byte of `layer` whose pixel lies inside the polygon
// through `vertices` (integer pixel positions, closing edge implicit), by the
// even-odd rule with the pixel sampled at its own integer position (x, y):
// the pixel grid the vertices live on, so a polygon traced along pixels
// covers every pixel it encloses. Pixels exactly on an edge may or may not be
// set; for a traced outline they are the outline's own pixels, which the
// trace has marked already. Needs at least three vertices inside the layer.
//
// Work: one step per row an edge spans plus one per pixel set; memory: one
// entry per row of the polygon's height and per edge crossing.
void MarkPolygonInterior(const LayerPixels& layer, std::span<const QPoint> vertices, uint8_t mark,
                         PolygonFillScratch& scratch);
