// Noise Reduction of the binary layer: a fill-and-peel filter on 3 x 3
// windows that fills single holes and notches and removes specks and
// one-pixel bumps, changing a pixel only when its background neighbours form
// at most one group around it (so it never splits or joins regions).
//
// It works on the inverted layer (objects 0, background 255) with moving
// marks: a lowering pass turns background into object and marks the pixels
// with L (starting at 1, rising), a raising pass turns object into background
// and marks them with H (starting at 254, falling); at most 20 passes run, so
// the two mark ranges never meet. The first pass visits every interior pixel;
// the runs of background per row are recorded just before it, and later
// passes visit only columns within one of those runs. The one-pixel frame is
// clear afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

// Ring positions of the eight neighbours, clockwise from the top-left:
// 0 top-left, 1 top, 2 top-right, 3 right, 4 bottom-right, 5 bottom,
// 6 bottom-left, 7 left. A ring pattern has bit k set for position k.
struct NoiseReductionTables {
    std::array<bool, 256> lowering{}; // change when c <= 1 and (z = 8 or z = 5 with 2 corners)
    std::array<bool, 256> raising{};  // change when c <= 1 and (s >= 6 or s = 5 with 2 corners)
};

// c of a ring pattern: the number of 8-connected groups of set positions
// (runs of set edge positions around the ring, plus set corners whose two
// edge neighbours are clear); 0 when all four edges are set.
int RingGroupCount(uint8_t pattern);

NoiseReductionTables BuildNoiseReductionTables();

// Runs the filter on layer bytes (width x height, no gaps). The number of
// passes run (2 to 20; 0 for a layer under 3 pixels either way, which is all
// frame and comes back clear), or nothing with the bytes as they were when
// the size does not match or memory runs out.
std::optional<int> ApplyNoiseReduction(std::span<uint8_t> pixels, int width, int height);

// The Binary menu's Noise Reduction (1272) on the document's layer: nothing
// (false) without a layer; otherwise an undo entry (none while a script
// runs), the filter, the composite rebuilt and `modified` set.
bool NoiseReduction();
