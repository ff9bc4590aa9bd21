// Conversions between numbers and text with the user's decimal separator.
//
// The separators come from the user's LC_NUMERIC locale as the environment
// names it, read through a private locale object: the program runs under Qt,
// which switches the whole process to the user's locale, and the digits we
// write and read must not follow that switch. For the same reason numbers
// are formatted by fixed_notation.h, never printf, and parsed by strtod_l
// with the "C" locale.
#include "utilkit/utilkit.h"

#include "fixed_notation.h"
#include "number_text.h"
#include "text_encoding.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>

namespace {

struct Separators {
    bool loaded = false;
    char16_t decimal = u'.';
    char16_t list = u',';
};

Separators separators;

char16_t ReadDecimalSeparator() {
    const locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (!user)
        return u'.';
    const char* radix = nl_langinfo_l(RADIXCHAR, user);
    const std::u16string text = utilkit::Utf8ToUtf16(radix ? radix : "");
    freelocale(user);
    if (text.empty())
        return u'.';
    const char16_t first = text[0];
    // A surrogate or an undecodable byte cannot stand for a separator.
    if ((first >= 0xD800 && first <= 0xDFFF) || first == 0xFFFD)
        return u'.';
    return first;
}

const Separators& CurrentSeparators() {
    if (!separators.loaded) {
        separators.decimal = ReadDecimalSeparator();
        // Linux has no list-separator setting; a comma clashes with a comma
        // decimal separator in CSV files and is replaced there.
        separators.list = separators.decimal == u',' ? u';' : u',';
        separators.loaded = true;
    }
    return separators;
}

locale_t CLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

bool IsBlank(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Digits beyond this many characters are never part of a number the program
// reads; the limit keeps the working copy on the stack.
constexpr size_t workingLength = 255;

// The longest prefix of text that is a decimal number (optional blanks, sign,
// digits with at most one point, optional exponent), copied as ASCII into
// number without the blanks. Returns the characters of text it covers, 0 when
// there is no number.
size_t DecimalPrefix(std::u16string_view text, char16_t separator, char* number) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    size_t n = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        number[n++] = static_cast<char>(text[i++]);
    size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (IsDigit(c)) {
            ++digits;
            number[n++] = static_cast<char>(c);
        } else if (!point && (c == u'.' || c == separator)) {
            point = true;
            number[n++] = '.';
        } else {
            break;
        }
    }
    if (digits == 0)
        return 0;
    size_t end = i;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        size_t j = i + 1;
        size_t m = n;
        number[m++] = 'e';
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-'))
            number[m++] = static_cast<char>(text[j++]);
        const size_t exponentStart = j;
        while (j < text.size() && IsDigit(text[j]))
            number[m++] = static_cast<char>(text[j++]);
        if (j > exponentStart) {
            end = j;
            n = m;
        }
    }
    number[n] = 0;
    return end;
}

// Fixed notation never needs more than this many decimals: a double's binary
// fraction ends after at most 1074 places, the rest are zeros.
constexpr int exactDecimals = 1100;

} // namespace

namespace utilkit {

size_t FormatDecimal(char16_t* destination, uint32_t capacity, double value, int32_t decimals) {
    if (!destination || capacity == 0)
        return 0;
    if (capacity > 2147483647u) {
        destination[0] = 0;
        return 0;
    }
    // Integer part (up to 309 digits), sign, point and the decimals.
    char text[exactDecimals + 320];
    const int precision = decimals < 0 ? 12 : std::min<int>(decimals, exactDecimals);
    static_assert(sizeof text >= FixedNotationRoom(exactDecimals));
    size_t length = FormatFixed(text, value, precision);
    if (decimals < 0) {
        while (length > 1 && text[length - 1] == '0')
            --length;
        if (length > 1 && text[length - 1] == '.')
            --length;
    }

    const size_t room = capacity - 1;
    size_t written = std::min(length, room);
    std::copy(text, text + written, destination);
    // Decimals past the exact ones are zeros; they are written only as far as
    // the destination reaches.
    if (decimals > exactDecimals && std::isfinite(value)) {
        const size_t padded = std::min<size_t>(room, length + (decimals - exactDecimals));
        std::fill(destination + written, destination + padded, u'0');
        written = std::max(written, padded);
    }
    destination[written] = 0;

    const char16_t separator = CurrentSeparators().decimal;
    if (separator != u'.') {
        char16_t* point = std::find(destination, destination + written, u'.');
        if (point != destination + written)
            *point = separator;
    }
    return written;
}

} // namespace utilkit

extern "C" {

char16_t GetsDecimal(void) {
    return CurrentSeparators().decimal;
}

char16_t GetsList(void) {
    return CurrentSeparators().list;
}

void HandleWinIniChange(void) {
    separators.loaded = false;
    CurrentSeparators();
}

void DoubleToStr(char16_t* destination, uint32_t capacity, double value, int32_t decimals) {
    utilkit::FormatDecimal(destination, capacity, value, decimals);
}
bool StrToDouble(const char16_t* text, double* value) {
    if (!text || !text[0])
        return false;
    const std::u16string_view whole(text, utilkit::Utf16Length(text));
    const std::u16string_view working = whole.substr(0, workingLength);

    // The user's separator and the point are both read as the point, the
    // separator at most once (DecimalPrefix takes one point of either kind).
    char number[2 * workingLength + 2];
    const size_t used = DecimalPrefix(working, CurrentSeparators().decimal, number);
    double result = 0;
    bool finite = true;
    if (used > 0) {
        errno = 0;
        result = strtod_l(number, nullptr, CLocale());
        // An overflow to infinity is no measurement; it is kept finite and
        // refused. Underflow to a tiny or zero value is harmless.
        if (errno == ERANGE && std::isinf(result)) {
            result = std::copysign(DBL_MAX, result);
            finite = false;
        }
    }
    if (value)
        *value = result;
    return finite && used == whole.size();
}

bool StrToInteger(const char16_t* text, int32_t* value) {
    if (!text || !text[0])
        return false;
    size_t i = 0;
    while (text[i] && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (text[i] == u'+' || text[i] == u'-')
        negative = text[i++] == u'-';
    // Accumulates the magnitude with saturation, so any number of digits is
    // read in one pass without overflow.
    constexpr int64_t limit = int64_t{INT32_MAX} + 1;
    int64_t magnitude = 0;
    const size_t digitsStart = i;
    for (; IsDigit(text[i]); ++i)
        magnitude = std::min(limit + 1, magnitude * 10 + (text[i] - u'0'));
    const bool anyDigits = i > digitsStart;
    const int64_t signedValue = negative ? -magnitude : magnitude;
    const int64_t clamped = std::clamp<int64_t>(signedValue, INT32_MIN, INT32_MAX);
    if (value)
        *value = static_cast<int32_t>(clamped);
    return anyDigits && text[i] == 0 && clamped == signedValue;
}

int32_t Int(double value) {
    // The rounding is x + 0.5 (or x - 0.5) truncated toward zero, as the
    // program's stored results were computed; only values outside the 32-bit
    // range, which no caller expects, are clamped.
    if (std::isnan(value))
        return 0;
    const double shifted = std::trunc(value >= 0 ? value + 0.5 : value - 0.5);
    if (shifted >= 2147483647.0)
        return INT32_MAX;
    if (shifted <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(shifted);
}

} // extern "C"
