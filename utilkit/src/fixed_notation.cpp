// The short path covers finite values below 2^53 in magnitude with at most
// 18 decimals: there the value is m * 2^e with a 53-bit m, its integer part
// fits 64 bits and its fraction times 10^precision fits 128, so the rounding
// is one multiplication and one shift. Everything else goes to to_chars.
#include "fixed_notation.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace utilkit {

namespace {

constexpr int kShortPathDecimals = 18;

constexpr std::array<uint64_t, kShortPathDecimals + 1> PowersOf(uint64_t base) {
    std::array<uint64_t, kShortPathDecimals + 1> powers{};
    powers[0] = 1;
    for (size_t i = 1; i < powers.size(); ++i)
        powers[i] = powers[i - 1] * base;
    return powers;
}

constexpr auto kPowersOf5 = PowersOf(5);
constexpr auto kPowersOf10 = PowersOf(10);

constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";

void WritePair(char* out, uint32_t twoDigits) {
    out[0] = kDigitPairs[2 * twoDigits];
    out[1] = kDigitPairs[2 * twoDigits + 1];
}

// The last `count` digits of `value`, zero-padded. Eight digits at a time
// split into pairs that do not wait on each other.
void WriteDigits(char* out, uint64_t value, int count) {
    for (; count >= 8; count -= 8) {
        const auto eight = static_cast<uint32_t>(value % 100000000);
        value /= 100000000;
        const uint32_t high = eight / 10000;
        const uint32_t low = eight % 10000;
        char* at = out + count - 8;
        WritePair(at, high / 100);
        WritePair(at + 2, high % 100);
        WritePair(at + 4, low / 100);
        WritePair(at + 6, low % 100);
    }
    auto rest = static_cast<uint32_t>(value);
    for (; count >= 2; count -= 2) {
        WritePair(out + count - 2, rest % 100);
        rest /= 100;
    }
    if (count == 1)
        out[0] = static_cast<char>('0' + rest % 10);
}

size_t FormatWithToChars(char* text, double value, int precision) {
    const std::to_chars_result result = std::to_chars(
        text, text + FixedNotationRoom(precision), value, std::chars_format::fixed, precision);
    return result.ec == std::errc() ? static_cast<size_t>(result.ptr - text) : 0;
}

} // namespace

size_t FormatFixed(char* text, double value, int precision) {
    if (precision < 0)
        precision = 0;
    if (precision > kShortPathDecimals || !std::isfinite(value) || !(std::fabs(value) < 0x1p53))
        return FormatWithToChars(text, value, precision);

    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t fractionBits = bits & ((uint64_t{1} << 52) - 1);
    // value = mantissa * 2^-shift, shift >= 0 because |value| < 2^53.
    const uint64_t mantissa = biased == 0 ? fractionBits : fractionBits | (uint64_t{1} << 52);
    const int shift = biased == 0 ? 1074 : 1075 - biased;

    uint64_t integer = shift >= 64 ? 0 : mantissa >> shift;
    const uint64_t fraction = shift >= 64 ? mantissa : mantissa & ((uint64_t{1} << shift) - 1);

    // decimals = round(fraction * 10^precision / 2^shift), half to even;
    // 10^p / 2^shift = 5^p / 2^(shift - p).
    const unsigned __int128 scaled =
        static_cast<unsigned __int128>(fraction) * kPowersOf5[precision];
    const int drop = shift - precision;
    uint64_t decimals;
    if (drop <= 0) {
        decimals = static_cast<uint64_t>(scaled << -drop);
    } else if (drop >= 128) {
        decimals = 0; // scaled < 2^117, below half of 2^drop
    } else {
        decimals = static_cast<uint64_t>(scaled >> drop);
        const unsigned __int128 rest = scaled - (static_cast<unsigned __int128>(decimals) << drop);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (drop - 1);
        // With no decimals the last digit kept is the integer's.
        const uint64_t lastDigit = precision == 0 ? integer : decimals;
        if (rest > half || (rest == half && (lastDigit & 1) != 0))
            ++decimals;
    }
    if (decimals == kPowersOf10[precision]) {
        ++integer;
        decimals = 0;
    }

    char* out = text;
    if (std::signbit(value))
        *out++ = '-';
    out = std::to_chars(out, out + 20, integer).ptr;
    if (precision > 0) {
        *out++ = '.';
        WriteDigits(out, decimals, precision);
        out += precision;
    }
    return static_cast<size_t>(out - text);
}

} // namespace utilkit
