// Dilate, erode, open and close of the binary layer with the 3 x 3 square.
//
// Border rule: a frame two pixels wide (the first and last two rows and
// columns) is cleared once, before the first pass, and a pass changes only
// pixels with 1 <= x <= width - 2 and 1 <= y <= height - 2. So row and column
// 1 can be set by a dilation but row and column 0 and the last row and column
// stay clear. This differs from OpenCV's border handling, which pads the
// image; inside the frame the results are the same as cv::dilate and
// cv::erode with a 3 x 3 rectangle.
#pragma once

#include <cstdint>
#include <span>

enum class MorphologyKind : int {
    Dilate = 1,
    Erode = 2,
    Close = 3, // dilate, then erode
    Open = 4,  // erode, then dilate
};

// One pass from `source` into `destination` (both width x height, no gaps):
// for every pixel inside the one-pixel border, with n the number of non-zero
// bytes of its 3 x 3 neighbourhood, dilate makes it 255 when n > 0 and erode
// makes it 0 when n < 9; every other byte is copied.
enum class MorphologyPass { Dilate, Erode };
void RunMorphologyPass(std::span<const uint8_t> source, std::span<uint8_t> destination, int width,
                       int height, MorphologyPass pass);

// Clears the frame and runs the passes of `kind` on the layer bytes. False,
// with the bytes as they were, when the work copy cannot be allocated or the
// size does not match.
bool ApplyMorphology(std::span<uint8_t> pixels, int width, int height, MorphologyKind kind);

// The Binary menu's Dilate (1274), Erode (1273), Open (1275) and Close
// (1276) on the document's layer: nothing (false) without a layer; otherwise
// an undo entry (none while a script runs), the operation, the composite
// rebuilt and `modified` set.
bool Morphology(MorphologyKind kind);
