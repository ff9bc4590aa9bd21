#include "imaging/sharpen_emboss.h"

#include "imaging/box_sum.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// c - factor (sum - area c), truncated toward zero and clamped. Clamping
// the real value first gives the same byte (truncation maps [0, 255] into
// itself and sends everything below 0 to 0 or less), needs no branch and
// keeps huge values out of the integer conversion.
ORVALIS_ROW_KERNEL void SharpenRow(const uint32_t* __restrict sums,
                                   const uint8_t* __restrict centre, uint8_t* __restrict out,
                                   int count, double area, double factor) {
    constexpr int Block = 16;
    auto one = [&](int i) {
        const double c = centre[i];
        const double value = c - factor * (static_cast<double>(sums[i]) - area * c);
        out[i] = static_cast<uint8_t>(static_cast<int>(std::min(std::max(value, 0.0), 255.0)));
    };
    int i = 0;
    for (; i + Block <= count; i += Block)
        for (int j = 0; j < Block; ++j)
            one(i + j);
    for (; i < count; ++i)
        one(i);
}

} // namespace

bool SharpenFilter(const NeighbourhoodBuffers& buffers, int n, double factor) {
    if (!std::isfinite(factor) || !ValidBuffers(buffers) || !NormaliseWindowSize(n))
        return false;
    // Sums and area x centre stay below 2^53: the differences are exact.
    const double area = double(n) * n;
    RunInRowBands(
        buffers.height, buffers.rowBytes(),
        [&] {
            struct Workspace {
                WindowSumRows sums;
                std::vector<uint8_t> row;
            };
            return Workspace{WindowSumRows(buffers, n), std::vector<uint8_t>(buffers.rowBytes())};
        },
        [&](auto& work, int firstRow, int endRow) {
            for (int y = firstRow; y < endRow; ++y) {
                if (y == firstRow)
                    work.sums.start(y);
                else
                    work.sums.next();
                SharpenRow(work.sums.sums(), buffers.sourceRow(y), work.row.data(),
                           buffers.rowBytes(), area, factor);
                StoreRow(buffers, y, work.row.data());
            }
        });
    return true;
}

EmbossLight EmbossLightVector() {
    const double azimuth = 2.355, elevation = 0.785;
    return EmbossLight{static_cast<int>(std::cos(azimuth) * std::cos(elevation) * 255.9),
                       static_cast<int>(std::sin(azimuth) * std::cos(elevation) * 255.9),
                       static_cast<int>(std::sin(elevation) * 255.9)};
}

namespace {

constexpr int Block = 16;

// The surface normal's x and y of pixels 1 .. width - 2 of a row, from the
// relief rows above, at and below it (one byte per pixel).
ORVALIS_ROW_KERNEL void EmbossNormals(const uint8_t* __restrict above,
                                      const uint8_t* __restrict middle,
                                      const uint8_t* __restrict below, int32_t* __restrict nx,
                                      int32_t* __restrict ny, int width) {
    auto one = [&](int x) {
        nx[x] = (above[x - 1] + middle[x - 1] + below[x - 1]) -
                (above[x + 1] + middle[x + 1] + below[x + 1]);
        ny[x] = (below[x - 1] + below[x] + below[x + 1]) - (above[x - 1] + above[x] + above[x + 1]);
    };
    int x = 1;
    for (; x + Block <= width - 1; x += Block)
        for (int j = 0; j < Block; ++j)
            one(x + j);
    for (; x < width - 1; ++x)
        one(x);
}

// The shade of pixels 1 .. width - 2. All terms are small integers, exact in
// double; the division and square root are the IEEE operations of the
// definition, vectorised or not.
// sqrt of a sum of squares never sets errno; saying so lets it vectorise.
[[gnu::optimize("no-math-errno")]] ORVALIS_ROW_KERNEL void
EmbossShades(const int32_t* __restrict nx, const int32_t* __restrict ny, uint8_t* __restrict shade,
             int width, EmbossLight light, double nz) {
    const double lightX = light.x, lightY = light.y, lightZ = light.z;
    auto one = [&](int x) {
        const double a = nx[x], b = ny[x];
        const double d = a * lightX + b * lightY + nz * lightZ;
        const double lit = d / std::sqrt(a * a + b * b + nz * nz);
        const int value = d < 0 ? 0 : static_cast<int>(lit);
        shade[x] = static_cast<uint8_t>((nx[x] == 0 && ny[x] == 0) ? light.z : value);
    };
    int x = 1;
    for (; x + Block <= width - 1; x += Block)
        for (int j = 0; j < Block; ++j)
            one(x + j);
    for (; x < width - 1; ++x)
        one(x);
}

} // namespace

bool EmbossFilter(const NeighbourhoodBuffers& buffers, int n, bool colour) {
    if (!ValidBuffers(buffers) || n < 1)
        return false;
    if (n < INT_MAX)
        n |= 1;
    const int width = buffers.width, height = buffers.height;
    if (width < 3 || height < 3)
        return true; // no pixel has a full neighbourhood
    const EmbossLight light = EmbossLightVector();
    const double nz = 1530 / n;
    const int bpp = buffers.bytesPerPixel;
    const bool allBytes = buffers.selectedBytes() == (1 << bpp) - 1;
    RunInRowBands(
        height, buffers.rowBytes(),
        [&] {
            struct Workspace {
                std::vector<uint8_t> relief; // three rows of first bytes
                std::vector<int32_t> nx, ny;
                std::vector<uint8_t> shade;
            };
            return Workspace{std::vector<uint8_t>(3 * static_cast<std::size_t>(width)),
                             std::vector<int32_t>(width), std::vector<int32_t>(width),
                             std::vector<uint8_t>(width)};
        },
        [&](auto& work, int firstRow, int endRow) {
            auto reliefRow = [&](int r) { return work.relief.data() + (r % 3) * width; };
            auto extract = [&](int r) {
                const uint8_t* in = buffers.sourceRow(r);
                uint8_t* out = reliefRow(r);
                for (int x = 0; x < width; ++x)
                    out[x] = in[x * bpp];
            };
            const int first = std::max(firstRow, 1), end = std::min(endRow, height - 1);
            if (first < end) {
                extract(first - 1);
                extract(first);
            }
            for (int y = first; y < end; ++y) {
                extract(y + 1);
                EmbossNormals(reliefRow(y - 1), reliefRow(y), reliefRow(y + 1), work.nx.data(),
                              work.ny.data(), width);
                EmbossShades(work.nx.data(), work.ny.data(), work.shade.data(), width, light, nz);
                const uint8_t* shade = work.shade.data();
                const uint8_t* in = buffers.sourceRow(y);
                uint8_t* out = buffers.destinationRow(y);
                if (!colour && allBytes && bpp == 3) {
                    for (int x = 1; x < width - 1; ++x)
                        out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = shade[x];
                    continue;
                }
                for (int x = 1; x < width - 1; ++x)
                    for (int byte = 0; byte < bpp; ++byte) {
                        if (!buffers.selects(byte))
                            continue;
                        const int at = x * bpp + byte;
                        out[at] =
                            colour ? static_cast<uint8_t>((in[at] * shade[x]) >> 8) : shade[x];
                    }
            }
        });
    return true;
}
