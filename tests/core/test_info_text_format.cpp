// The info-text printf against the C library's snprintf: every measure
// format with numbers of every magnitude, texts with non-Latin characters,
// and the directives it leaves out.
#include "measure/info_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// snprintf's text of a format with numbers only; the test programs keep a
// numeric locale whose decimal point is ".".
std::string Printf(const char* format, double a, double b, double c, double d) {
    // The buffer fits four numbers near the double maximum at 17 decimals: 309 integer digits, a
    // sign, a point and 17 decimals make 328 characters each, about 1312 for four, plus the
    // literal text.
    std::vector<char> buffer(2048);
    const int written = std::snprintf(buffer.data(), buffer.size(), format, a, b, c, d);
    // The length comes from snprintf's return value rather than a search for the terminator, so
    // the string holds exactly the bytes written, including the UTF-8 bytes of the literal text.
    return std::string(buffer.data(), static_cast<size_t>(written));
}

TEST(FormatInfoText, NumbersMatchSnprintf) {
    // Every expected string is built by snprintf under the current locale, so the test stops at
    // once if its decimal point is not ".".
    ASSERT_STREQ(std::localeconv()->decimal_point, ".");
    const char* formats[] = {
        "Perimeter: %.3f\r\nArea: %.3f²",
        "Angle: %.2f°\nLength: %.3f",
        "Radius: %.3f\n(%.3f to %.3f)",
        "x: %.0f y: %.1f %.17f %.6f",
        "%.3f%.3f%.3f%.3f",
    };
    // A fixed seed keeps the random values, and so any failure, the same on every run.
    std::mt19937_64 random(5);
    // The fixed values cover signed zero, decimals such as 0.0005 that are not exact in binary, a
    // tiny negative that prints as a negative zero, and the extremes of the double range.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.0005,
                                  0.0015,
                                  -0.0004,
                                  2.5,
                                  1e-300,
                                  123456789.987654321,
                                  -7.125,
                                  1e30,
                                  std::numeric_limits<double>::max(),
                                  -std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::denorm_min()};
    for (int i = 0; i < 200; ++i)
        values.push_back(std::ldexp(double(random() % 1000000) - 500000, int(random() % 80) - 60));
    for (const char* format : formats) {
        // Slides a window of four consecutive values; the bound i + 3 < size keeps values[i + 3]
        // in range.
        for (size_t i = 0; i + 3 < values.size(); ++i) {
            const double a = values[i], b = values[i + 1], c = values[i + 2], d = values[i + 3];
            // Four numbers go in whatever the format; formats with fewer directives must ignore
            // the surplus, as snprintf does.
            EXPECT_EQ(FormatInfoText(format, {a, b, c, d}),
                      QString::fromUtf8(Printf(format, a, b, c, d)))
                << format << " " << a << " " << b;
        }
    }
}

TEST(FormatInfoText, TextsSpecialValuesAndLeftOutDirectives) {
    const QString unit = QStringLiteral(" µm");
    // One character beyond Latin-1 inside the Basic Multilingual Plane and one beyond that plane,
    // stored as a surrogate pair in UTF-16.
    const QString wide = QString::fromUtf16(u" \u6BEB\U0001F600");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        QString actual;
        QString expected;
    };
    // 12.25 is exact in binary, so "%.1f" meets a true tie and gives 12.2 as snprintf does; the
    // mismatch case shows arguments are taken in order, the number given for %s printing nothing.
    const Case cases[] = {
        {"texts around numbers", FormatInfoText("Length: %.3f%s", {1.5, unit}),
         QStringLiteral("Length: 1.500 µm")},
        {"characters beyond Latin-1", FormatInfoText("%s²%s", {wide, unit}),
         QString::fromUtf16(u" \u6BEB\U0001F600² µm")},
        {"percent sign", FormatInfoText("%.1f%% of %s", {12.25, unit}),
         QStringLiteral("12.2% of  µm")},
        {"infinities and not-a-number", FormatInfoText("%.3f %.3f %.3f", {inf, -inf, nan}),
         QStringLiteral("inf -inf nan")},
        {"a number where a text belongs is left out", FormatInfoText("[%s][%.2f]", {2.0, 3.0}),
         QStringLiteral("[][3.00]")},
        {"missing arguments are left out", FormatInfoText("a%.3fb%sc", {}), QStringLiteral("abc")},
        {"unknown directives are dropped, their text kept", FormatInfoText("%d%x%.3g", {1.0}),
         QStringLiteral("dxg")},
        {"decimals above 17 count as 17", FormatInfoText("%.25f", {0.1}),
         QString::fromUtf8(Printf("%.17f", 0.1, 0, 0, 0))},
        {"a literal only", FormatInfoText("Cannot °", {}), QStringLiteral("Cannot °")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
    // An empty result is expected to be a null QString, not merely an empty one.
    EXPECT_TRUE(FormatInfoText("", {}).isNull());
    EXPECT_TRUE(FormatInfoText("%s", {QString()}).isNull());
    // -2.0625 is exact in binary, so this is a true tie, rounded to the even digit 2.
    EXPECT_EQ(FixedText(-2.0625, 3), QStringLiteral("-2.062"));
    EXPECT_EQ(FixedText(-nan, 1), QStringLiteral("-nan"));
}

} // namespace
