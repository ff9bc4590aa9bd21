/*
 * Per-row kernels of the detector: gradient magnitudes from central differences of the smoothed
 * rows, and non-maximum suppression that marks candidates and counts their magnitudes. Each kernel
 * has an SSE2 path for blocks of pixels and a scalar path for the rest, and the SSE2 path rounds
 * step by step as the scalar code does. CannyMagnitudeRow writes the whole row, while
 * CannySuppressRow fills only columns 1 .. width - 2 and leaves the end columns to the caller.
 */
#include "imaging/canny_row_kernels.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Adding 0.5 before truncation rounds to nearest; e.g. gx 3, gy 4 gives squares 25, root 5, and
// 5.5 truncates to 5.
int16_t Magnitude(int gx, int gy) {
    // Each square rounds to single precision on its own before the sum.
    const float squares = static_cast<float>(gx * gx) + static_cast<float>(gy * gy);
    return static_cast<int16_t>(std::sqrt(squares) + 0.5f);
}

// One inner pixel: m is its magnitude, dx, dy its gradient, `at(dx, dy)` the
// magnitude of a ring neighbour.
template <typename At> bool IsCandidate(int m, int dx, int dy, At at) {
    // m is 0 only when both components are 0, so this also keeps the ratio below from dividing 0
    // by 0.
    if (m == 0)
        return false;
    const int ax = std::abs(dx);
    const int ay = std::abs(dy);
    const int sx = (dx > 0) - (dx < 0);
    const int sy = (dy > 0) - (dy < 0);
    int axisX = 0;
    int axisY = 0;
    float r = 0.0f;
    // The larger component picks the axis neighbour and r in [0, 1] weights the diagonal one; e.g.
    // dx 4, dy -2 gives axis (1, 0), diagonal (1, -1), r 0.5.
    if (ax >= ay) {
        axisX = sx;
        r = static_cast<float>(ay) / static_cast<float>(ax);
    } else {
        axisY = sy;
        r = static_cast<float>(ax) / static_cast<float>(ay);
    }
    const float ahead = (1.0f - r) * at(axisX, axisY) + r * at(sx, sy);
    const float behind = (1.0f - r) * at(-axisX, -axisY) + r * at(-sx, -sy);
    const float mf = static_cast<float>(m);
    // Strict beating ahead but only equalling behind means that, of two equal pixels along the
    // gradient, only the one further ahead can pass.
    return mf > ahead && mf >= behind;
}

#if defined(__SSE2__)
// Four int16 values widened to int32 lanes.
inline __m128i Load4(const int16_t* p) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    // Duplicating each int16 into both halves of a 32-bit lane and shifting right arithmetically
    // by 16 leaves it sign-extended.
    return _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
}

inline __m128 Load4f(const int16_t* p) {
    return _mm_cvtepi32_ps(Load4(p));
}

inline __m128 Select(__m128 mask, __m128 a, __m128 b) {
    // Masks come from comparisons, so each lane is all ones (take a) or all zeros (take b).
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

inline __m128i MagnitudesOf(__m128i gx, __m128i gy) {
    const __m128 fx = _mm_cvtepi32_ps(gx);
    const __m128 fy = _mm_cvtepi32_ps(gy);
    // Products of exact integers below 2^16 round once, like the integer
    // square converted to float.
    const __m128 squares = _mm_add_ps(_mm_mul_ps(fx, fx), _mm_mul_ps(fy, fy));
    // cvttps truncates, so the added 0.5 rounds as Magnitude does.
    return _mm_cvttps_epi32(_mm_add_ps(_mm_sqrt_ps(squares), _mm_set1_ps(0.5f)));
}
#endif

} // namespace

void CannyMagnitudeRow(const int16_t* above, const int16_t* row, const int16_t* below, int width,
                       int16_t* magnitude) {
    // A one-pixel row has no horizontal neighbour, so gx is 0.
    if (width == 1) {
        magnitude[0] = Magnitude(0, below[0] - above[0]);
        return;
    }
    // End columns use one-sided differences. The caller passes the edge row itself as above or
    // below at the image's top and bottom.
    magnitude[0] = Magnitude(row[1] - row[0], below[0] - above[0]);
    int x = 1;
#if defined(__SSE2__)
    // A block covers x .. x + 7 and reads row up to x + 8, so it must stop before that passes the
    // last column, which the scalar code handles.
    for (; x + 8 <= width - 1; x += 8) {
        const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x - 1));
        const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + 1));
        const __m128i up = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + x));
        const __m128i down = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x));
        // Smoothed values stay within 255 x 90 = 22950, so these 16-bit differences do not wrap.
        const __m128i gx = _mm_sub_epi16(right, left);
        const __m128i gy = _mm_sub_epi16(down, up);
        const __m128i low = MagnitudesOf(_mm_srai_epi32(_mm_unpacklo_epi16(gx, gx), 16),
                                         _mm_srai_epi32(_mm_unpacklo_epi16(gy, gy), 16));
        const __m128i high = MagnitudesOf(_mm_srai_epi32(_mm_unpackhi_epi16(gx, gx), 16),
                                          _mm_srai_epi32(_mm_unpackhi_epi16(gy, gy), 16));
        // Magnitudes stay within about sqrt(2) x 22950 = 32456, so the saturating pack does not
        // clip them.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(magnitude + x), _mm_packs_epi32(low, high));
    }
