#include "imaging/sharpen_emboss.h"

#include "imaging/box_sum.h"

#include <climits>
#include <cmath>
#include <vector>

bool SharpenFilter(const NeighbourhoodBuffers& buffers, int n, double factor) {
    if (!std::isfinite(factor) || !ValidBuffers(buffers) || !NormaliseWindowSize(n))
        return false;
    const int64_t area = int64_t(n) * n;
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
                const uint32_t* sums = work.sums.sums();
                const uint8_t* centre = buffers.sourceRow(y);
                for (int i = 0; i < buffers.rowBytes(); ++i) {
                    const int c = centre[i];
                    const int64_t d = int64_t(sums[i]) - area * c;
                    const double value = c - factor * static_cast<double>(d);
                    // Truncation toward zero, then the clamp; comparing first
                    // keeps huge values out of the integer conversion.
                    work.row[i] = value >= 255.0 ? uint8_t(255)
                                  : value <= 0.0 ? uint8_t(0)
                                                 : static_cast<uint8_t>(value);
                }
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

bool EmbossFilter(const NeighbourhoodBuffers& buffers, int n, bool colour) {
    if (!ValidBuffers(buffers) || n < 1)
        return false;
    if (n < INT_MAX)
        n |= 1;
    const int width = buffers.width, height = buffers.height;
    if (width < 3 || height < 3)
        return true; // no pixel has a full neighbourhood
    const EmbossLight light = EmbossLightVector();
    const int64_t nz = 1530 / n;
    const int bpp = buffers.bytesPerPixel;
    // The relief is the first byte of each pixel.
    RunInRowBands(
        height, buffers.rowBytes(), [] { return 0; },
        [&](int, int firstRow, int endRow) {
            for (int y = std::max(firstRow, 1); y < std::min(endRow, height - 1); ++y) {
                const uint8_t* above = buffers.sourceRow(y - 1);
                const uint8_t* middle = buffers.sourceRow(y);
                const uint8_t* below = buffers.sourceRow(y + 1);
                uint8_t* out = buffers.destinationRow(y);
                for (int x = 1; x < width - 1; ++x) {
                    const int l = (x - 1) * bpp, c = x * bpp, r = (x + 1) * bpp;
                    const int64_t nx =
                        (above[l] + middle[l] + below[l]) - (above[r] + middle[r] + below[r]);
                    const int64_t ny =
                        (below[l] + below[c] + below[r]) - (above[l] + above[c] + above[r]);
                    int shade;
                    if (nx == 0 && ny == 0) {
                        shade = light.z;
                    } else {
                        const int64_t d = nx * light.x + ny * light.y + nz * light.z;
                        shade = d < 0 ? 0
                                      : static_cast<int>(static_cast<double>(d) /
                                                         std::sqrt(static_cast<double>(
                                                             nx * nx + ny * ny + nz * nz)));
                    }
                    for (int byte = 0; byte < bpp; ++byte) {
                        if (!buffers.selects(byte))
                            continue;
                        out[c + byte] = colour
                                            ? static_cast<uint8_t>((middle[c + byte] * shade) >> 8)
                                            : static_cast<uint8_t>(shade);
                    }
                }
            }
        });
    return true;
}
