// Despeckle: a hull-based speckle reduction (after Crimmins' geometric
// filter), applied once to each channel. Peaks and pits narrower than two
// pixels along any of four directions are flattened one grey level per hull
// step, so isolated specks fade while edges and broad shapes stay. A raise
// needs only a brighter neighbour, so the dark surroundings of a bright speck
// come up by a level or two while the speck itself loses 16.
#pragma once

#include "imaging/pixel_access.h"

#include <cstdint>
#include <vector>

// One channel with a one-pixel frame of 0 around it: (width + 2) x
// (height + 2) bytes, so neighbours outside the image read 0.
struct FramedChannel {
    int width = 0; // of the image
    int height = 0;
    std::vector<uint8_t> bytes;

    int stride() const { return width + 2; }
    uint8_t* at(int x, int y) {
        return bytes.data() + static_cast<std::ptrdiff_t>(y + 1) * stride() + (x + 1);
    }
};

// The 16 hull steps on one channel. For each direction d of (0, 1), (1, 0),
// (1, 1), (-1, 1) in that order: raise along +d, raise along -d, lower along
// -d, lower along +d. A step along s runs two passes over every pixel, the
// first from the channel into a scratch buffer, the second back; with v the
// centre, P the neighbour at +s and M the one at -s:
//   raise, first pass:  v + 1 when P > v
//   raise, second pass: v + 1 when P > v and M >= v
//   lower, first pass:  v - 1 when P <= v - 2
//   lower, second pass: v - 1 when P < v and M <= v - 2
// `scratch` is a framed buffer of the same size whose frame is 0.
void DespeckleChannel(FramedChannel& channel, FramedChannel& scratch);

// Despeckles every channel of the pixels in place.
void DespecklePixels(const PixelView& pixels);
