/*
 * Tests the number-text conversions DoubleToStr, StrToDouble, StrToInteger and Int, and the
 * separator queries GetsDecimal and GetsList. The parameterized suite sets LC_ALL through
 * EnvironmentLocale to a point locale and to a comma locale, and skips a locale that is not
 * installed. Formatted text is compared with snprintf "%.*f" run under the "C" locale, with its
 * point swapped for the separator the library reports. Parsing cases give the expected result and
 * value for each kind of locale. The last tests check which environment variable decides the
 * separator, and that the process's own setlocale has no effect.
 */
#include "support/environment_locale.h"
#include "utilkit/utilkit.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// The tests expect this locale to give a comma decimal separator and a semicolon list separator.
constexpr const char* commaLocale = "de_DE.UTF-8";

// Asks newlocale for the name in every category. A null handle means the locale is not installed;
// any other handle is freed at once.
bool LocaleAvailable(const char* name) {
    const locale_t locale = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
    if (locale)
        freelocale(locale);
    return locale != static_cast<locale_t>(0);
}

// The process's own C locale, as Qt sets it, for the scope.
class ProcessLocale {
public:
    // The current name is copied into a std::string before the change, because setlocale may
    // overwrite the string it returned on its next call.
    explicit ProcessLocale(const char* name) : saved_(std::setlocale(LC_ALL, nullptr)) {
        std::setlocale(LC_ALL, name);
    }
    ~ProcessLocale() { std::setlocale(LC_ALL, saved_.c_str()); }

private:
    std::string saved_;
};

// The reference: C's "%.*f" in the "C" locale, whatever the process uses.
std::string PrintfFixed(double value, int decimals) {
    // uselocale swaps the locale for this thread only, so snprintf prints a point whatever the
    // process locale is. The first call, with a null buffer, only measures the length. The second
    // writes into the string, and size()+1 leaves room for the terminator. Callers pass
    // non-negative decimals only, since printf treats a negative precision as the default of six.
    const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    const locale_t previous = uselocale(c);
    const int length = std::snprintf(nullptr, 0, "%.*f", decimals, value);
    std::string text(static_cast<size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, "%.*f", decimals, value);
    uselocale(previous);
    freelocale(c);
    return text;
}

