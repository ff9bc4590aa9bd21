// The expression grammar, lowest precedence first; every level with two
// operands is left-associative:
//   expression = relation { ("<=" | ">=" | "!=" | "<" | ">" | "==" | "&&" | "||") relation }
//   relation   = term { ("+" | "-") term }
//   term       = factor { ("*" | "/" | "^") factor }
//   factor     = [ "+" | "-" ] primary
// All comparison and logic operators share one level, so a < b && c < d
// reads ((a < b) && c) < d.
#include "script/script_errors.h"
#include "script/script_reader.h"
#include "script/script_variables.h"

#include "utilkit/utilkit.h"

#include <QDateTime>

#include <cmath>
#include <numbers>

namespace {

// The comparison and logic operators. Compare handles all of them at the single lowest grammar
// level.
enum class Operator { Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual, And, Or };

// Scripts have no separate boolean type: true is the number 1 and false is 0, the same values TRUE
// and FALSE give in Primary.
ScriptValue Truth(bool value) {
    return ScriptValue::Number(value ? 1.0 : 0.0);
}

// Gives 1 or 0. And/Or treat any nonzero number as true and give 0 if either side is text. Other
// comparisons are numeric only when both sides are numbers. Otherwise both sides are turned into
// text and compared without case, so "abc" == "ABC" gives 1.
ScriptValue Compare(const ScriptValue& left, Operator op, const ScriptValue& right) {
    if (op == Operator::And || op == Operator::Or) {
        if (!left.isNumber || !right.isNumber)
            return Truth(false);
        const bool a = left.number != 0.0;
        const bool b = right.number != 0.0;
        return Truth(op == Operator::And ? a && b : a || b);
    }
    int order = 0;
    if (left.isNumber && right.isNumber) {
        // order is -1, 0 or 1. This matches the sign QString::compare gives in the text branch, so
        // one switch serves both.
        order = left.number < right.number ? -1 : left.number > right.number ? 1 : 0;
        // NaN compares unequal to everything, itself included.
        if (std::isnan(left.number) || std::isnan(right.number))
            return Truth(op == Operator::NotEqual);
    } else {
        order =
            QString::compare(ScriptValueText(left), ScriptValueText(right), Qt::CaseInsensitive);
    }
    switch (op) {
    case Operator::Less:
        return Truth(order < 0);
    case Operator::LessEqual:
        return Truth(order <= 0);
    case Operator::Greater:
        return Truth(order > 0);
    case Operator::GreaterEqual:
        return Truth(order >= 0);
    case Operator::Equal:
        return Truth(order == 0);
    case Operator::NotEqual:
        return Truth(order != 0);
    default:
        return Truth(false);
    }
}

// Local time as digits only: four for the year, then two each for month, day, hour, minute and
// second. That is 14 characters for a four-digit year, and the result is text, not a number.
QString NowText() {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    return QString::asprintf("%04d%02d%02d%02d%02d%02d", date.year(), date.month(), date.day(),
                             time.hour(), time.minute(), time.second());
}

// Text that StrToDouble rejects yields 0. The UTF-16 copy supplies the char16_t pointer
// StrToDouble takes, terminated by c_str.
double TextAsNumber(const QString& text) {
    double value = 0.0;
    const std::u16string copy = text.toStdU16String();
    return StrToDouble(copy.c_str(), &value) ? value : 0.0;
}

// One built-in function. The name includes its opening parenthesis, so a single Match consumes
// both. kind adds a domain check before apply, or, for TextValue, replaces apply entirely, which
// is why apply is null there.
struct Function {
    enum Kind { Plain, SquareRoot, TextValue };
    const char* name; // with its opening parenthesis
    int arguments;
    double (*apply)(double, double);
    Kind kind = Plain;
};

// Tried in this order; a name that is the start of another comes after it.
constexpr Function Functions[] = {
    {"ABS(", 1, [](double x, double) { return std::fabs(x); }},
    {"SIN(", 1, [](double x, double) { return std::sin(x); }},
    {"COS(", 1, [](double x, double) { return std::cos(x); }},
    {"TAN(", 1, [](double x, double) { return std::tan(x); }},
    {"ASIN(", 1, [](double x, double) { return std::asin(x); }},
    {"ACOS(", 1, [](double x, double) { return std::acos(x); }},
    {"ATAN(", 1, [](double x, double) { return std::atan(x); }},
    {"LOG(", 1, [](double x, double) { return std::log(x); }},
    {"EXP(", 1, [](double x, double) { return std::exp(x); }},
    // LN is the logarithm to base 10 in this language, LOG the natural one;
    // stored scripts depend on it.
    {"LN(", 1, [](double x, double) { return std::log10(x); }},
    {"SQRT(", 1, [](double x, double) { return std::sqrt(x); }, Function::SquareRoot},
    {"SQUARE(", 1, [](double x, double) { return x * x; }},
    {"FLOOR(", 1, [](double x, double) { return std::floor(x); }},
    {"CEIL(", 1, [](double x, double) { return std::ceil(x); }},
    {"ROUND(", 1, [](double x, double) { return std::round(x); }},
    {"POWER(", 2, [](double x, double y) { return std::pow(x, y); }},
    {"HYPOT(", 2, [](double x, double y) { return std::sqrt(x * x + y * y); }},
    {"VAL(", 1, nullptr, Function::TextValue},
};

} // namespace

