/*
 * Runs two neighbourhood filters over NeighbourhoodBuffers. Sharpen takes each row of window sums
 * from ForEachWindowSumRow and turns each byte c into c - factor (sum - area c), with an AVX2 path
 * that must give the same bytes as the plain loop. Emboss keeps three rows of first bytes in a
 * ring, derives surface normals from 3 x 3 differences, and shades them against a fixed light. It
 * then writes that shade, or the source scaled by it, into pixels that have a full neighbourhood.
 * Each AVX2 path is chosen at run time through HasAvx2 and finishes its row with the plain loop.
 */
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
ORVALIS_INLINE_KERNEL uint8_t Sharpened(uint32_t sum, uint8_t centre, double area, double factor) {
    const double c = centre;
    // Example: with centre 100, area 9, sum 990 and factor 0.5, the value is 100 - 0.5 x (990 -
    // 900) = 55. A flat window, where sum equals area x centre, keeps the centre.
    const double value = c - factor * (static_cast<double>(sum) - area * c);
    return static_cast<uint8_t>(static_cast<int>(std::min(std::max(value, 0.0), 255.0)));
}

void SharpenRowPlain(const uint32_t* sums, const uint8_t* centre, uint8_t* out, int first,
                     int count, double area, double factor) {
    // It starts at first so the AVX2 path can hand over the pixels its eight-wide loop left.
    for (int i = first; i < count; ++i)
        out[i] = Sharpened(sums[i], centre[i], area, factor);
}

#if defined(__x86_64__) && defined(__GNUC__)
bool HasAvx2() {
    // Computed on the first call and reused afterwards; the language runs a local static's
    // initialisation once, even with concurrent callers.
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return has;
}

__attribute__((target("avx2"), always_inline)) inline __m128i
SharpenFour(__m128i sum32, __m128i centre32, __m256d areas, __m256d factors) {
    const __m256d c = _mm256_cvtepi32_pd(centre32);
    const __m256d d = _mm256_sub_pd(_mm256_cvtepi32_pd(sum32), _mm256_mul_pd(areas, c));
    const __m256d value = _mm256_sub_pd(c, _mm256_mul_pd(factors, d));
    // This truncates toward zero like the int cast in Sharpened, and the clamp before it keeps
    // every lane in 0..255.
    return _mm256_cvttpd_epi32(
        _mm256_min_pd(_mm256_max_pd(value, _mm256_setzero_pd()), _mm256_set1_pd(255.0)));
}

// Sharpened() eight bytes at a time with four-lane doubles: the same IEEE
// operations in the same order. Sums must stay below 2^31 (signed lanes).
__attribute__((target("avx2"))) void SharpenRowAvx2(const uint32_t* sums, const uint8_t* centre,
                                                    uint8_t* out, int count, double area,
                                                    double factor) {
    const __m256d areas = _mm256_set1_pd(area), factors = _mm256_set1_pd(factor);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i sum = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + i));
        int64_t eight;
        // Eight centre bytes are read as one 64-bit value and widened to eight unsigned 32-bit
        // lanes.
        std::memcpy(&eight, centre + i, 8);
        const __m256i c = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(eight));
        const __m128i a =
            SharpenFour(_mm256_castsi256_si128(sum), _mm256_castsi256_si128(c), areas, factors);
        const __m128i b = SharpenFour(_mm256_extracti128_si256(sum, 1),
                                      _mm256_extracti128_si256(c, 1), areas, factors);
        // Both narrowing steps saturate, but the lanes already hold 0..255, so the values pass
        // unchanged. a's four bytes come before b's, which keeps pixel order in the low eight
        // bytes.
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_setzero_si128());
        const int64_t packed = _mm_cvtsi128_si64(bytes);
        std::memcpy(out + i, &packed, 8);
    }
    // The plain loop finishes the last count % 8 bytes, starting where the vector loop stopped.
    SharpenRowPlain(sums, centre, out, i, count, area, factor);
}
#endif

