#include "imaging/luma_threshold.h"

#include "imaging/neighbourhood_buffers.h"
#include "model/document.h"

#include <algorithm>
#include <new>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// 1000 x LumaGrey's numerator is 222 R + 707 G + 71 B; grey g lies in
// [lower, upper] exactly when that sum lies in [1000 lower, 1000 upper + 999],
// so no division is needed. With `low` <= `high`, one unsigned comparison
// tells: sum - low <= high - low.
ORVALIS_INLINE_KERNEL bool InRange(const uint8_t* pixel, uint32_t low, uint32_t range) {
    const uint32_t sum = 222u * pixel[2] + 707u * pixel[1] + 71u * pixel[0];
    return sum - low <= range;
}

#if defined(__x86_64__)
// Sixteen pixels at a time with SSE2: each 32-bit lane takes one pixel's
// bytes (B, G, R and a byte of the next pixel, gathered from four shifted
// copies of a 16-byte load), pmaddwd sums 71 B + 222 R from the 16-bit halves
// [B, R] and 707 G from [G, 0] exactly, and the range test is a signed
// comparison after moving `low` to INT32_MIN. Processors with AVX2 take the
// shorter path below instead.
constexpr int PrefetchDistance = 1024; // bytes

struct LumaConstants {
    __m128i lane[4] = {_mm_setr_epi32(-1, 0, 0, 0), _mm_setr_epi32(0, -1, 0, 0),
                       _mm_setr_epi32(0, 0, -1, 0), _mm_setr_epi32(0, 0, 0, -1)};
    __m128i halves = _mm_set1_epi32(0x00FF00FF);
    __m128i blueRed = _mm_set1_epi32((222 << 16) | 71);
    __m128i green = _mm_set1_epi32(707);
    __m128i bias;
    __m128i bound;

    LumaConstants(uint32_t low, uint32_t range)
        : bias(_mm_set1_epi32(static_cast<int32_t>(0x80000000u - low))),
          bound(_mm_set1_epi32(static_cast<int32_t>(0x80000000u + range))) {}
};

// The four pixels starting at `at`: lanes all ones where a pixel is not set.
ORVALIS_INLINE_KERNEL __m128i OutsideFour(const uint8_t* at, const LumaConstants& c) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i bgr = _mm_or_si128(
        _mm_or_si128(_mm_and_si128(v, c.lane[0]), _mm_and_si128(_mm_slli_si128(v, 1), c.lane[1])),
        _mm_or_si128(_mm_and_si128(_mm_slli_si128(v, 2), c.lane[2]),
                     _mm_and_si128(_mm_slli_si128(v, 3), c.lane[3])));
    const __m128i br = _mm_and_si128(bgr, c.halves);
    const __m128i g = _mm_and_si128(_mm_srli_epi32(bgr, 8), c.halves);
    const __m128i sum = _mm_add_epi32(_mm_madd_epi16(br, c.blueRed), _mm_madd_epi16(g, c.green));
    return _mm_cmpgt_epi32(_mm_add_epi32(sum, c.bias), c.bound);
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define ORVALIS_LUMA_AVX2 1
bool HasAvx2() {
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return has;
}

// Sixteen pixels at a time with AVX2: each 128-bit lane holds four pixels
// (12 bytes of a 16-byte load); one byte shuffle spreads their B and R into
// the 16-bit halves of 32-bit lanes and another their G, so two pmaddwd give
// 71 B + 222 R and 707 G exactly.
struct LumaConstantsAvx2 {
    __m256i blueRed, green, blueRedWeights, greenWeight, bias, bound;
};

__attribute__((target("avx2"))) LumaConstantsAvx2 MakeLumaConstantsAvx2(uint32_t low,
                                                                        uint32_t range) {
    return {_mm256_setr_epi8(0, -1, 2, -1, 3, -1, 5, -1, 6, -1, 8, -1, 9, -1, 11, -1, 0, -1, 2, -1,
                             3, -1, 5, -1, 6, -1, 8, -1, 9, -1, 11, -1),
            _mm256_setr_epi8(1, -1, -1, -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1, 1, -1,
                             -1, -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1),
            _mm256_set1_epi32((222 << 16) | 71), _mm256_set1_epi32(707),
            _mm256_set1_epi32(static_cast<int32_t>(0x80000000u - low)),
            _mm256_set1_epi32(static_cast<int32_t>(0x80000000u + range))};
}

// Pixels 0-3 and 4-7 from `at`: lanes all ones where a pixel is not set.
__attribute__((target("avx2"), always_inline)) inline __m256i
OutsideEight(const uint8_t* at, const LumaConstantsAvx2& c) {
    const __m256i v = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(at + 12),
                                          reinterpret_cast<const __m128i*>(at));
    const __m256i sum =
        _mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(v, c.blueRed), c.blueRedWeights),
                         _mm256_madd_epi16(_mm256_shuffle_epi8(v, c.green), c.greenWeight));
    return _mm256_cmpgt_epi32(_mm256_add_epi32(sum, c.bias), c.bound);
}