#endif
    for (; x < width - 1; ++x)
        magnitude[x] = Magnitude(row[x + 1] - row[x - 1], below[x] - above[x]);
    magnitude[width - 1] =
        Magnitude(row[width - 1] - row[width - 2], below[width - 1] - above[width - 1]);
}

void CannySuppressRow(const int16_t* sAbove, const int16_t* s, const int16_t* sBelow,
                      const int16_t* mAbove, const int16_t* m, const int16_t* mBelow, int width,
                      uint8_t candidate, uint8_t noEdge, uint8_t* out, long long* histogram) {
    // Lets the scalar at() pick the magnitude row with dy in -1 .. 1.
    const int16_t* const rows[3] = {mAbove, m, mBelow};
    int x = 1;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128 one = _mm_set1_ps(1.0f);
    // Four pixels per block, reading m up to x + 4, so the block must end before column width - 1.
    for (; x + 4 <= width - 1; x += 4) {
        const __m128i mi = Load4(m + x);
        const __m128i gx = _mm_sub_epi32(Load4(s + x + 1), Load4(s + x - 1));
        const __m128i gy = _mm_sub_epi32(Load4(sBelow + x), Load4(sAbove + x));
        const __m128i gxSign = _mm_srai_epi32(gx, 31);
        const __m128i gySign = _mm_srai_epi32(gy, 31);
        // x ^ s - s negates exactly the lanes where the sign mask s is all ones.
        const __m128i ax = _mm_sub_epi32(_mm_xor_si128(gx, gxSign), gxSign);
        const __m128i ay = _mm_sub_epi32(_mm_xor_si128(gy, gySign), gySign);
        // All ones where ax >= ay, the scalar test, formed as not (ax < ay).
        const __m128 xDominant =
            _mm_castsi128_ps(_mm_xor_si128(_mm_cmplt_epi32(ax, ay), _mm_set1_epi32(-1)));
        const __m128 fax = _mm_cvtepi32_ps(ax);
        const __m128 fay = _mm_cvtepi32_ps(ay);
        // Lanes without a gradient divide 0 by 0; they are never candidates.
        const __m128 r = _mm_div_ps(Select(xDominant, fay, fax), Select(xDominant, fax, fay));
        const __m128 gxPositive = _mm_castsi128_ps(_mm_cmpgt_epi32(gx, zero));
        const __m128 gyPositive = _mm_castsi128_ps(_mm_cmpgt_epi32(gy, zero));

        const __m128 north = Load4f(mAbove + x);
        const __m128 south = Load4f(mBelow + x);
        const __m128 west = Load4f(m + x - 1);
        const __m128 east = Load4f(m + x + 1);
        const __m128 northWest = Load4f(mAbove + x - 1);
        const __m128 northEast = Load4f(mAbove + x + 1);
        const __m128 southWest = Load4f(mBelow + x - 1);
        const __m128 southEast = Load4f(mBelow + x + 1);
        // Where a gradient component is 0, r is 0 and the diagonal term
        // vanishes, so its choice there does not matter.
        const __m128 axisAhead =
            Select(xDominant, Select(gxPositive, east, west), Select(gyPositive, south, north));
        // Behind mirrors ahead: the opposite axis neighbour and the opposite diagonal.
        const __m128 axisBehind =
            Select(xDominant, Select(gxPositive, west, east), Select(gyPositive, north, south));
        // gy is the row below minus the row above, so a positive gy puts the neighbour ahead in
        // the lower row, e.g. southeast when both components are positive.
        const __m128 diagonalAhead = Select(gyPositive, Select(gxPositive, southEast, southWest),
                                            Select(gxPositive, northEast, northWest));
        const __m128 diagonalBehind = Select(gyPositive, Select(gxPositive, northWest, northEast),
                                             Select(gxPositive, southWest, southEast));
        const __m128 rest = _mm_sub_ps(one, r);
        const __m128 ahead = _mm_add_ps(_mm_mul_ps(rest, axisAhead), _mm_mul_ps(r, diagonalAhead));
        const __m128 behind =
            _mm_add_ps(_mm_mul_ps(rest, axisBehind), _mm_mul_ps(r, diagonalBehind));
        const __m128 mf = _mm_cvtepi32_ps(mi);
        // The m != 0 mask mirrors the scalar early return; the 0/0 lanes give NaN, whose
        // comparisons are false in any case.
        const __m128 isCandidate = _mm_and_ps(
            _mm_and_ps(_mm_cmpgt_ps(mf, ahead), _mm_cmpge_ps(mf, behind)),
            _mm_castsi128_ps(_mm_xor_si128(_mm_cmpeq_epi32(mi, zero), _mm_set1_epi32(-1))));
        const int bits = _mm_movemask_ps(isCandidate);
        for (int j = 0; j < 4; ++j) {
            const int chosen = (bits >> j) & 1;
            out[x + j] = chosen != 0 ? candidate : noEdge;
            // Adding the 0 or 1 bit counts without a branch. m indexes the histogram directly, so
            // the caller needs more bins than the largest magnitude.
            histogram[m[x + j]] += chosen;
        }
    }
#endif
    for (; x < width - 1; ++x) {
        const auto at = [&](int dx, int dy) { return rows[1 + dy][x + dx]; };
        if (IsCandidate(m[x], s[x + 1] - s[x - 1], sBelow[x] - sAbove[x], at)) {
            out[x] = candidate;
            ++histogram[m[x]];
        } else {
            out[x] = noEdge;
        }
    }
}