// Formats through DoubleToStr into a fixed 400-unit buffer. decimals -1 is the form
// ScriptValueText uses for any number turned into text.
QString ScriptNumberText(double value, int decimals) {
    char16_t buffer[400];
    DoubleToStr(buffer, 400, value, decimals);
    return QString::fromUtf16(buffer);
}

// The text form used for concatenation, for text comparison and for text properties.
QString ScriptValueText(const ScriptValue& value) {
    return value.isNumber ? ScriptNumberText(value.number, -1) : value.text;
}

ScriptValue ScriptReader::Evaluate() {
    return Expression();
}

// Folds each relation into left, so a == b == c reads (a == b) == c, comparing c with 1 or 0. On
// failure the partial left is returned and callers check failed().
ScriptValue ScriptReader::Expression() {
    ScriptValue left = Relation();
    while (!failed()) {
        SkipBlanks();
        Operator op;
        // The two-character operators first: "<=" before "<".
        if (Match("<="))
            op = Operator::LessEqual;
        else if (Match(">="))
            op = Operator::GreaterEqual;
        else if (Match("!="))
            op = Operator::NotEqual;
        else if (Match("=="))
            op = Operator::Equal;
        else if (Match("&&"))
            op = Operator::And;
        else if (Match("||"))
            op = Operator::Or;
        else if (Match("<"))
            op = Operator::Less;
        else if (Match(">"))
            op = Operator::Greater;
        else
            break;
        const ScriptValue right = Relation();
        if (failed())
            break;
        left = Compare(left, op, right);
    }
    return left;
}

// + adds two numbers but concatenates when either side is text: "n=" + 5 gives text. - takes
// numbers only; otherwise IllegalOperator goes to FailUnlessSkipping and left continues as 0.
ScriptValue ScriptReader::Relation() {
    ScriptValue left = Term();
    while (!failed()) {
        SkipBlanks();
        const bool plus = Match("+");
        if (!plus && !Match("-"))
            break;
        const ScriptValue right = Term();
        if (failed())
            break;
        if (plus) {
            if (left.isNumber && right.isNumber)
                left = ScriptValue::Number(left.number + right.number);
            else
                left = ScriptValue::Text(ScriptValueText(left) + ScriptValueText(right));
        } else if (!left.isNumber || !right.isNumber) {
            FailUnlessSkipping(script_error::IllegalOperator);
            left = ScriptValue::Number(0.0);
        } else {
            left = ScriptValue::Number(left.number - right.number);
        }
    }
    return left;
}

