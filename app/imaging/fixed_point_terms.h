// Fixed-point terms and output thresholds for the real-valued window means.
//
// A mean of the window is a function of one or two sums of a per-value term
// (ln v, 1/v, v^p). With only 256 sample values, each term is stored once as
// an integer, value x 2^fraction rounded to nearest, and the window sums of
// these integers are exact (window_term_sums.h). The only rounding left is
// that of the 256 terms: each is within half a unit, and `fraction` is
// chosen so that half a unit is at most 2^-60 of the smallest non-zero
// term (2^-61 absolute for logarithms). A window sum is then within 2^-60 of
// its exact value, relative, for every window size and every image, which
// is far finer than the double-precision direct sums (2^-53 per addition)
// and than the 1e-6 tolerance the results are decided with.
//
// Where the terms are whole numbers (v^p for p = 0, 1, 2, ...) and their
// window sums fit, they are stored exactly and nothing is rounded at all.
// Powers whose range of terms is too wide for 128 bits at the required
// precision are refused; the caller sums those directly in floating point.
//
// A window sample of 0 that forces the output to 0 gets a term beyond any
// sum of the others (`zeroMark`): one such sample moves the window sum past
// every threshold of a non-zero result.
#pragma once

#include "imaging/window_term_sums.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

enum class ZeroSample {
    Term,      // 0 has its term like any value (0^p is 0 for p > 0, 1 for p = 0;
               // for p < 0 the term is 0 and the caller must mark 0 elsewhere)
    MarksHigh, // any 0 makes the window sum at least zeroMark
    MarksLow,  // any 0 makes the window sum at most -zeroMark
};

struct FixedPointTerms {
    WideTerms term{};
    int fraction = 0;     // term[v] = value(v) x 2^fraction, rounded
    WideSum zeroMark = 0; // for MarksHigh / MarksLow
};

// Terms v^exponent, for windows of `area` samples. Nothing when the window
// sums cannot hold them at the required precision.
std::optional<FixedPointTerms> PowerTerms(long double exponent, int64_t area, ZeroSample zero);

// Terms ln v; a 0 marks the window low.
FixedPointTerms LogarithmTerms(int64_t area);

// A window sum in double precision: within 3 units in the last place (the
// upper part rounds, the lower part rounds, their sum rounds). Both parts
// are signed 64-bit numbers, which convert in one instruction.
inline double ApproximateDouble(WideSum value) {
    const double high = static_cast<double>(static_cast<int64_t>(value >> 63));
    const double low = static_cast<double>(
        static_cast<int64_t>(static_cast<uint64_t>(value) & ((uint64_t(1) << 63) - 1)));
    return high * 0x1p63 + low;
}

inline float ApproximateFloat(WideSum value) {
    return static_cast<float>(ApproximateDouble(value));
}

// The output byte as a step function of one window sum: the largest k with
// at[k] <= key, where key is the sum, or its negation for means that fall
// as the sum grows. at[0] is below every key and at[256] above.
//
// The first guess comes from a table over the bit pattern of the sum as a
// float (sign, exponent, leading mantissa bits: monotonic in the sum, and
// logarithmic, which suits powers and reciprocals), holding the exact
// output at the lower edge of each slot; slots are fine enough that the
// exact answer is usually there or one step away, and the steps compare
// the exact integers. No floating-point mean is computed per pixel.
struct OutputThresholds {
    static constexpr int GuessSlots = 16384;

    std::array<WideSum, 257> at{};
    bool falling = false;
    std::array<uint8_t, GuessSlots> guess{};
    int32_t firstSlot = 0; // slot index of the lowest float the table covers
    int shift = 0;         // float bits >> shift is the slot index

    uint8_t operator()(WideSum sum) const {
        const WideSum key = falling ? -sum : sum;
        const float approximate = ApproximateFloat(sum);
        int32_t bits;
        std::memcpy(&bits, &approximate, sizeof bits);
        // Negative sums have negative bit patterns: the first slot.
        const int32_t slot = std::clamp((bits >> shift) - firstSlot, 0, GuessSlots - 1);
        // Mostly the slot holds one threshold at most: one step up (or down)
        // without a branch, and the loops only for the rare rest.
        int k = guess[slot];
        k += key >= at[k + 1];
        k -= key < at[k];
        while (key >= at[k + 1])
            ++k;
        while (key < at[k])
            --k;
        return static_cast<uint8_t>(k);
    }

    // The exact output by bisection.
    uint8_t search(WideSum sum) const {
        const WideSum key = falling ? -sum : sum;
        int k = 0;
        for (int step = 128; step > 0; step >>= 1)
            if (at[k + step] <= key)
                k += step;
        return static_cast<uint8_t>(k);
    }

    // Fills the guess table once the thresholds are set.
    void makeGuesses();
};

// The thresholds of a mean that reaches output k (1..255) exactly when the
// exact window sum is at least (rising) or at most (falling) bound(k), a
// real number in units of the sums.
template <typename Bound> OutputThresholds MakeThresholds(bool falling, Bound bound);

// A real number, already whole, as a WideSum clamped to +-2^126.
WideSum WideOf(long double whole);

template <typename Bound> OutputThresholds MakeThresholds(bool falling, Bound bound) {
    OutputThresholds thresholds;
    thresholds.falling = falling;
    thresholds.at[0] = -(WideSum(1) << 126) - 1;
    thresholds.at[256] = (WideSum(1) << 126) + 1;
    for (int k = 1; k < 256; ++k) {
        const long double b = bound(k);
        // Sums are whole: sum >= b iff sum >= ceil(b); sum <= b iff -sum >= -floor(b).
        thresholds.at[k] = falling ? -WideOf(floorl(b)) : WideOf(ceill(b));
    }
    thresholds.makeGuesses();
    return thresholds;
}
