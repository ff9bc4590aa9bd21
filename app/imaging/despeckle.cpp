#include "imaging/despeckle.h"

#include <array>

namespace {

enum class Hull { Raise, Lower };

// One pass over the interior: `in` and `out` point at pixel (0, 0) of framed
// buffers of the same stride; `offset` is the neighbour at +s. The updates
// are branch-free byte arithmetic (v - p is only taken where v > p), and the
// rows run in blocks of 16 so that the compiler vectorises them at -O2.
template <Hull hull, bool second> inline uint8_t HullUpdate(uint8_t v, uint8_t p, uint8_t m) {
    if constexpr (hull == Hull::Raise) {
        if constexpr (second)
            return static_cast<uint8_t>(v + ((p > v) & (m >= v)));
        else
            return static_cast<uint8_t>(v + (p > v));
    } else {
        if constexpr (second) // p < v and m <= v - 2
            return static_cast<uint8_t>(v - ((p < v) & (v > m) & (uint8_t(v - m) >= 2)));
        else // p <= v - 2
            return static_cast<uint8_t>(v - ((v > p) & (uint8_t(v - p) >= 2)));
    }
}

// One row; restrict on the parameters is what lets the compiler vectorise.
template <Hull hull, bool second>
void HullRow(const uint8_t* __restrict c, uint8_t* __restrict o, int width, std::ptrdiff_t offset) {
    constexpr int Block = 16;
    int x = 0;
    for (; x + Block <= width; x += Block)
        for (int k = 0; k < Block; ++k)
            o[x + k] = HullUpdate<hull, second>(c[x + k], c[x + k + offset], c[x + k - offset]);
    for (; x < width; ++x)
        o[x] = HullUpdate<hull, second>(c[x], c[x + offset], c[x - offset]);
}

template <Hull hull, bool second>
void HullPass(const uint8_t* in, uint8_t* out, int width, int height, int stride,
              std::ptrdiff_t offset) {
    for (int y = 0; y < height; ++y)
        HullRow<hull, second>(in + static_cast<std::ptrdiff_t>(y) * stride,
                              out + static_cast<std::ptrdiff_t>(y) * stride, width, offset);
}

template <Hull hull>
void HullStep(FramedChannel& channel, FramedChannel& scratch, std::ptrdiff_t offset) {
    const int stride = channel.stride();
    HullPass<hull, false>(channel.at(0, 0), scratch.at(0, 0), channel.width, channel.height, stride,
                          offset);
    HullPass<hull, true>(scratch.at(0, 0), channel.at(0, 0), channel.width, channel.height, stride,
                         offset);
}

} // namespace

void DespeckleChannel(FramedChannel& channel, FramedChannel& scratch) {
    const std::ptrdiff_t stride = channel.stride();
    // (x step, y step) as byte offsets in the framed buffer.
    const std::array<std::ptrdiff_t, 4> directions = {stride, 1, stride + 1, stride - 1};
    for (const std::ptrdiff_t d : directions) {
        HullStep<Hull::Raise>(channel, scratch, d);
        HullStep<Hull::Raise>(channel, scratch, -d);
        HullStep<Hull::Lower>(channel, scratch, -d);
        HullStep<Hull::Lower>(channel, scratch, d);
    }
}

void DespecklePixels(const PixelView& pixels) {
    if (pixels.width <= 0 || pixels.height <= 0)
        return;
    const std::size_t framed = static_cast<std::size_t>(pixels.width + 2) * (pixels.height + 2);
    FramedChannel channel{pixels.width, pixels.height, std::vector<uint8_t>(framed, 0)};
    FramedChannel scratch{pixels.width, pixels.height, std::vector<uint8_t>(framed, 0)};
    for (int c = 0; c < 3; ++c) {
        for (int y = 0; y < pixels.height; ++y) {
            const uint8_t* in = pixels.row(y) + c;
            uint8_t* out = channel.at(0, y);
            for (int x = 0; x < pixels.width; ++x)
                out[x] = in[3 * x];
        }
        DespeckleChannel(channel, scratch);
        for (int y = 0; y < pixels.height; ++y) {
            const uint8_t* in = channel.at(0, y);
            uint8_t* out = pixels.row(y) + c;
            for (int x = 0; x < pixels.width; ++x)
                out[3 * x] = in[x];
        }
    }
}
