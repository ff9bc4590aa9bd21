// The script reader: a cursor moving through the script text, reading
// blanks, keywords, names and literals and evaluating expressions in one
// pass, without a syntax tree. Code that must not take effect is read with
// the same routines in a skipping state that suppresses effects and type
// checks (syntax is still checked).
//
// Only the first error is kept: once one is recorded every routine returns
// at once, so reading stops there.
#pragma once

#include "model/measure_object.h"
#include "script/script_value.h"

#include <QString>

struct ScriptRunFlags {
    bool skipping = false;
    bool breaking = false; // a BREAK is being carried out
    bool halt = false;     // HALT, or the user pressed Escape
    bool inLoop = false;   // inside a WHILE body: BREAK is allowed
    bool inForeach = false;
    bool echo = true;
};

class ScriptReader {
public:
    explicit ScriptReader(QString text);

    const QString& text() const { return text_; }
    int position() const { return position_; }
    void setPosition(int position) { position_ = position; }
    bool atEnd() const { return position_ >= text_.size(); }
    // The character at the cursor, or 0 at the end of the text.
    char16_t peek(int ahead = 0) const;

    // Lexical routines.
    void SkipBlanks();
    // Moves past `word` (upper case) when the text starts with it, letters
    // compared in upper case. Looks no further than the word.
    bool Match(const char* word);
    // As Match, but only when a blank, "(", ";", "=", "{" or "}" follows.
    bool MatchKeyword(const char* word);
    // A letter followed by letters, digits and points; `dotted` tells
    // whether a point occurred. False, cursor unchanged, without a letter.
    bool ReadName(QString& name, bool& dotted);

    // Errors: the first one is kept with its position.
    void Fail(int code);
    // Type and range errors, which skipped code does not report.
    void FailUnlessSkipping(int code);
    bool failed() const { return errorCode_ != 0; }
    int errorCode() const { return errorCode_; }
    int errorPosition() const { return errorPosition_; }

    // Expressions.
    ScriptValue Evaluate();
    // Blanks, then an expression that must be a number (error 13 for a text
    // or an immediate ")"), then blanks.
    double ReadNumberArgument();
    // A filter size after "(": ")" at once gives 3; otherwise a number and
    // ")"; truncated, at least 3, made odd.
    int ReadSizeArgument();

    // Nesting of parentheses, function calls and bodies is limited so that a
    // hostile text cannot exhaust the stack; deeper nesting is error 34.
    static constexpr int MaxNesting = 256;
    class Nesting {
    public:
        explicit Nesting(ScriptReader& reader);
        ~Nesting() { --reader_.depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        ScriptReader& reader_;
    };

    ScriptRunFlags flags;
    // The object a FOREACH OBJECT loop is visiting, or null.
    MeasureObject* currentObject = nullptr;

protected:
    // Reads the property named by a dotted (or unknown undotted) name; the
    // cursor stands after the name. False for a name that is no property.
    bool ReadProperty(const QString& name, ScriptValue& value);
    // "[" x "," y "]" and an optional ".R", ".G" or ".B" of a pixel
    // reference; the cursor stands after "IMG.PX". Range checks against the
    // open image unless skipping. False after an error.
    struct PixelReference {
        int x = 0;
        int y = 0;
        int channel = -1; // byte in the pixel (0 blue, 1 green, 2 red), -1: all three
    };
    bool ReadPixelReference(PixelReference& pixel);

private:
    ScriptValue Expression();
    ScriptValue Relation();
    ScriptValue Term();
    ScriptValue Factor();
    ScriptValue Primary();
    ScriptValue TextLiteral();
    ScriptValue NumberLiteral();
    bool FunctionCall(ScriptValue& value);
    ScriptValue NameValue();

    QString text_;
    int position_ = 0;
    int errorCode_ = 0;
    int errorPosition_ = 0;
    int depth_ = 0;
};
