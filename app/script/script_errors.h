// Error codes of the script reader and interpreter, and their messages.
#pragma once

#include <QString>

namespace script_error {
inline constexpr int None = 0;
inline constexpr int MissingElement = 1;
inline constexpr int MissingParenthesis = 2;
inline constexpr int DivisionByZero = 3;
inline constexpr int MissingObjectKeyword = 4;
inline constexpr int UnknownIdentifier = 5;
inline constexpr int ExpectedOpenParenthesis = 6;
inline constexpr int ExpectedCloseParenthesis = 7;
inline constexpr int LiteralTooLong = 8;
inline constexpr int LiteralNotTerminated = 9;
inline constexpr int SignedText = 10;
inline constexpr int IllegalOperator = 11;
inline constexpr int IllegalOperand = 12;
inline constexpr int ExpectedNumber = 13;
inline constexpr int UnknownCommand = 14;
inline constexpr int MissingListSeparator = 15;
inline constexpr int NegativeSquareRoot = 16;
inline constexpr int ExpectedLeftOrRight = 17;
inline constexpr int ExpectedVerticalOrHorizontal = 18;
inline constexpr int ObjectTypeReadOnly = 19;
inline constexpr int BrightnessOutOfRange = 20;
inline constexpr int EffectOutOfRange = 21;
inline constexpr int AreaLimitsReversed = 22;
inline constexpr int LengthLimitsReversed = 23;
inline constexpr int BinarizeOutOfRange = 24;
inline constexpr int PercentOutOfRange = 25;
inline constexpr int NestedForeach = 26;
inline constexpr int NoCurrentObject = 27;
inline constexpr int NoImageForProperty = 28;
inline constexpr int ExpectedCommaOrParenthesis = 29;
inline constexpr int BreakNotAllowed = 30;
inline constexpr int UnknownCommandOrOperator = 31;
inline constexpr int MissingOpenBracket = 32;
inline constexpr int ExpectedCloseBracket = 33;
inline constexpr int ValueOutOfRange = 34;
inline constexpr int NoImage = 35;
inline constexpr int NoBinaryLayer = 36;
// Ours, past the codes scripts have always had: parentheses, blocks and
// statements nested beyond what the reader follows.
inline constexpr int NestedTooDeep = 37;
} // namespace script_error

// The message the user sees for an error code; empty for unknown codes.
QString ScriptErrorMessage(int code);
