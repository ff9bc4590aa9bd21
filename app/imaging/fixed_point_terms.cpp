#include "imaging/fixed_point_terms.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Every window sum, zero marks included, stays below 2^SumBits in magnitude
// (two bits short of the signed range, for the thresholds beside them).
constexpr int SumBits = 125;
// Half a unit of a term is at most 2^-PrecisionBits of the smallest term.
constexpr int PrecisionBits = 60;

unsigned __int128 Bits(WideSum value) {
    return static_cast<unsigned __int128>(value);
}

// The largest fraction that keeps `area` terms of at most `largest` (and,
// with a zero mark, `area` marks of at least twice their sum) below 2^SumBits.
// One bit is given up against the rounding of log2.
int FractionFor(long double largest, int64_t area, bool marked) {
    long double bits = log2l(static_cast<long double>(area) * largest);
    if (marked)
        bits += log2l(static_cast<long double>(area)) + 2; // the mark is below 4 x the sum
    return static_cast<int>(floorl(SumBits - 1 - bits));
}

// The smallest power of two above twice the largest window sum of the
// unmarked terms.
WideSum ZeroMarkFor(const WideTerms& term, int64_t area) {
    unsigned __int128 largest = 0;
    for (int v = 1; v < 256; ++v)
        largest = std::max(largest, term[v]);
    const unsigned __int128 sum = largest * static_cast<uint64_t>(area);
    WideSum mark = 1;
    while (Bits(mark) <= 2 * sum)
        mark <<= 1;
    return mark;
}

// v^exponent for v = 0..255 as whole numbers, when the exponent is a
// non-negative whole number and `area` of the largest fits the sums.
std::optional<WideTerms> WholePowers(long double exponent, int64_t area) {
    if (exponent < 0 || exponent != floorl(exponent) || exponent > 16)
        return std::nullopt;
    const int power = static_cast<int>(exponent);
    const unsigned __int128 limit = (unsigned __int128)1 << (SumBits - 1);
    WideTerms term;
    for (int v = 0; v < 256; ++v) {
        unsigned __int128 value = 1;
        for (int k = 0; k < power; ++k)
            value *= static_cast<unsigned>(v); // 255^16 < 2^128
        term[v] = value;
    }
    if (term[255] > limit / static_cast<uint64_t>(area))
        return std::nullopt;
    return term;
}

} // namespace

WideSum WideOf(long double whole) {
    const long double limit = ldexpl(1.0L, 126);
    if (!(whole < limit))
        return WideSum(1) << 126; // also not a number
    if (whole <= -limit)
        return -(WideSum(1) << 126);
    return static_cast<WideSum>(whole);
}

std::optional<FixedPointTerms> PowerTerms(long double exponent, int64_t area, ZeroSample zero) {
    if (!std::isfinite(exponent) || area < 1)
        return std::nullopt;
    FixedPointTerms terms;
    if (zero == ZeroSample::Term) {
        if (const std::optional<WideTerms> whole = WholePowers(exponent, area)) {
            terms.term = *whole;
            return terms;
        }
    }
    // v^exponent is monotonic in v: the extremes are at 1 and 255.
    const long double atOne = 1.0L, atTop = powl(255.0L, exponent);
    const long double largest = std::max(atOne, atTop), smallest = std::min(atOne, atTop);
    if (!std::isfinite(largest) || !(smallest > 0))
        return std::nullopt; // beyond even long double: orders like 1e300 from scripts
    const bool marked = zero != ZeroSample::Term;
    terms.fraction = FractionFor(largest, area, marked);
    if (ldexpl(smallest, terms.fraction) < ldexpl(1.0L, PrecisionBits - 1))
        return std::nullopt;
    for (int v = 1; v < 256; ++v)
        terms.term[v] = Bits(WideOf(roundl(ldexpl(powl(v, exponent), terms.fraction))));
    if (marked) {
        terms.zeroMark = ZeroMarkFor(terms.term, area);
        terms.term[0] = Bits(zero == ZeroSample::MarksHigh ? terms.zeroMark : -terms.zeroMark);
    } else {
        // 0^exponent is 0 above 0 (0^0 = 1 is a whole power, handled above).
        // Below 0 it is infinite: the caller decides such windows from
        // another sum, and the term is left 0.
        terms.term[0] = 0;
    }
    return terms;
}

FixedPointTerms LogarithmTerms(int64_t area) {
    FixedPointTerms terms;
    // ln v is an absolute quantity (ln 1 = 0): half a unit is 2^-(fraction + 1),
    // at least 2^-61 below every window of up to 2^28 samples.
    terms.fraction = FractionFor(logl(255.0L), area, true);
    for (int v = 1; v < 256; ++v)
        terms.term[v] = Bits(WideOf(roundl(ldexpl(logl(v), terms.fraction))));
    terms.zeroMark = ZeroMarkFor(terms.term, area);
    terms.term[0] = Bits(-terms.zeroMark);
    return terms;
}

void OutputThresholds::makeGuesses() {
    // The floats between the smallest and the largest positive threshold
    // sum, spread over the slots; sums beyond either end take the end slot.
    float lowest = 0, highest = 0;
    for (int k = 1; k < 256; ++k) {
        const float sum = ApproximateFloat(falling ? -at[k] : at[k]);
        if (sum > 0) {
            lowest = lowest == 0 ? sum : std::min(lowest, sum);
            highest = std::max(highest, sum);
        }
    }
    int32_t low = 0, high = 0;
    std::memcpy(&low, &lowest, sizeof low);
    std::memcpy(&high, &highest, sizeof high);
    shift = 0;
    while (((high >> shift) - (low >> shift)) >= GuessSlots)
        ++shift;
    firstSlot = low >> shift;
    for (int slot = 0; slot < GuessSlots; ++slot) {
        // Past the largest float the pattern reads as infinity or not a
        // number, both taken as the largest sum.
        const uint32_t edge = static_cast<uint32_t>(firstSlot + slot) << shift;
        float value;
        std::memcpy(&value, &edge, sizeof value);
        guess[slot] = search(WideOf(floorl(static_cast<long double>(value))));
    }
}
