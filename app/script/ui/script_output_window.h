// The script output window and the GUI side of a script run: ECHO output
// appended to a read-only window titled "Script output", Escape polled while
// the run keeps the main thread busy, errors in a warning box.
#pragma once

#include "script/script_run.h"

#include <QPlainTextEdit>
#include <QPointer>

class ScriptOutputWindow : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ScriptOutputWindow(QWidget* owner);

    // Appends a piece of output at the end, without a line break of its own.
    void appendPiece(const QString& piece);

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// Runs a script as the script manager does: output goes to the output
// window, created at the first output of the program run and reused, with
// the focus; Escape halts the run; messages are warning boxes owned by
// `owner` with the program's name as caption.
ScriptRunResult RunScriptInWindow(const QString& text, QWidget* owner, bool fromEditor);

// The output window, if it is open.
ScriptOutputWindow* CurrentScriptOutputWindow();
