// Expressions read on their own: values, precedence, texts, functions,
// constants and the errors of each.
#include "script/script_errors.h"
#include "script/script_reader.h"
#include "script/script_variables.h"
#include "support/environment_locale.h"

#include "script_test_support.h"

#include <gtest/gtest.h>

#include <QDate>

#include <cmath>
#include <ctime>
#include <numbers>

namespace {

// One case of a single expression. The number is read only when text is null and error is 0, and
// text is read only when error is 0.
struct Expected {
    const char* expression;
    double number;    // when text is null
    const char* text; // the expected text value, or null for a number
    int error;        // 0: none
};

class ScriptExpressionTest : public ScriptTest {
protected:
    // Evaluates one expression on its own, without running a script, and compares the first error
    // recorded. On success it also requires that only blanks are left unread, so a case cannot
    // pass by stopping early and returning a partial value.
    static void Check(const Expected& expected) {
        SCOPED_TRACE(expected.expression);
        ScriptReader reader(QString::fromUtf8(expected.expression));
        const ScriptValue value = reader.Evaluate();
        // On a mismatch the readable message for the code actually reported is printed.
        ASSERT_EQ(reader.errorCode(), expected.error)
            << ScriptErrorMessage(reader.errorCode()).toStdString();
        if (expected.error)
            return;
        // Trailing blanks are skipped first so that atEnd only fails on real leftover text.
        reader.SkipBlanks();
        EXPECT_TRUE(reader.atEnd()) << "stopped at " << reader.position();
        if (expected.text) {
            ASSERT_FALSE(value.isNumber);
            EXPECT_EQ(value.text, QString::fromUtf8(expected.text));
        } else {
            ASSERT_TRUE(value.isNumber);
            // A small tolerance absorbs rounding in results such as SIN(PI / 2) and ATAN(1) * 4.
            EXPECT_NEAR(value.number, expected.number, 1e-12);
        }
    }
};

TEST_F(ScriptExpressionTest, ArithmeticAndPrecedence) {
    // Power is grouped left to right on the multiplication level: "2 ^ 3 ^ 2" is (2 ^ 3) ^ 2 = 64
    // rather than 2 ^ 9 = 512. An empty expression, a dangling operator and an operator followed
    // by ")" all report MissingElement.
    const Expected cases[] = {
        {"1 + 2 * 3", 7, nullptr, 0},
        {"2 * 3 ^ 2", 36, nullptr, 0}, // power shares the level of * and /
        {"2 ^ 3 ^ 2", 64, nullptr, 0}, // left-associative
        {"-2 ^ 2", 4, nullptr, 0},     // the sign belongs to the primary
        {"10 / 4", 2.5, nullptr, 0},
        {"10 - 4 - 3", 3, nullptr, 0},
        {"(1 + 2) * 3", 9, nullptr, 0},
        {".5 + 1", 1.5, nullptr, 0},
        {"12.25", 12.25, nullptr, 0},
        {"+3", 3, nullptr, 0},
        {"7 / 0", 0, nullptr, script_error::DivisionByZero},
        {"(1 + 2", 0, nullptr, script_error::MissingParenthesis},
        {"", 0, nullptr, script_error::MissingElement},
        {"1 + ", 0, nullptr, script_error::MissingElement},
        {"1 + )", 0, nullptr, script_error::MissingElement},
    };
    for (const Expected& expected : cases)
        Check(expected);
}

TEST_F(ScriptExpressionTest, ComparisonsShareOneLevel) {
    // Worked traces: "5 > 3 == 1" is (5 > 3) == 1, which is 1 == 1, giving 1. "2 < \"10\""
    // compares the texts "2" and "10", and since '2' sorts after '1' the result is 0. A text on
    // either side of && or || makes the result 0.
    const Expected cases[] = {
        {"1 < 2 && 3 < 4", 1, nullptr, 0}, // ((1 < 2) && 3) < 4
        {"1 < 2 && 0", 0, nullptr, 0},
        {"5 > 3 == 1", 1, nullptr, 0},
        {"2 <= 2", 1, nullptr, 0},
        {"2 >= 3", 0, nullptr, 0},
        {"2 != 3", 1, nullptr, 0},
        {"0 || 0", 0, nullptr, 0},
        {"0 || 2", 1, nullptr, 0},
        {"\"abc\" == \"ABC\"", 1, nullptr, 0}, // texts ignore letter case
        {"\"b\" > \"A\"", 1, nullptr, 0},
        {"2 < \"10\"", 0, nullptr, 0}, // a number beside a text compares as text
        {"\"a\" && 1", 0, nullptr, 0},
        {"\"a\" || 1", 0, nullptr, 0},
    };
    for (const Expected& expected : cases)
        Check(expected);
}

TEST_F(ScriptExpressionTest, TextsAndTheirErrors) {
    // A literal of 64 characters is the longest accepted, but its stored value keeps only 63; at
    // 65 characters it is refused.
    const std::string longest(64, 'x');
    const std::string tooLong(65, 'x');
    const std::string literal64 = "\"" + longest + "\"";
    const std::string literal65 = "\"" + tooLong + "\"";
    const std::string stored63(63, 'x');
    // With a text operand, only + is allowed, and it joins the values: a number is formatted into
    // the text, as in "a1.5". The error depends on position: a text before -, a number before -
    // and a text before * report IllegalOperator, while a text after * reports IllegalOperand.
    // Single quotes let a literal hold double quotes, and a line break ends a literal as
    // unterminated.
    const Expected cases[] = {
        {"\"a\" + 1.5", 0, "a1.5", 0},
        {"2 + 'b'", 0, "2b", 0},
        {"'say \"hi\"'", 0, "say \"hi\"", 0},
        {literal64.c_str(), 0, stored63.c_str(), 0}, // accepted, stored cut to 63
        {literal65.c_str(), 0, nullptr, script_error::LiteralTooLong},
        {"\"ab\ncd\"", 0, nullptr, script_error::LiteralNotTerminated},
        {"\"open", 0, nullptr, script_error::LiteralNotTerminated},
        {"\"a\" - 1", 0, nullptr, script_error::IllegalOperator},
        {"1 - \"a\"", 0, nullptr, script_error::IllegalOperator},
        {"\"a\" * 2", 0, nullptr, script_error::IllegalOperator},
        {"2 * \"a\"", 0, nullptr, script_error::IllegalOperand},
        {"-\"a\"", 0, nullptr, script_error::SignedText},
    };
    for (const Expected& expected : cases)
        Check(expected);
}

TEST_F(ScriptExpressionTest, ConcatenationUsesTheLocaleDecimalSeparator) {
    // The locale is switched for the scope of this object. If the system lacks it, the decimal
    // separator stays as it was and the case is skipped.
    const EnvironmentLocale german("de_DE.UTF-8");
    if (GetsDecimal() != u',')
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    Check({"\"a\" + 1.5", 0, "a1,5", 0});
    // VAL accepts the comma of the locale and the point alike: 2.5 + 0.5 = 3.
    Check({"VAL(\"2,5\") + VAL(\"0.5\")", 3, nullptr, 0});
}

TEST_F(ScriptExpressionTest, FunctionsAndConstants) {
    // ROUND moves halves away from zero, so 2.5 gives 3 and -2.5 gives -3. VAL of a non-numeric
    // text gives 0, and so does VAL of a number. Constant names also ignore case, as "t.unit"
    // shows, and a text argument to a numeric function reports ExpectedNumber.
    const Expected cases[] = {
        {"ABS(-3)", 3, nullptr, 0},
        {"abs(-3)", 3, nullptr, 0}, // function names ignore case
        {"SIN(PI / 2)", 1, nullptr, 0},
        {"COS(0)", 1, nullptr, 0},
        {"ATAN(1) * 4", std::numbers::pi, nullptr, 0},
        {"LN(100)", 2, nullptr, 0},     // base 10
        {"LOG(EXP(1))", 1, nullptr, 0}, // natural
        {"SQRT(16)", 4, nullptr, 0},
        {"SQUARE(-3)", 9, nullptr, 0},
        {"FLOOR(-1.5)", -2, nullptr, 0},
        {"CEIL(1.2)", 2, nullptr, 0},
        {"ROUND(2.5)", 3, nullptr, 0},
        {"ROUND(-2.5)", -3, nullptr, 0},
        {"POWER(2, 10)", 1024, nullptr, 0},
        {"HYPOT(3, 4)", 5, nullptr, 0},
        {"VAL(\"2.5\")", 2.5, nullptr, 0},
        {"VAL(\"x\")", 0, nullptr, 0},
        {"VAL(7)", 0, nullptr, 0},
        {"PI", std::numbers::pi, nullptr, 0},
        {"TRUE + FALSE", 1, nullptr, 0},
        {"T.CIRCLE", 9, nullptr, 0},
        {"t.unit + T.BARCODE", 14, nullptr, 0},
        {"SQRT(-1)", 0, nullptr, script_error::NegativeSquareRoot},
        {"POWER(2 3)", 0, nullptr, script_error::MissingListSeparator},
        {"ABS(1", 0, nullptr, script_error::MissingParenthesis},
        {"ABS(\"a\")", 0, nullptr, script_error::ExpectedNumber},
    };
    for (const Expected& expected : cases)
        Check(expected);
}

TEST_F(ScriptExpressionTest, TimeAndNow) {
    ScriptReader time(QStringLiteral("TIME()"));
    const ScriptValue seconds = time.Evaluate();
    ASSERT_TRUE(seconds.isNumber);
    // TIME() is compared with the system clock in seconds, with five seconds of slack for a slow
    // run.
    EXPECT_NEAR(seconds.number, static_cast<double>(std::time(nullptr)), 5.0);

    ScriptReader now(QStringLiteral("NOW()"));
    const ScriptValue stamp = now.Evaluate();
    ASSERT_FALSE(stamp.isNumber);
    // NOW() is a 14-character text that begins with the current year.
    EXPECT_EQ(stamp.text.size(), 14);
    EXPECT_TRUE(stamp.text.startsWith(QString::number(QDate::currentDate().year())));
}

TEST_F(ScriptExpressionTest, NamesAreVariablesOrProperties) {
    SetScriptVariable(QStringLiteral("total"), ScriptValue::Number(4));
    // These two names differ only in letter case, so they are separate variables; "Total" is a
    // third name that was never set.
    SetScriptVariable(QStringLiteral("TOTAL"), ScriptValue::Text(QStringLiteral("big")));
    // A property name unknown to OBJ is reported as UnknownIdentifier even with no current object.
    // Without an image, both IMG.WIDTH and IMG.PX report NoImageForProperty.
    const Expected cases[] = {
        {"total * 2", 8, nullptr, 0},
        {"TOTAL + total", 0, "big4", 0}, // case-sensitive names
        {"Total", 0, nullptr, script_error::UnknownIdentifier},
        {"OBJ.AREA", 0, nullptr, script_error::NoCurrentObject},
        {"OBJ.NOSUCH", 0, nullptr, script_error::UnknownIdentifier},
        {"IMG.WIDTH", 0, nullptr, script_error::NoImageForProperty},
        {"IMG.PX[0, 0]", 0, nullptr, script_error::NoImageForProperty},
    };
    for (const Expected& expected : cases)
        Check(expected);
}

TEST_F(ScriptExpressionTest, ImageProperties) {
    OpenImage(5, 4);
    // Pixels take three bytes each, so pixel (3, 2) starts at byte 9 of row 2, stored blue, green,
    // red.
    uchar* pixel = document().image.scanLine(2) + 3 * 3;
    pixel[0] = 10; // blue
    pixel[1] = 20; // green
    pixel[2] = 61; // red
    document().calibration.pixelsPerUnit = 2.5;
    document().calibration.unitName = QStringLiteral("millimeters");
    document().calibration.unitAbbreviation = QStringLiteral(" mm");
    // IMG.WIDTH * 10 + IMG.HEIGHT is 5 * 10 + 4 = 54. Column 5 is out of range because the columns
    // run 0 to 4. Parentheses in place of brackets report UnknownCommandOrOperator.
    const Expected cases[] = {
        {"IMG.WIDTH * 10 + IMG.HEIGHT", 54, nullptr, 0},
        {"img.unit", 2.5, nullptr, 0},
        {"IMG.UNITSTR", 0, "millimeters", 0},
        {"IMG.UNITSHORT", 0, " mm", 0},
        {"IMG.PX[3, 2]", 30, nullptr, 0}, // (61 + 20 + 10) / 3 rounded down
        {"IMG.PX[3, 2].R", 61, nullptr, 0},
        {"IMG.PX[3,2].g", 20, nullptr, 0},
        {"IMG.PX[ 3 , 2 ].B + 1", 11, nullptr, 0},
        {"IMG.PX[5, 0]", 0, nullptr, script_error::ValueOutOfRange},
        {"IMG.PX[0, -1]", 0, nullptr, script_error::ValueOutOfRange},
        {"IMG.PX(0, 0)", 0, nullptr, script_error::UnknownCommandOrOperator},
        {"IMG.PX[0 0]", 0, nullptr, script_error::MissingListSeparator},
        {"IMG.PX[0, 0", 0, nullptr, script_error::ExpectedCloseBracket},
    };
    for (const Expected& expected : cases)
        Check(expected);
}

TEST_F(ScriptExpressionTest, OnlyTheFirstErrorIsKept) {
    ScriptReader reader(QStringLiteral("1 / 0 + \"a\" * 2"));
    reader.Evaluate();
    EXPECT_EQ(reader.errorCode(), script_error::DivisionByZero);
    // Position 5 is just after "1 / 0". The later text-times-number error would also fail, but it
    // does not replace the first.
    EXPECT_EQ(reader.errorPosition(), 5);
}

TEST_F(ScriptExpressionTest, SkippedCodeChecksSyntaxButNotTypes) {
    // Each case is evaluated with skipping set. Type errors, division by zero, a negative square
    // root and a missing object or image all pass unreported, but unknown names and syntax errors
    // are still reported.
    DeclareScriptVariable(QStringLiteral("empty")); // an empty text
    const struct {
        const char* expression;
        int error;
    } cases[] = {
        {"empty * 2 / 0", 0},
        {"-\"a\" - 1", 0},
        {"SQRT(-4)", 0},
        {"OBJ.AREA + IMG.WIDTH", 0},
        {"never", script_error::UnknownIdentifier}, // not even in skipped code
        {"(1", script_error::MissingParenthesis},
        {"\"open", script_error::LiteralNotTerminated},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        ScriptReader reader(QString::fromUtf8(c.expression));
        reader.flags.skipping = true;
        reader.Evaluate();
        EXPECT_EQ(reader.errorCode(), c.error);
    }
}

} // namespace
