/*
 * Maps a script error code to the message shown to the user, using a fixed table indexed by the
 * code. Entry n must stay in step with constant n in script_error. Codes outside the table,
 * negative or 38 and up, give an empty string.
 */
#include "script/script_errors.h"

#include <array>

QString ScriptErrorMessage(int code) {
    // The size 38 covers codes 0 to 37. A new code needs its text at the matching index and a
    // larger size. Too many initializers will not compile, and a missing one would leave a null
    // pointer.
    static constexpr std::array<const char*, 38> messages = {
        "All OK",
        "Missing element (variable, number, or expression).",
        "Missing ')'.",
        "Division by 0.",
        "Missing keyword 'object'.",
        "Unknown identifier.",
        "Expected '('.",
        "Expected ')'.",
        "String literal too long.",
        "String literal not terminated.",
        "String cannot have a sign.",
        "Illegal operator.",
        "Illegal operand.",
        "Expected a number.",
        "Unknown command.",
        "Missing list separator ','.",
        "Cannot take square root of negative number.",
        "Expected LEFT or RIGHT.",
        "Expected VERTICAL or HORIZONTAL.",
        "Object type cannot be changed.",
        "Values for Brightness must be between -100 and 100.",
        "Effect size must be a value in the range [0..100].",
        "Analyse objects parameters MinimumArea must be less than MaximumArea.",
        "Analyse objects parameters MinimumLength must be less than MaximumLength.",
        "Binarize command only takes a positive number less than 255 as parameter.",
        "Value must be a positive number less than 100.",
        "Foreach loops cannot be nested.",
        "Illegal identifier (no object).",
        "Illegal identifier (no image).",
        "Expected ',' or ')'.",
        "Break statement not allowed here.",
        "Unknown command or missing operator.",
        "Missing '['.",
        "Expected ']'.",
        "Value out of range.",
        "No image present.",
        "No binary image present.",
        "Nested too deeply: more than 256 levels of parentheses, blocks or statements.",
    };
    // The cast keeps the comparison between signed ints, so a negative code is refused by the
    // first test instead of being compared as unsigned.
    if (code < 0 || code >= static_cast<int>(messages.size()))
        return QString();
    // Every message is plain ASCII, so reading it as Latin-1 gives the same characters.
    return QString::fromLatin1(messages[static_cast<size_t>(code)]);
}