void SharpenRow(const uint32_t* sums, const uint8_t* centre, uint8_t* out, int count, double area,
                double factor) {
#if defined(__x86_64__) && defined(__GNUC__)
    // A window of area bytes sums to at most area x 255, and the sums can only go through signed
    // 32-bit lanes while that stays below 2^31. So n = 2901 takes the AVX2 path and n = 2902 does
    // not.
    if (area * 255 < 2147483648.0 && HasAvx2()) {
        SharpenRowAvx2(sums, centre, out, count, area, factor);
        return;
    }
#endif
    SharpenRowPlain(sums, centre, out, 0, count, area, factor);
}

} // namespace

bool SharpenFilter(const NeighbourhoodBuffers& buffers, int n, double factor) {
    // Returning false here happens before any row is written.
    if (!std::isfinite(factor) || !ValidBuffers(buffers) || !NormaliseWindowSize(n))
        return false;
    // Sums and area x centre stay below 2^53: the differences are exact.
    const double area = double(n) * n;
    ForEachWindowSumRow(buffers, n, [&](int y, const uint32_t* sums, uint8_t* row) {
        // The count is rowBytes, not width, so every byte of the row, in every channel, goes
        // through SharpenRow.
        SharpenRow(sums, buffers.sourceRow(y), row, buffers.rowBytes(), area, factor);
    });
    return true;
}

EmbossLight EmbossLightVector() {
    const double azimuth = 2.355, elevation = 0.785;
    // Truncation toward zero gives x -127, y 128 and z 180. z is also the shade that every flat
    // pixel receives.
    return EmbossLight{static_cast<int>(std::cos(azimuth) * std::cos(elevation) * 255.9),
                       static_cast<int>(std::sin(azimuth) * std::cos(elevation) * 255.9),
                       static_cast<int>(std::sin(elevation) * 255.9)};
}

namespace {

constexpr int Block = 16;

// The surface normal's x and y of pixels 1 .. width - 2 of a row, from the
// relief rows above, at and below it (one byte per pixel): column sums and
// row differences first, in loops the compiler vectorises.
ORVALIS_ROW_KERNEL void EmbossNormals(const uint8_t* __restrict above,
                                      const uint8_t* __restrict middle,
                                      const uint8_t* __restrict below,
                                      int16_t* __restrict columnSum,
                                      int16_t* __restrict rowDifference, int32_t* __restrict nx,
                                      int32_t* __restrict ny, int width) {
    int x = 0;
    for (; x + Block <= width; x += Block)
        for (int j = x; j < x + Block; ++j) {
            // Column sums reach at most 765 and row differences lie in -255..255, so int16 holds
            // them. The fixed 16-wide inner loop is what lets the compiler vectorise.
            columnSum[j] = static_cast<int16_t>(above[j] + middle[j] + below[j]);
            rowDifference[j] = static_cast<int16_t>(below[j] - above[j]);
        }
    for (; x < width; ++x) {
        columnSum[x] = static_cast<int16_t>(above[x] + middle[x] + below[x]);
        rowDifference[x] = static_cast<int16_t>(below[x] - above[x]);
    }
    // Pixels 1 .. width - 2, in blocks from 1.
    const int inner = width - 2;
    int i = 0;
    for (; i + Block <= inner; i += Block)
        for (int j = i + 1; j < i + 1 + Block; ++j) {
            // nx compares the three-row column sums left and right of the pixel. ny adds the
            // below-minus-above differences of the three columns, so a neighbourhood brighter at
            // the bottom gets a positive ny.
            nx[j] = columnSum[j - 1] - columnSum[j + 1];
            ny[j] = rowDifference[j - 1] + rowDifference[j] + rowDifference[j + 1];
        }
    for (int j = i + 1; j <= inner; ++j) {
        nx[j] = columnSum[j - 1] - columnSum[j + 1];
        ny[j] = rowDifference[j - 1] + rowDifference[j] + rowDifference[j + 1];
    }
}

// The shade of pixels [first, end) of a row. All terms are small integers,
// exact in double; the division and square root are the IEEE operations of
// the definition.
void EmbossShades(const int32_t* nx, const int32_t* ny, uint8_t* shade, int first, int end,
                  EmbossLight light, double nz) {
    for (int x = first; x < end; ++x) {
        const double a = nx[x], b = ny[x];
        const double d = a * light.x + b * light.y + nz * light.z;
        // A normal facing away from the light (d < 0) gives 0. Otherwise the light's component
        // along the unit normal is truncated to an integer.
        const int value = d < 0 ? 0 : static_cast<int>(d / std::sqrt(a * a + b * b + nz * nz));
        // A flat neighbourhood takes light.z directly. That is the same value the formula gives
        // for a positive nz, since d / |normal| = nz light.z / nz.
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
    // Four pixels per step, from x = 1 while x + 3 stays below width - 1. EmbossShades then
    // finishes the rest, up to width - 2.
    for (; x + 4 <= width - 1; x += 4) {
        const __m128i a32 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nx + x));
        const __m128i b32 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ny + x));
        const __m256d a = _mm256_cvtepi32_pd(a32), b = _mm256_cvtepi32_pd(b32);
        const __m256d d = _mm256_add_pd(
            _mm256_add_pd(_mm256_mul_pd(a, lightX), _mm256_mul_pd(b, lightY)), lightZ);
        const __m256d norm = _mm256_sqrt_pd(
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(a, a), _mm256_mul_pd(b, b)), nz2));
        // Negative quotients truncate to negative integers, and the max with zero turns them into
        // the 0 of the scalar code.
        __m128i value = _mm_max_epi32(_mm256_cvttpd_epi32(_mm256_div_pd(d, norm)), zero);
        // nx and ny are both zero exactly when their bitwise OR is zero; those lanes take light.z.
        const __m128i isFlat = _mm_cmpeq_epi32(_mm_or_si128(a32, b32), zero);
        value = _mm_blendv_epi8(value, flat, isFlat);
        // The values are in 0..255, so the saturating packs keep them, and the low four bytes are
        // the four shades.
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(value, value), zero);
        const int32_t four = _mm_cvtsi128_si32(bytes);
        std::memcpy(shade + x, &four, 4);
    }
    EmbossShades(nx, ny, shade, x, width - 1, light, nz);
}