// Multiplication, division and power share one level and fold left to right. 2 ^ 3 ^ 2 is (2 ^ 3)
// ^ 2 = 64, and 2 * 3 ^ 2 is (2 * 3) ^ 2 = 36.
ScriptValue ScriptReader::Term() {
    ScriptValue left = Factor();
    while (!failed()) {
        SkipBlanks();
        // Each of these operators is one character, so it is read with peek and stepped past by
        // hand instead of through Match.
        const char16_t op = peek();
        if (op != u'*' && op != u'/' && op != u'^')
            break;
        setPosition(position() + 1);
        const ScriptValue right = Factor();
        if (failed())
            break;
        if (!left.isNumber || !right.isNumber) {
            // Text on the left is reported as an illegal operator, text on the right as an illegal
            // operand.
            FailUnlessSkipping(!left.isNumber ? script_error::IllegalOperator
                                              : script_error::IllegalOperand);
            left = ScriptValue::Number(0.0);
            continue;
        }
        if (op == u'*') {
            left.number *= right.number;
        } else if (op == u'/') {
            // Only an exact zero divisor is refused. left is set to 0 whether or not the error is
            // raised.
            if (right.number == 0.0) {
                FailUnlessSkipping(script_error::DivisionByZero);
                left.number = 0.0;
            } else {
                left.number /= right.number;
            }
        } else {
            left.number = std::pow(left.number, right.number);
        }
    }
    return left;
}

// A sign binds tighter than every operator, so -2 ^ 2 is (-2) ^ 2 = 4. Only one sign is read. A
// second one, as in --3, reaches Primary and fails there as a missing element.
ScriptValue ScriptReader::Factor() {
    SkipBlanks();
    const bool negative = Match("-");
    const bool sign = negative || Match("+");
    ScriptValue value = Primary();
    if (failed() || !sign)
        return value;
    if (!value.isNumber) {
        FailUnlessSkipping(script_error::SignedText);
        return ScriptValue::Number(0.0);
    }
    if (negative)
        value.number = -value.number;
    return value;
}

// The order of tests is: parenthesis, quote, digit or point-digit, built-in function, constant,
// then name. Built-in words are therefore tried before any variable of the same name.
ScriptValue ScriptReader::Primary() {
    SkipBlanks();
    if (failed())
        return {};
    const char16_t c = peek();
    if (c == u'(') {
        setPosition(position() + 1);
        const Nesting nesting(*this);
        const ScriptValue value = Expression();
        SkipBlanks();
        if (!failed() && !Match(")"))
            Fail(script_error::MissingParenthesis);
        return value;
    }
    if (c == u'"' || c == u'\'')
        return TextLiteral();
    // .5 is read as a number, but a point not followed by a digit is not.
    if ((c >= u'0' && c <= u'9') || (c == u'.' && peek(1) >= u'0' && peek(1) <= u'9'))
        return NumberLiteral();
    ScriptValue value;
    if (FunctionCall(value))
        return value;
    if (Match("PI"))
        return ScriptValue::Number(std::numbers::pi);
    if (Match("TRUE"))
        return ScriptValue::Number(1.0);
    if (Match("FALSE"))
        return ScriptValue::Number(0.0);
    if (Match("TIME()"))
        return ScriptValue::Number(GetUnixEpochTime());
    if (Match("NOW()"))
        return ScriptValue::Text(NowText());
    // FunctionCall can fail after consuming text, for example on a missing ')'. That error then
    // stands instead of a second one.
    if (failed())
        return {};
    // Only a letter can start a name. Any other character is reported as a missing element.
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
        return NameValue();
    Fail(script_error::MissingElement);
    return {};
}

