/*
 * Builds info-box texts in a stack buffer of UTF-16 units and turns them into a QString once at
 * the end. FormatInfoText scans the format, copies literal stretches through AppendUtf8, and takes
 * the arguments in order, one per directive. AppendFixed writes numbers with std::to_chars, so the
 * process locale plays no part. ApplyDecimalSeparator then puts in the user's separator.
 */
#include "measure/info_text.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// The text is gathered in UTF-16 on the stack and becomes a QString once:
// measures are formatted for every object an analysis makes.
using TextBuffer = QVarLengthArray<char16_t, 256>;

// Each byte becomes the UTF-16 unit of the same value. Only bytes below 0x80 and the digits and
// names from AppendFixed reach this function.
void AppendLatin1(TextBuffer& text, const char* begin, const char* end) {
    for (const char* c = begin; c < end; ++c)
        text.append(static_cast<char16_t>(static_cast<unsigned char>(*c)));
}

void AppendQString(TextBuffer& text, const QString& value) {
    const char16_t* units = reinterpret_cast<const char16_t*>(value.utf16());
    text.append(units, value.size());
}

// UTF-8 literal text: ASCII bytes as they are, anything else decoded by Qt.
void AppendUtf8(TextBuffer& text, const char* begin, const char* end) {
    // Runs of bytes below 0x80 are copied unit by unit. Each run of bytes at 0x80 or above is
    // decoded by Qt as one piece, so a multibyte character stays whole. Example: in "a°b", 'a' is
    // copied, the two bytes of "°" are decoded together, and 'b' is copied.
    while (begin < end) {
        const char* ascii = begin;
        while (ascii < end && static_cast<unsigned char>(*ascii) < 0x80)
            ++ascii;
        AppendLatin1(text, begin, ascii);
        const char* other = ascii;
        while (other < end && static_cast<unsigned char>(*other) >= 0x80)
            ++other;
        if (other > ascii)
            AppendQString(text, QString::fromUtf8(ascii, other - ascii));
        begin = other;
    }
}

void AppendFixed(TextBuffer& text, double value, int decimals) {
    if (std::isnan(value)) {
        const char* name = std::signbit(value) ? "-nan" : "nan";
        AppendLatin1(text, name, name + std::strlen(name));
        return;
    }
    if (std::isinf(value)) {
        const char* name = value < 0 ? "-inf" : "inf";
        AppendLatin1(text, name, name + std::strlen(name));
        return;
    }
    // DBL_MAX has 309 integer digits; 17 decimals at most are asked for.
    std::array<char, 400> digits;
    // Example: 2.5 with 3 decimals gives "2.500". When to_chars reports an error, nothing is
    // appended.
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                            std::chars_format::fixed, decimals);
    if (error == std::errc())
        AppendLatin1(text, digits.data(), end);
}

// An empty text stays a null QString, as an untouched QString is.
QString ToQString(const TextBuffer& text) {
    if (text.isEmpty())
        return QString();
    return QString(reinterpret_cast<const QChar*>(text.data()), text.size());
}

} // namespace

QString FixedText(double value, int decimals) {
    TextBuffer text;
    AppendFixed(text, value, decimals);
    return ToQString(text);
}

QString FormatInfoText(const char* format, std::initializer_list<InfoTextArgument> arguments) {
    TextBuffer result;
    const InfoTextArgument* argument = arguments.begin();
    const char* literalStart = format;
    const auto flushLiteral = [&](const char* until) {
        if (until > literalStart)
            AppendUtf8(result, literalStart, until);
    };
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            ++p;
            continue;
        }
        flushLiteral(p);
        const char* directive = p + 1;
        // "%%" writes one '%' and uses no argument.
        if (*directive == '%') {
            result.append(u'%');
            p = directive + 1;
        } else if (*directive == 's') {
            // A text directive given a number writes nothing but still uses up that argument, so
            // each later directive stays paired with its own argument. Example: "%s %.2f" with
            // (1.5, 2.0) writes " 2.00".
            if (argument != arguments.end() && argument->isText)
                AppendQString(result, argument->text);
            if (argument != arguments.end())
                ++argument;
            p = directive + 1;
        } else if (directive[0] == '.' && directive[1] >= '0' && directive[1] <= '9') {
            int decimals = 0;
            const char* q = directive + 1;
            while (*q >= '0' && *q <= '9' && decimals < 100)
                decimals = decimals * 10 + (*q++ - '0');
            if (*q == 'f') {
                if (argument != arguments.end() && !argument->isText)
                    AppendFixed(result, argument->number, std::min(decimals, 17));
                if (argument != arguments.end())
                    ++argument;
                p = q + 1;
            } else {
                // "%.N" without a following 'f' uses no argument. The '%' and the digits are
                // dropped, and literal text resumes after the digits.
                p = q;
            }
        } else {
            // For any other character after '%', only the '%' is dropped and that character starts
            // the next literal. A '%' at the end of the format points at the terminator, so the
            // loop ends.
            p = directive;
        }
        // Literal copying restarts after the directive, so the directive's own characters are
        // never copied.
        literalStart = p;
    }
    flushLiteral(p);
    return ToQString(result);
}

void ApplyDecimalSeparator(QString& text, QChar separator) {
    // Every '.' in the text is replaced, including any in literal parts or "%s" arguments.
    // Example: "1.50" with ',' becomes "1,50".
    if (separator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), separator);
}
