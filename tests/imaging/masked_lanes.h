// The calling form of the neighbourhood routines with several bytes per pixel
// and a channel mask, checked against an oracle that filters one grey image.
#pragma once

#include "imaging/neighbourhood_buffers.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace imaging_test {

struct LaneLayout {
    int bpp;
    ChannelMask mask;
};

// Runs `run` (bool(const NeighbourhoodBuffers&)) from a random source of
// width x height pixels of the layout's bytes per pixel, rows padded to an
// odd stride, into a random destination. Every selected byte lane must equal
// `oracle` (QImage(const QImage&)) of that lane as a grey image; the other
// lanes and the row padding keep the destination's bytes. With `zeroOneIn`
// above 0, about one source byte in that many is 0.
template <typename Run, typename Oracle>
void ExpectMaskedLanesFiltered(const LaneLayout& layout, int width, int height, uint32_t seed,
                               int zeroOneIn, Run run, Oracle oracle) {
    const int stride = width * layout.bpp + 5; // not a multiple of anything
    std::vector<uint8_t> source(stride * height), destination(stride * height);
    std::mt19937 random(seed);
    for (uint8_t& b : source)
        b = uint8_t(zeroOneIn > 0 && random() % zeroOneIn == 0 ? 0 : random());
    for (uint8_t& b : destination)
        b = uint8_t(random());
    const std::vector<uint8_t> before = destination;
    const NeighbourhoodBuffers buffers{source.data(), width,  height, destination.data(),
                                       layout.bpp,    stride, stride, layout.mask};
    ASSERT_TRUE(run(buffers));
    for (int byte = 0; byte < layout.bpp; ++byte) {
        QImage lane(width, height, QImage::Format_BGR888);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                std::fill_n(lane.scanLine(y) + 3 * x, 3,
                            source[y * stride + x * layout.bpp + byte]);
        const QImage expected = oracle(lane);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::size_t at = y * stride + x * layout.bpp + byte;
                const uint8_t want =
                    (layout.mask >> byte) & 1 ? expected.constScanLine(y)[3 * x] : before[at];
                ASSERT_EQ(destination[at], want)
                    << "bpp " << layout.bpp << " byte " << byte << " at " << x << "," << y;
            }
    }
    for (int y = 0; y < height; ++y) // the bytes after each row
        for (int i = width * layout.bpp; i < stride; ++i)
            ASSERT_EQ(destination[y * stride + i], before[y * stride + i]);
}

} // namespace imaging_test
