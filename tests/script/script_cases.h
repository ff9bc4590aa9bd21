// Scripts with the output and the error they give, shared by the
// interpreter's tests and the orvalis-cli batch test.
#pragma once

#include "script/script_errors.h"

// One script with the exact output it must leave, the script error code it must raise, and the
// line of that error.
struct ScriptCase {
    const char* script;
    const char* output; // as the output window holds it
    int error;          // 0: none
    // Every case with no error gives 0 here too.
    int line;           // of the error
};

inline constexpr ScriptCase ControlFlowCases[] = {
    {"{ x = 0; WHILE (x < 5) { x++ } ECHO(x) }", "5.0000", 0, 0},
    {"{ IF (0) ECHO(\"no\") ELSE ECHO(\"yes\") }", "yes", 0, 0},
    {"{ IF (2) ECHO(\"no\") ELSE ECHO(\"yes\") }", "no", 0, 0},
    {"{ if (1) { echo('a') echo('b') } else { echo('c') } }", "ab", 0, 0},
    {"{ IF (\"a\") ECHO(1) }", "", script_error::ExpectedNumber, 1},
    {"{ IF 1 ECHO(1) }", "", script_error::ExpectedOpenParenthesis, 1},
    {"{ IF (1 ECHO(1) }", "", script_error::ExpectedCloseParenthesis, 1},
    {"{ BREAK }", "", script_error::BreakNotAllowed, 1},
    {"{ i = 0; WHILE (1) { i++; IF (i == 3) BREAK; ECHO(i:0) } ECHO(\"|\", i:0) }", "12|3", 0, 0},
    {"{ i = 0; WHILE (i < 2) { j = 0; WHILE (1) { j++; IF (j > 2) BREAK } i++ } ECHO(i:0, j:0) "
     "}",
     "23", 0, 0},
    {"{ HALT ECHO(\"x\") }", "", 0, 0},
    {"{ WHILE (1) { IF (1) { HALT } ECHO(\"x\") } ECHO(\"y\") }", "", 0, 0},
    {"{ IF (0) { HALT } ECHO(\"after\") }", "after", 0, 0},
    {"{ x = 1 } y = 2", "", 0, 0},
    {"{ x = 1", "", script_error::UnknownCommand, 1},
    {"{ // a comment { ECHO(1) }\n ECHO(\"b\") }", "b", 0, 0},
    {"{ x = ; }", "", script_error::MissingElement, 1},
    {"{ x = 1e3 }", "", script_error::UnknownCommandOrOperator, 1},
    {"{ x = PIE }", "", script_error::UnknownCommandOrOperator, 1},
    {"{ ECHO(1) ; ; }", "1.0000", script_error::UnknownCommand, 1},
    {"{ foo(1) }", "", script_error::UnknownCommandOrOperator, 1},
    {"{\n\n  ECHO(1 / 0)\n}", "", script_error::DivisionByZero, 3},
};

// ":n" sets the decimals, so 2.7:0 prints "3". ":-1" prints up to twelve places without trailing
// zeros. In these cases only the first \n of a string becomes CRLF and only the first \t becomes a
// tab; later ones stay as typed. Text between ECHOOFF and ECHOON is not printed.
inline constexpr ScriptCase EchoCases[] = {
    {"{ x = 1; ECHO(x:0, \" \", 2.7) }", "1 3", 0, 0},
    {"{ ECHO(3.14159:2) }", "3.14", 0, 0},
    {"{ ECHO(2.5:-1, \";\", 1 / 3:-1) }", "2.5;0.333333333333", 0, 0},
    {"{ ECHO(\"a\\nb\\nc\") }", "a\r\nb\\nc", 0, 0},
    {"{ ECHO(\"\\t|\\r|\\t\") }", "\t|\r|\\t", 0, 0},
    {"{ ECHO(1 2) }", "1.0000", script_error::ExpectedCommaOrParenthesis, 1},
    {"{ ECHO(1:\"a\") }", "", script_error::ExpectedNumber, 1},
    {"{ ECHOOFF() ECHO(\"hidden\") ECHOON() ECHO(\"shown\") }", "shown", 0, 0},
};
