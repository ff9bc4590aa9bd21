// Info-box texts: a small printf for the measure formats, independent of the
// process locale.
#pragma once

#include <QString>

#include <initializer_list>

// One argument of FormatInfoText: a number for "%.Nf" or a text for "%s".
struct InfoTextArgument {
    InfoTextArgument(double value) : number(value) {}
    InfoTextArgument(const QString& value) : text(value), isText(true) {}

    double number = 0;
    QString text;
    bool isText = false;
};

// Fills a C printf format that uses only "%.Nf" (N = 0..17), "%s" and "%%"
// (the measure formats, e.g. "Length: %.3f%s"). The format is UTF-8 so that
// "°" and "²" may be written as they are. Numbers come out as the "C"
// locale's printf writes them, with "." as the decimal point, whatever the
// process locale is; the caller substitutes the user's separator. A
// directive without a matching argument, or of the wrong kind, is left out.
QString FormatInfoText(const char* format, std::initializer_list<InfoTextArgument> arguments);

// Fixed-point text of `value` with `decimals` decimals, as "%.*f" writes it
// in the "C" locale ("inf", "-inf", "nan" for those values).
QString FixedText(double value, int decimals);

// Replaces every "." by `separator` (the user's decimal separator).
void ApplyDecimalSeparator(QString& text, QChar separator);