#endif

// The first byte of each of `width` three-byte pixels, and the reverse:
// each shade into the three bytes of pixels [first, end). Byte shuffles on
// AVX2 machines, plain loops otherwise.
void FirstBytesPlain(const uint8_t* in, uint8_t* out, int first, int width) {
    for (int x = first; x < width; ++x)
        out[x] = in[3 * x];
}

void SpreadShadesPlain(const uint8_t* shade, uint8_t* out, int first, int end) {
    for (int x = first; x < end; ++x)
        out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = shade[x];
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void FirstBytesAvx2(const uint8_t* in, uint8_t* out, int width) {
    const __m128i pick0 = _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i pick1 =
        _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1);
    const __m128i pick2 =
        _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13);
    int x = 0;
    // Sixteen pixels are 48 bytes, read as three 16-byte loads. The OR of the three shuffles gives
    // their sixteen first bytes, and no load reaches past the row's last pixel.
    for (; x + 16 <= width; x += 16) {
        const uint8_t* p = in + 3 * x;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
        const __m128i bytes =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, pick0), _mm_shuffle_epi8(b, pick1)),
                         _mm_shuffle_epi8(c, pick2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), bytes);
    }
    FirstBytesPlain(in, out, x, width);
}

__attribute__((target("avx2"))) void SpreadShadesAvx2(const uint8_t* shade, uint8_t* out, int first,
                                                      int end) {
    const __m128i spread0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    const __m128i spread1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    const __m128i spread2 =
        _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
    int x = first;
    // Each step turns 16 shades into 48 output bytes, exactly the three bytes of 16 pixels, so
    // nothing at or past pixel end is written.
    for (; x + 16 <= end; x += 16) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shade + x));
        uint8_t* p = out + 3 * x;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_shuffle_epi8(s, spread0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), _mm_shuffle_epi8(s, spread1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), _mm_shuffle_epi8(s, spread2));
    }
    SpreadShadesPlain(shade, out, x, end);
}
#endif

