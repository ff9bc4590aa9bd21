#include "measure/info_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

QString FixedText(double value, int decimals) {
    if (std::isnan(value))
        return std::signbit(value) ? QStringLiteral("-nan") : QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // DBL_MAX has 309 integer digits; 17 decimals at most are asked for.
    std::array<char, 400> buffer;
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, decimals);
    if (error != std::errc())
        return QString();
    return QString::fromLatin1(buffer.data(), end - buffer.data());
}

QString FormatInfoText(const char* format, std::initializer_list<InfoTextArgument> arguments) {
    QString result;
    const InfoTextArgument* argument = arguments.begin();
    const char* literalStart = format;
    const auto flushLiteral = [&](const char* until) {
        if (until > literalStart)
            result += QString::fromUtf8(literalStart, until - literalStart);
    };
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            ++p;
            continue;
        }
        flushLiteral(p);
        const char* directive = p + 1;
        if (*directive == '%') {
            result += QLatin1Char('%');
            p = directive + 1;
        } else if (*directive == 's') {
            if (argument != arguments.end() && argument->isText)
                result += argument->text;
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
                    result += FixedText(argument->number, std::min(decimals, 17));
                if (argument != arguments.end())
                    ++argument;
                p = q + 1;
            } else {
                p = q;
            }
        } else {
            p = directive;
        }
        literalStart = p;
    }
    flushLiteral(p);
    return result;
}

void ApplyDecimalSeparator(QString& text, QChar separator) {
    if (separator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), separator);
}