// Returns the number of pixels done; adds the set ones to `set`.
__attribute__((target("avx2"))) int ThresholdRowAvx2(const uint8_t* pixel, uint8_t* out,
                                                     int count, uint32_t low, uint32_t range,
                                                     int64_t& set) {
    const LumaConstantsAvx2 constants = MakeLumaConstantsAvx2(low, range);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m128i ones = _mm_set1_epi8(1), zero = _mm_setzero_si128();
    __m128i counts = zero;
    int x = 0;
    // The last load of a block reads 4 bytes beyond its 48.
    for (; x + 18 <= count; x += 16) {
        const uint8_t* at = pixel + 3 * x;
        _mm_prefetch(reinterpret_cast<const char*>(at) + PrefetchDistance, _MM_HINT_T0);
        // Lanes of words: pixels 0-3 and 8-11, then 4-7 and 12-15.
        const __m256i words =
            _mm256_packs_epi32(OutsideEight(at, constants), OutsideEight(at + 24, constants));
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packs_epi16(words, words), order);
        const __m128i inside =
            _mm_andnot_si128(_mm256_castsi256_si128(bytes), _mm_set1_epi8(-1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), inside);
        counts = _mm_add_epi64(counts, _mm_sad_epu8(_mm_and_si128(inside, ones), zero));
    }
    set += _mm_cvtsi128_si64(counts) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(counts, counts));
    return x;
}
#endif

// Layer bytes for `count` pixels of one row; returns how many are set.
ORVALIS_ROW_KERNEL int64_t ThresholdRow(const uint8_t* pixel, uint8_t* out, int count, uint32_t low,
                                        uint32_t range) {
    int x = 0;
    int64_t set = 0;
#if defined(ORVALIS_LUMA_AVX2)
    if (HasAvx2())
        x = ThresholdRowAvx2(pixel, out, count, low, range, set);
#endif
#if defined(__x86_64__)
    const LumaConstants constants(low, range);
    const __m128i ones = _mm_set1_epi8(1), zero = _mm_setzero_si128();
    __m128i counts = zero;
    // The last load of a block reads 4 bytes beyond its 48.
    for (; x + 18 <= count; x += 16) {
        const uint8_t* at = pixel + 3 * x;
        // The hardware prefetcher of virtual machines often falls behind a
        // stream this fast; asking ahead triples the speed there.
        _mm_prefetch(reinterpret_cast<const char*>(at) + PrefetchDistance, _MM_HINT_T0);
        const __m128i first =
            _mm_packs_epi32(OutsideFour(at, constants), OutsideFour(at + 12, constants));
        const __m128i second =
            _mm_packs_epi32(OutsideFour(at + 24, constants), OutsideFour(at + 36, constants));
        const __m128i bytes = _mm_andnot_si128(_mm_packs_epi16(first, second), _mm_set1_epi8(-1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), bytes);
        counts = _mm_add_epi64(counts, _mm_sad_epu8(_mm_and_si128(bytes, ones), zero));
    }
    set += _mm_cvtsi128_si64(counts) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(counts, counts));
#endif
    for (; x < count; ++x) {
        const bool inside = InRange(pixel + 3 * x, low, range);
        out[x] = inside ? 255 : 0;
        set += inside;
    }
    return set;
}

} // namespace

std::vector<uint8_t> ThresholdLuma(const ConstPixelView& source, int lower, int upper,
                                   int64_t& setCount) {
    std::vector<uint8_t> layer;
    setCount = ThresholdLumaInto(source, lower, upper, layer);
    return layer;
}

int64_t ThresholdLumaInto(const ConstPixelView& source, int lower, int upper,
                          std::vector<uint8_t>& layer) {
    const auto width = static_cast<size_t>(std::max(source.width, 0));
    const size_t size = width * std::max(source.height, 0);
    if (layer.size() != size)
        layer.assign(size, 0);
    // Clamped bounds keep the products inside 32 bits; levels outside 0..255
    // never occur, so clamping changes nothing.
    const int32_t low = std::clamp(lower, -1, 256) * 1000;
    const int32_t high = std::clamp(upper, -1, 256) * 1000 + 999;
    if (layer.empty())
        return 0;
    if (high < low) { // nothing lies in the range
        std::fill(layer.begin(), layer.end(), uint8_t{0});
        return 0;
    }
    const auto bands = RunInRowBands(
        source.height, 3 * width, [] { return int64_t{0}; },
        [&](int64_t& set, int firstRow, int endRow) {
            for (int y = firstRow; y < endRow; ++y)
                set += ThresholdRow(source.row(y), layer.data() + y * width, source.width,
                                    static_cast<uint32_t>(low), static_cast<uint32_t>(high - low));
        });
    int64_t setCount = 0;
    for (int64_t set : bands)
        setCount += set;
    return setCount;
}

std::optional<double> Binarize(const QImage& source, int lower, int upper) {
    Document& document = TheDocument();
    const std::optional<ConstPixelView> view = ReadPixels(source);
    if (!view || view->width != document.width || view->height != document.height)
        return std::nullopt;
    int64_t setCount = 0;
    try {
        // A layer of the image's size is overwritten in place.
        setCount = ThresholdLumaInto(*view, lower, upper, document.binaryLayer.pixels);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    const double total = static_cast<double>(view->width) * view->height;
    return static_cast<double>(setCount) * 100.0 / total;
}
