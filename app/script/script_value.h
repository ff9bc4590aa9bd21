// The values a script computes with: a number or a short text.
#pragma once

#include <QString>

// Texts are cut to this many characters wherever a text value is stored or
// built (literals, concatenation, variables, properties).
inline constexpr int MaxScriptTextLength = 63;
// A text literal may hold one more character than a stored text.
inline constexpr int MaxScriptLiteralLength = 64;
// Names (variables and properties) hold at most this many characters.
inline constexpr int MaxScriptNameLength = 255;

struct ScriptValue {
    double number = 0.0;
    QString text;
    bool isNumber = false;

    static ScriptValue Number(double value) { return {value, QString(), true}; }
    static ScriptValue Text(const QString& value) {
        return {0.0, value.left(MaxScriptTextLength), false};
    }
};

// A number as a script writes it: `decimals` fixed decimals with the locale's
// decimal separator, or up to 12 with trailing zeros dropped when negative.
QString ScriptNumberText(double value, int decimals);
// The value as a text: texts as they are, numbers with up to 12 decimals.
QString ScriptValueText(const ScriptValue& value);
