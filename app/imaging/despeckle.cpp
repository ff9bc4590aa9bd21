#include "imaging/despeckle.h"

#include <array>

namespace {

enum class Hull { Raise, Lower };

// One pass over the interior: `in` and `out` point at pixel (0, 0) of framed
// buffers of the same stride; `offset` is the neighbour at +s. The updates
// are written without branches so that the compiler can vectorise the rows.
template <Hull hull, bool second>
void HullPass(const uint8_t* in, uint8_t* out, int width, int height, int stride,
              std::ptrdiff_t offset) {
    for (int y = 0; y < height; ++y) {
        const uint8_t* c = in + static_cast<std::ptrdiff_t>(y) * stride;
        uint8_t* o = out + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const int v = c[x];
            const int p = c[x + offset];
            const int m = c[x - offset];
            int change;
            if constexpr (hull == Hull::Raise)
                change = second ? int(p > v) & int(m >= v) : int(p > v);
            else
                change = second ? int(p < v) & int(m <= v - 2) : int(p <= v - 2);
            o[x] = static_cast<uint8_t>(hull == Hull::Raise ? v + change : v - change);
        }
    }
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
