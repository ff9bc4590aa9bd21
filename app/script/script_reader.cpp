/*
 * Lexical and argument-reading routines of the script reader. The character tests cover ASCII
 * only, and peek returns 0 outside the text, so comparisons simply fail at the end. Match and
 * MatchKeyword move the cursor only on a full match, and they do nothing once an error is
 * recorded. Fail keeps the first error and its position, so later calls cannot overwrite it.
 * ReadNumberArgument and ReadSizeArgument wrap Evaluate with blank skipping and type or
 * parenthesis checks.
 */
#include "script/script_reader.h"

#include "script/script_errors.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool IsLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Only a to z are folded, so callers must pass words in upper case; other characters compare
// unchanged.
char16_t UpperAscii(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
}

} // namespace

ScriptReader::ScriptReader(QString text) : text_(std::move(text)) {}

// The sum is formed in qsizetype, and a negative `ahead` is allowed; anything outside the text
// reads as 0.
char16_t ScriptReader::peek(int ahead) const {
    const qsizetype at = qsizetype{position_} + ahead;
    return at >= 0 && at < text_.size() ? text_.at(at).unicode() : u'\0';
}

void ScriptReader::SkipBlanks() {
    while (!atEnd() && IsBlank(peek()))
        ++position_;
}

// Prefix matching only: "IF" also matches the start of "IFX". MatchKeyword adds the delimiter test
// for that case.
bool ScriptReader::Match(const char* word) {
    if (failed())
        return false;
    int i = 0;
    for (; word[i]; ++i) {
        if (UpperAscii(peek(i)) != static_cast<char16_t>(word[i]))
            return false;
    }
    position_ += i;
    return true;
}

bool ScriptReader::MatchKeyword(const char* word) {
    if (failed())
        return false;
    int length = 0;
    for (; word[length]; ++length) {
        if (UpperAscii(peek(length)) != static_cast<char16_t>(word[length]))
            return false;
    }
    // At the end of the text, peek gives 0, which is no delimiter, so a keyword that ends the text
    // does not match.
    const char16_t next = peek(length);
    const bool delimited = IsBlank(next) || next == u'(' || next == u';' || next == u'=' ||
                           next == u'{' || next == u'}';
    if (!delimited)
        return false;
    position_ += length;
    return true;
}

bool ScriptReader::ReadName(QString& name, bool& dotted) {
    if (failed() || !IsLetter(peek()))
        return false;
    const int start = position_;
    dotted = false;
    while (IsLetter(peek()) || IsDigit(peek()) || peek() == u'.') {
        dotted = dotted || peek() == u'.';
        ++position_;
    }
    // The whole run is consumed so that an over-long name is one error, not
    // a name followed by a mysterious tail.
    name = text_.mid(start, std::min(position_ - start, MaxScriptNameLength));
    return true;
}

// The depth grows even when the limit is exceeded, and the destructor always shrinks it, so the
// count stays balanced while the error unwinds.
ScriptReader::Nesting::Nesting(ScriptReader& reader) : reader_(reader) {
    if (++reader_.depth_ > MaxNesting)
        reader_.Fail(script_error::NestedTooDeep);
}

void ScriptReader::Fail(int code) {
    if (errorCode_ != 0)
        return;
    errorCode_ = code;
    errorPosition_ = position_;
}

void ScriptReader::FailUnlessSkipping(int code) {
    if (!flags.skipping)
        Fail(code);
}

double ScriptReader::ReadNumberArgument() {
    SkipBlanks();
    if (failed())
        return 0.0;
    // An empty argument list is caught here, before Evaluate sees the ")".
    if (peek() == u')') {
        Fail(script_error::ExpectedNumber);
        return 0.0;
    }
    const ScriptValue value = Evaluate();
    if (failed())
        return 0.0;
    SkipBlanks();
    // In skipped code a text argument raises no error and reads as 0.
    if (!value.isNumber) {
        FailUnlessSkipping(script_error::ExpectedNumber);
        return 0.0;
    }
    return value.number;
}

int ScriptReader::ReadSizeArgument() {
    SkipBlanks();
    // "()" gives the default size 3.
    if (Match(")"))
        return 3;
    const double value = ReadNumberArgument();
    if (failed())
        return 3;
    if (!Match(")")) {
        Fail(script_error::MissingParenthesis);
        return 3;
    }
    // Sizes beyond any image are clamped before the conversion to int.
    const double truncated = std::trunc(std::clamp(value, -1.0e6, 1.0e6));
    const int size = static_cast<int>(truncated);
    // Truncating, then OR-ing with 1, rounds even sizes up: 6.9 becomes 6, then 7, while 5 stays
    // 5. Anything below 3, negatives included, gives 3.
    return size < 3 ? 3 : (size | 1);
}
