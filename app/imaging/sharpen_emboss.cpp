#include "imaging/sharpen_emboss.h"

#include "imaging/box_sum.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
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
                uint8_t* row = OutputRow(buffers, y, work.row.data());
                SharpenRow(work.sums.sums(), buffers.sourceRow(y), row, buffers.rowBytes(), area,
                           factor);
                StoreRow(buffers, y, row);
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

// The shade of pixels [first, end) of a row. All terms are small integers,
// exact in double; the division and square root are the IEEE operations of
// the definition.
void EmbossShades(const int32_t* nx, const int32_t* ny, uint8_t* shade, int first, int end,
                  EmbossLight light, double nz) {
    for (int x = first; x < end; ++x) {
        const double a = nx[x], b = ny[x];
        const double d = a * light.x + b * light.y + nz * light.z;
        const int value = d < 0 ? 0 : static_cast<int>(d / std::sqrt(a * a + b * b + nz * nz));
        shade[x] = static_cast<uint8_t>((nx[x] == 0 && ny[x] == 0) ? light.z : value);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// EmbossShades four pixels at a time. The same IEEE operations on the same
// exact integers give the same bytes: d < 0 makes the quotient negative, and
// its truncation clamped at 0 is the 0 of the definition.
__attribute__((target("avx2"))) void EmbossShadesAvx2(const int32_t* nx, const int32_t* ny,
                                                      uint8_t* shade, int width, EmbossLight light,
                                                      double nz) {
    const __m256d lightX = _mm256_set1_pd(light.x), lightY = _mm256_set1_pd(light.y);
    const __m256d lightZ = _mm256_set1_pd(nz * light.z), nz2 = _mm256_set1_pd(nz * nz);
    const __m128i zero = _mm_setzero_si128(), flat = _mm_set1_epi32(light.z);
    int x = 1;
    for (; x + 4 <= width - 1; x += 4) {
        const __m128i a32 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nx + x));
        const __m128i b32 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ny + x));
        const __m256d a = _mm256_cvtepi32_pd(a32), b = _mm256_cvtepi32_pd(b32);
        const __m256d d = _mm256_add_pd(
            _mm256_add_pd(_mm256_mul_pd(a, lightX), _mm256_mul_pd(b, lightY)), lightZ);
        const __m256d norm = _mm256_sqrt_pd(
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(a, a), _mm256_mul_pd(b, b)), nz2));
        __m128i value = _mm_max_epi32(_mm256_cvttpd_epi32(_mm256_div_pd(d, norm)), zero);
        const __m128i isFlat = _mm_cmpeq_epi32(_mm_or_si128(a32, b32), zero);
        value = _mm_blendv_epi8(value, flat, isFlat);
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(value, value), zero);
        const int32_t four = _mm_cvtsi128_si32(bytes);
        std::memcpy(shade + x, &four, 4);
    }
    EmbossShades(nx, ny, shade, x, width - 1, light, nz);
}

bool HasAvx2() {
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return has;
}
#endif

void Shades(const int32_t* nx, const int32_t* ny, uint8_t* shade, int width, EmbossLight light,
            double nz) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (HasAvx2()) {
        EmbossShadesAvx2(nx, ny, shade, width, light, nz);
        return;
    }
#endif
    EmbossShades(nx, ny, shade, 1, width - 1, light, nz);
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
                Shades(work.nx.data(), work.ny.data(), work.shade.data(), width, light, nz);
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