// Each char becomes one code unit, which is enough for the ASCII output of printf.
std::u16string Widen(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// The buffer is prefilled with '#' so that stray writes show up. c_str() ends the result at the
// first null DoubleToStr writes. The cut test shows that the capacity counts that null.
std::u16string Format(double value, int32_t decimals, uint32_t capacity = 256) {
    std::u16string buffer(capacity, u'#');
    DoubleToStr(buffer.data(), capacity, value, decimals);
    return buffer.c_str();
}

// Only the first point is replaced; no expected text here has more than one.
std::u16string WithSeparator(std::u16string text, char16_t separator) {
    const size_t point = text.find(u'.');
    if (point != std::u16string::npos)
        text[point] = separator;
    return text;
}

class NumberTextInLocale : public testing::TestWithParam<const char*> {
protected:
    // The skip comes before the environment is touched. The optional lets EnvironmentLocale be
    // built only after the check and destroyed in TearDown.
    void SetUp() override {
        if (!LocaleAvailable(GetParam()))
            GTEST_SKIP() << GetParam() << " is not installed";
        environment_.emplace(
            std::initializer_list<std::pair<const char*, const char*>>{{"LC_ALL", GetParam()}});
    }
    void TearDown() override { environment_.reset(); }
    // Asks the library which separator it uses, so the expectations below follow GetsDecimal
    // rather than the parameter's name.
    bool comma() const { return GetsDecimal() == u','; }

private:
    std::optional<EnvironmentLocale> environment_;
};

// Every TEST_P of the fixture runs once in each of the two locales.
INSTANTIATE_TEST_SUITE_P(Locales, NumberTextInLocale, testing::Values("C.UTF-8", commaLocale));

TEST_P(NumberTextInLocale, SeparatorsFollowTheLocale) {
    const bool expectComma = std::string(GetParam()) == commaLocale;
    EXPECT_EQ(GetsDecimal(), expectComma ? u',' : u'.');
    // A comma list separator would clash with the comma decimal separator.
    EXPECT_EQ(GetsList(), expectComma ? u';' : u',');
}

TEST_P(NumberTextInLocale, DoubleToStrMatchesPrintfWithTheUserSeparator) {
    struct Case {
        double value;
        int32_t decimals;
        const char16_t* expected;
    };
    // With negative decimals the expected text has no trailing zeros, 0.1+0.2 prints as 0.3, and
    // magnitudes like 1e-13 print as 0 while keeping their sign. Such cases are not checked
    // against printf.
    const Case cases[] = {
        {3.14159, -1, u"3.14159"},
        {10, -1, u"10"},
        {0.1 + 0.2, -1, u"0.3"},
        {-0.5, -1, u"-0.5"},
        {1234.5, -1, u"1234.5"},
        {0, -1, u"0"},
        {1e-13, -1, u"0"},
        {-1e-13, -1, u"-0"},
        {1e20, -1, u"100000000000000000000"},
        {123456789, -5, u"123456789"},
        {2.5, 0, u"2"}, // C rounds exact halves to even
        {3.5, 0, u"4"},
        {0.125, 2, u"0.12"},
        {1.005, 2, u"1.00"}, // 1.005 is stored slightly below
        {-1234.5678, 3, u"-1234.568"},
        {1e15, 2, u"1000000000000000.00"},
    };
    const char16_t separator = comma() ? u',' : u'.';
    for (const Case& c : cases) {
        EXPECT_EQ(Format(c.value, c.decimals), WithSeparator(c.expected, separator))
            << c.value << " " << c.decimals;
        if (c.decimals >= 0) {
            EXPECT_EQ(Format(c.value, c.decimals),
                      WithSeparator(Widen(PrintfFixed(c.value, c.decimals)), separator));
        }
    }
}

TEST_P(NumberTextInLocale, DoubleToStrAgreesWithPrintfOnRandomValues) {
    // The fixed seed makes any failure reproducible. Magnitudes run from 1e-20 to 1e20 and signs
    // alternate; ASSERT stops at the first mismatch instead of reporting up to 2000.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> exponent(-20, 20);
    std::uniform_int_distribution<int> decimals(0, 17);
    const char16_t separator = comma() ? u',' : u'.';
    for (int i = 0; i < 2000; ++i) {
        const double value = (i % 2 ? -1 : 1) * std::pow(10.0, exponent(random));
        const int d = decimals(random);
        ASSERT_EQ(Format(value, d), WithSeparator(Widen(PrintfFixed(value, d)), separator))
            << value << " " << d;
    }
}

// Values where fixed notation is easy to get wrong: exact halves at the last
// decimal, carries into the integer part, the edges of 2^53 and of the
// smallest doubles, and integers with fraction bits shifted out.
TEST_P(NumberTextInLocale, DoubleToStrRoundsHalvesCarriesAndExtremesLikePrintf) {
    const double values[] = {
        1.0 / 8192,  3.0 / 8192,    5.0 / 8192,      0x1p-40,   3 * 0x1p-41,
        0.5,         1.5,           2.5,             0.9999999999995,
        9.5,         99.999999999999, 123456.78125,  0x1p53 - 1, 0x1p53 - 0.5,
        0x1p53,      0x1p53 + 2,    0x1p63,          1e300,      4.9406564584124654e-324,
        2.2250738585072014e-308,    1e-13,           -0.0,       -1.0 / 8192,
        -0x1p53 + 1.5,
    };
    const char16_t separator = comma() ? u',' : u'.';
    for (const double value : values) {
        for (int decimals = 0; decimals <= 21; ++decimals) {
            // A capacity of 1500 is needed because 1e300 with 21 decimals is 301 digits, a point
            // and 21 more digits, 323 units in all, past the default of 256.
            ASSERT_EQ(Format(value, decimals, 1500),
                      WithSeparator(Widen(PrintfFixed(value, decimals)), separator))
                << value << " " << decimals;
        }
    }
}

// DoubleToStr must write at most capacity units, the terminator included, and the text must equal
// printf's first capacity-1 characters. For example, {1.5, 3, 2} leaves room for only "1", which
// is the first character of printf's "1.500".
TEST_P(NumberTextInLocale, DoubleToStrCutsLongResultsToTheCapacity) {
    const char16_t separator = comma() ? u',' : u'.';
    struct Case {
        double value;
        int32_t decimals;
        uint32_t capacity;
        int referenceDecimals; // what printf needs to show the same prefix
    };
    const Case cases[] = {
        {1e300, 3, 256, 3},            // no exponent, all digits, then cut
        {1.0 / 3, INT32_MAX, 64, 100}, // absurd decimals: no huge buffer
        {5e-324, 1200, 1300, 1200},    // past the exact binary fraction
        {-0.1, 5000, 1500, 1600},
        {1.5, 3, 2, 3},
    };
    for (const Case& c : cases) {
        // One extra '#' past the capacity reveals any write beyond it.
        std::u16string buffer(c.capacity + 1, u'#');
        DoubleToStr(buffer.data(), c.capacity, c.value, c.decimals);
        EXPECT_EQ(buffer[c.capacity], u'#') << "wrote past the capacity";
        const std::u16string expected =
            Widen(PrintfFixed(c.value, c.referenceDecimals).substr(0, c.capacity - 1));
        EXPECT_EQ(std::u16string(buffer.c_str()), WithSeparator(expected, separator))
            << c.value << " " << c.decimals;
    }
    // With a capacity of zero nothing is written, not even a terminator.
    std::u16string untouched = u"#";
    DoubleToStr(untouched.data(), 0, 1.5, 2);
    EXPECT_EQ(untouched, u"#");
}

// The whole text must be a number: leading blanks are skipped and anything trailing makes the
// result false, yet the parsed prefix is still stored. A point is always a decimal separator and a
// comma only in the comma locale. Infinity, NaN and hex forms are refused with 0. Overflow returns
// false with the signed DBL_MAX, and underflow returns true with 0.
TEST_P(NumberTextInLocale, StrToDoubleReadsOnlyWholeDecimalNumbers) {
    struct Case {
        const char16_t* text;
        bool pointLocale;
        double pointValue;
        bool commaLocale;
        double commaValue;
    };
    const Case cases[] = {
        {u"12.5", true, 12.5, true, 12.5}, // the point is always accepted
        {u"12,5", false, 12, true, 12.5},
        {u"12,5 ", false, 12, false, 12.5},
        {u"12.5 ", false, 12.5, false, 12.5},
        {u"12.5x", false, 12.5, false, 12.5},
        {u"1e3", true, 1000, true, 1000},
        {u" \t-2.5E-1", true, -0.25, true, -0.25},
        {u"+.5", true, 0.5, true, 0.5},
        {u"5.", true, 5, true, 5},
        {u"1.2.3", false, 1.2, false, 1.2},
        {u"1,2,3", false, 1, false, 1.2},
        {u"1.234,5", false, 1.234, false, 1.234},
        {u"1e", false, 1, false, 1},
        {u"1e+", false, 1, false, 1},
        {u"1e-400", true, 0, true, 0},
        {u"inf", false, 0, false, 0},
        {u"-Infinity", false, 0, false, 0},
        {u"nan", false, 0, false, 0},
        {u"0x1p3", false, 0, false, 0},
        {u".", false, 0, false, 0},
        {u"-", false, 0, false, 0},
        {u"   ", false, 0, false, 0},
        {u"abc", false, 0, false, 0},
        {u"1e999", false, DBL_MAX, false, DBL_MAX}, // infinity is no result
        {u"-1e999", false, -DBL_MAX, false, -DBL_MAX},
        {u"\uFF11", false, 0, false, 0}, // a full-width digit
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // The -777 sentinel shows that every case here writes the value, unlike the empty text in
        // the next test.
        double value = -777;
        const bool ok = StrToDouble(c.text, &value);
        EXPECT_EQ(ok, comma() ? c.commaLocale : c.pointLocale) << "case " << i;
        EXPECT_EQ(value, comma() ? c.commaValue : c.pointValue) << "case " << i;
    }
}

// Null or empty text returns false and does not touch the value.
TEST_P(NumberTextInLocale, StrToDoubleEmptyTextLeavesTheValue) {
    double value = -777;
    EXPECT_FALSE(StrToDouble(u"", &value));
    EXPECT_EQ(value, -777);
    EXPECT_FALSE(StrToDouble(nullptr, &value));
    EXPECT_EQ(value, -777);
}

TEST_P(NumberTextInLocale, StrToDoubleReadsAtMost255Characters) {
    // 254 zeros and a 7 make 255 units, which is accepted. One more zero makes 256, which is
    // refused, and the value then becomes 0 rather than keeping the 7.
    const std::u16string fits = std::u16string(254, u'0') + u"7";
    double value = 0;
    EXPECT_TRUE(StrToDouble(fits.c_str(), &value));
    EXPECT_EQ(value, 7);

    const std::u16string longer = std::u16string(255, u'0') + u"7";
    EXPECT_FALSE(StrToDouble(longer.c_str(), &value));
    EXPECT_EQ(value, 0);
}

// With |value| below 1e6, the 17-decimal text is at most a sign, 7 digits, a point and 17 digits,
// which fits in 64 units and under the 255-unit reading limit.
TEST_P(NumberTextInLocale, NumbersSurviveTheRoundTripThroughText) {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> values(-1e6, 1e6);
    for (int i = 0; i < 500; ++i) {
        const double value = values(random);
        char16_t text[64];
        DoubleToStr(text, 64, value, 17);
        double back = 0;
        ASSERT_TRUE(StrToDouble(text, &back)) << std::u16string(text).size();
        EXPECT_EQ(back, value);
    }
}

// Leading blanks and a sign are accepted, and any trailing text fails while the prefix value is
// stored. Values out of range fail and saturate to INT32_MAX or INT32_MIN. "0x10" stops after the
// "0", and empty text leaves the value alone.
TEST(NumberText, StrToInteger) {
    struct Case {
        const char16_t* text;
        bool ok;
        int32_t value;
    };
    const Case cases[] = {
        {u"42", true, 42},
        {u" -7", true, -7},
        {u"+3", true, 3},
        {u"007", true, 7},
        {u"2147483647", true, INT32_MAX},
        {u"-2147483648", true, INT32_MIN},
        {u"2147483648", false, INT32_MAX},
        {u"-2147483649", false, INT32_MIN},
        {u"99999999999999999999999999", false, INT32_MAX},
        {u"12abc", false, 12},
        {u"12 ", false, 12},
        {u"1.5", false, 1},
        {u"0x10", false, 0},
        {u"abc", false, 0},
        {u"-", false, 0},
        {u" ", false, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        int32_t value = -777;
        EXPECT_EQ(StrToInteger(c.text, &value), c.ok) << "case " << i;
        EXPECT_EQ(value, c.value) << "case " << i;
    }
    int32_t value = -777;
    EXPECT_FALSE(StrToInteger(u"", &value));
    EXPECT_EQ(value, -777);
}

// Exact halves move away from zero, results saturate at the int32_t limits, and NaN gives 0. For
// example, 2147483646.5 rounds up to 2147483647, which is INT32_MAX.
TEST(NumberText, IntRoundsHalvesAwayFromZero) {
    struct Case {
        double value;
        int32_t expected;
    };
    const Case cases[] = {
        {2.5, 3},
        {-2.5, -3},
        {-0.5, -1},
        {-0.4, 0},
        {0.49999, 0},
        {1.4, 1},
        {-1.6, -2},
        {0, 0},
        {2147483646.5, INT32_MAX},
        {-2147483647.5, INT32_MIN},
        {1e10, INT32_MAX},
        {-1e10, INT32_MIN},
        {std::nan(""), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Int(c.value), c.expected) << c.value;
}

// LC_NUMERIC outranks LANG, and LC_ALL outranks LC_NUMERIC. A name that is not installed gives the
// point and the comma.
TEST(NumberText, SeparatorComesFromLcNumericBeforeLang) {
    if (!LocaleAvailable(commaLocale))
        GTEST_SKIP() << commaLocale << " is not installed";
    {
        EnvironmentLocale locale{{"LANG", "C.UTF-8"}, {"LC_NUMERIC", commaLocale}};
        EXPECT_EQ(GetsDecimal(), u',');
    }
    {
        EnvironmentLocale locale{{"LANG", commaLocale}};
        EXPECT_EQ(GetsDecimal(), u',');
    }
    {
        EnvironmentLocale locale{{"LC_ALL", "C.UTF-8"}, {"LC_NUMERIC", commaLocale}};
        EXPECT_EQ(GetsDecimal(), u'.');
    }
    {
        // A locale that is not installed falls back to the point.
        EnvironmentLocale locale{{"LC_ALL", "xx_NOWHERE.UTF-8"}};
        EXPECT_EQ(GetsDecimal(), u'.');
        EXPECT_EQ(GetsList(), u',');
    }
}

// ProcessLocale sets the C runtime locale opposite to the environment's one; formatting and
// parsing follow only the environment.
TEST(NumberText, ConversionsIgnoreTheProcessLocale) {
    if (!LocaleAvailable(commaLocale))
        GTEST_SKIP() << commaLocale << " is not installed";
    {
        EnvironmentLocale user{{"LC_ALL", "C.UTF-8"}};
        ProcessLocale process(commaLocale);
        EXPECT_EQ(Format(1234.5, -1), u"1234.5");
        EXPECT_EQ(Format(1234.5, 2), u"1234.50");
        double value = 0;
        EXPECT_FALSE(StrToDouble(u"12,5", &value));
        EXPECT_TRUE(StrToDouble(u"12.5", &value));
        EXPECT_EQ(value, 12.5);
    }
    {
        EnvironmentLocale user{{"LC_ALL", commaLocale}};
        ProcessLocale process("C");
        EXPECT_EQ(Format(1234.5, -1), u"1234,5");
        double value = 0;
        EXPECT_TRUE(StrToDouble(u"12,5", &value));
        EXPECT_EQ(value, 12.5);
    }
}

} // namespace