// Either quote may open a literal, and only the same quote closes it, so "it's" holds an
// apostrophe. There are no escapes. The cursor ends just past the closing quote.
ScriptValue ScriptReader::TextLiteral() {
    const char16_t quote = peek();
    setPosition(position() + 1);
    const int start = position();
    for (;;) {
        const char16_t c = peek();
        if (atEnd() || c == u'\r' || c == u'\n') {
            Fail(script_error::LiteralNotTerminated);
            return {};
        }
        if (c == quote)
            break;
        // This test comes after the closing-quote test, so a literal of exactly
        // MaxScriptLiteralLength characters is accepted and one more fails.
        if (position() - start == MaxScriptLiteralLength) {
            Fail(script_error::LiteralTooLong);
            return {};
        }
        setPosition(position() + 1);
    }
    const ScriptValue value = ScriptValue::Text(text().mid(start, position() - start));
    setPosition(position() + 1);
    return value;
}

// Digits, then an optional fraction, accumulated by hand with no exponent or sign. For 12.5 the
// value goes 1, 12, then 12 + 5 * 0.1. A trailing point, as in 3., is consumed and gives 3.
ScriptValue ScriptReader::NumberLiteral() {
    double value = 0.0;
    while (peek() >= u'0' && peek() <= u'9') {
        value = value * 10.0 + (peek() - u'0');
        setPosition(position() + 1);
    }
    if (peek() == u'.') {
        setPosition(position() + 1);
        double f = 0.1;
        while (peek() >= u'0' && peek() <= u'9') {
            value += (peek() - u'0') * f;
            f /= 10.0;
            setPosition(position() + 1);
        }
    }
    return ScriptValue::Number(value);
}

// Returns true as soon as a name matches, even if the call then fails, so Primary tries nothing
// else. The arguments are parsed in every case so the cursor passes them. While skipping or after
// an error the value is 0. A one-argument function gets 0 as y. POWER(2, 3) gives 8; HYPOT(3, 4)
// gives 5.
bool ScriptReader::FunctionCall(ScriptValue& value) {
    for (const Function& function : Functions) {
        if (!Match(function.name))
            continue;
        const Nesting nesting(*this);
        const ScriptValue x = Expression();
        ScriptValue y = ScriptValue::Number(0.0);
        SkipBlanks();
        if (!failed() && function.arguments == 2) {
            if (!Match(",")) {
                Fail(script_error::MissingListSeparator);
            } else {
                y = Expression();
                SkipBlanks();
            }
        }
        if (!failed() && !Match(")"))
            Fail(script_error::MissingParenthesis);
        value = ScriptValue::Number(0.0);
        if (failed() || flags.skipping)
            return true;
        if (function.kind == Function::TextValue) {
            // VAL converts a text argument. A number argument, or text StrToDouble rejects, gives
            // 0.
            value.number = x.isNumber ? 0.0 : TextAsNumber(x.text);
            return true;
        }
        if (!x.isNumber || !y.isNumber) {
            Fail(script_error::ExpectedNumber);
            return true;
        }
        // SQRT is the only function whose argument range is checked here. The others return
        // whatever the C library gives.
        if (function.kind == Function::SquareRoot && x.number < 0.0) {
            Fail(script_error::NegativeSquareRoot);
            return true;
        }
        value.number = function.apply(x.number, y.number);
        return true;
    }
    return false;
}

// A plain name is looked up among the variables first. A dotted name, or a plain name that is not
// a variable, goes to ReadProperty. UnknownIdentifier is raised only if ReadProperty neither found
// the name nor failed itself.
ScriptValue ScriptReader::NameValue() {
    QString name;
    bool dotted = false;
    ReadName(name, dotted);
    if (!dotted) {
        if (const ScriptValue* variable = FindScriptVariable(name))
            return *variable;
    }
    ScriptValue value;
    if (!ReadProperty(name, value) && !failed())
        Fail(script_error::UnknownIdentifier);
    return value;
}
