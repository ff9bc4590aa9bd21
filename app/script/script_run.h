// Running a script: the text's kind, one undo entry for the whole run, the
// run's flags and state, the report of an error, and the clean-up after it
// (objects the script deleted, display, statistics).
#pragma once

#include <QString>

#include <functional>

// What the program around a run provides. Null members do nothing.
struct ScriptRunHooks {
    // Appends a piece of ECHO output to the script output window.
    std::function<void(const QString& piece)> output;
    // Called now and then during a run: true when the user pressed Escape.
    std::function<bool()> escapePressed;
    // Shows a message: an error ("Error in script:..." as a warning) or
    // "Script is empty.".
    std::function<void(const QString& message)> message;
};

enum class ScriptRunOutcome {
    Finished, // ran to its end, HALT or Escape included
    Failed,   // stopped at an error
    Empty,    // nothing but blanks
    NoImage,  // a command list without an open image: nothing ran
};

struct ScriptRunResult {
    ScriptRunOutcome outcome = ScriptRunOutcome::Finished;
    int errorCode = 0;
    int errorPosition = 0; // characters from the start of the text
    int errorLine = 0;     // 1 + line feeds before the error
    QString message;       // the text shown to the user; empty without one
};

inline constexpr char ScriptEmptyText[] = "Script is empty.";

// True when the first character after spaces, carriage returns and line
// feeds is "{".
bool IsBlockScript(const QString& text);

// True when the text holds nothing but white space (tabs included): such a
// script is empty, not a command list of one unknown command.
bool IsBlankScript(const QString& text);
// 1 + the number of line feeds before the position.
int ScriptErrorLine(const QString& text, int position);
// Where the script editor puts its caret for an error: moved back over
// blanks, ";" and "}" to the end of the offending text.
int ScriptEditorCaret(const QString& text, int errorPosition);

// Runs a script on the open document (or none): a block script, or a command
// list when the text does not start with "{". fromEditor (the script
// editor's Test button, and batch runs): an empty text and the errors of a
// command list are reported through hooks.message; otherwise they pass
// silently. Errors of a block script are always reported. While a run is in
// progress TheSettings().scriptRunning is set.
ScriptRunResult RunScript(const QString& text, const ScriptRunHooks& hooks, bool fromEditor);