void FirstBytes(const uint8_t* in, uint8_t* out, int width) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (HasAvx2()) {
        FirstBytesAvx2(in, out, width);
        return;
    }
#endif
    FirstBytesPlain(in, out, 0, width);
}

void SpreadShades(const uint8_t* shade, uint8_t* out, int first, int end) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (HasAvx2()) {
        SpreadShadesAvx2(shade, out, first, end);
        return;
    }
#endif
    SpreadShadesPlain(shade, out, first, end);
}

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
    // Window sizes become odd: 4 becomes 5 and 5 stays. INT_MAX is left alone because it is
    // already odd.
    if (n < INT_MAX)
        n |= 1;
    const int width = buffers.width, height = buffers.height;
    // A full 3 x 3 neighbourhood needs at least 3 pixels on both sides, so smaller images succeed
    // with nothing written.
    if (width < 3 || height < 3)
        return true; // no pixel has a full neighbourhood
    const EmbossLight light = EmbossLightVector();
    // This is integer division: n = 3 gives 510 and n = 5 gives 306. A larger window gives a
    // smaller nz, so nx and ny weigh more against it.
    const double nz = 1530 / n;
    const int bpp = buffers.bytesPerPixel;
    // With three bytes per pixel the full mask is 7. Only then, and without colour, can
    // SpreadShades write the whole row.
    const bool allBytes = buffers.selectedBytes() == (1 << bpp) - 1;
    RunInRowBands(
        height, buffers.rowBytes(),
        [&] {
            // The workspace lambda sizes each scratch row to width, and the relief ring holds
            // three such rows.
            struct Workspace {
                std::vector<uint8_t> relief; // three rows of first bytes
                std::vector<int16_t> columnSum, rowDifference;
                std::vector<int32_t> nx, ny;
                std::vector<uint8_t> shade;
            };
            return Workspace{std::vector<uint8_t>(3 * static_cast<std::size_t>(width)),
                             std::vector<int16_t>(width),
                             std::vector<int16_t>(width),
                             std::vector<int32_t>(width),
                             std::vector<int32_t>(width),
                             std::vector<uint8_t>(width)};
        },
        [&](auto& work, int firstRow, int endRow) {
            // Row r lives in slot r % 3, so rows y - 1, y and y + 1 always take different slots.
            // For y = 5 they are slots 1, 2 and 0, and extracting row 6 overwrites row 3, which is
            // no longer needed.
            auto reliefRow = [&](int r) { return work.relief.data() + (r % 3) * width; };
            auto extract = [&](int r) {
                const uint8_t* in = buffers.sourceRow(r);
                uint8_t* out = reliefRow(r);
                // Three-byte pixels take the shuffle path; other sizes pick every bpp-th byte.
                if (bpp == 3) {
                    FirstBytes(in, out, width);
                    return;
                }
                for (int x = 0; x < width; ++x)
                    out[x] = in[x * bpp];
            };
            // The first and last rows lack a row above or below and are never written, so a band
            // starting at 0 begins at 1.
            const int first = std::max(firstRow, 1), end = std::min(endRow, height - 1);
            if (first < end) {
                // The ring is primed with the two rows before the first one. After that each
                // iteration extracts only row y + 1, so a band reads its neighbour rows even
                // across band edges.
                extract(first - 1);
                extract(first);
            }
            for (int y = first; y < end; ++y) {
                extract(y + 1);
                EmbossNormals(reliefRow(y - 1), reliefRow(y), reliefRow(y + 1),
                              work.columnSum.data(), work.rowDifference.data(), work.nx.data(),
                              work.ny.data(), width);
                Shades(work.nx.data(), work.ny.data(), work.shade.data(), width, light, nz);
                const uint8_t* shade = work.shade.data();
                const uint8_t* in = buffers.sourceRow(y);
                uint8_t* out = buffers.destinationRow(y);
                // The fast path writes the shade into all three bytes of pixels 1 .. width - 2 at
                // once.
                if (!colour && allBytes && bpp == 3) {
                    SpreadShades(shade, out, 1, width - 1);
                    continue;
                }
                // Column 0 and the last column are never written, and unselected bytes are left as
                // the destination holds them.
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
