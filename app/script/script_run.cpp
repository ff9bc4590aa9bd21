/*
 * Runs a script text from start to finish. RunScript first sorts the text into empty, a command
 * list or a block script. Before running, it saves the analysis options through an RAII guard and
 * records one undo entry unless another run is already active. It then sets scriptRunning and
 * restores the previous value afterwards. A block script runs in a ScriptInterpreter, and its
 * error is turned into a message with a line number. Objects marked deleted are removed
 * afterwards. Every path that ran code ends with FinishRun.
 */
#include "script/script_run.h"

#include "imaging/display_image.h"
#include "imaging/image_commit.h"
#include "measure/object_operations.h"
#include "model/document.h"
#include "model/document_events.h"
#include "model/settings.h"
#include "model/undo_stack.h"
#include "script/command_list.h"
#include "script/script_errors.h"
#include "script/script_interpreter.h"

#include <algorithm>

namespace {

// Tabs are not included here, unlike in IsBlankScript: a tab before "{" makes the text a command
// list.
bool IsLeadingBlank(QChar c) {
    return c == u' ' || c == u'\r' || c == u'\n';
}

// Objects a script deleted stay in the list, marked, until the run ends, so
// that FOREACH can step past them.
void DeleteMarkedObjects() {
    ObjectList& objects = TheDocument().objects;
    // The iterator DeleteObject returns replaces the erased one, so the loop advances only past
    // objects it keeps.
    for (auto object = objects.begin(); object != objects.end();) {
        if (object->deleted)
            object = DeleteObject(object, true);
        else
            ++object;
    }
}

// A script starts from known analysis options (no size limits, border
// objects excluded, no nesting) and never changes the user's: they are put
// back when the run ends, after an error too.
class ScriptAnalysisOptions {
public:
    // The user's options are copied in the initializer, before the body overwrites them.
    ScriptAnalysisOptions() : saved_(TheSettings().analysis) {
        AnalysisSettings& analysis = TheSettings().analysis;
        analysis.minimumAreaOn = false;
        analysis.maximumAreaOn = false;
        analysis.minimumLengthOn = false;
        analysis.maximumLengthOn = false;
        analysis.excludeBorderObjects = true;
        analysis.objectsContainObjects = false;
    }
    // Because the guard is a local in RunScript, the options are restored on every return path
    // after construction.
    ~ScriptAnalysisOptions() { TheSettings().analysis = saved_; }
    ScriptAnalysisOptions(const ScriptAnalysisOptions&) = delete;
    ScriptAnalysisOptions& operator=(const ScriptAnalysisOptions&) = delete;

private:
    AnalysisSettings saved_;
};

// What every run ends with, after an error too: the image's size and display
// copy, `modified`, the statistics.
void FinishRun() {
    Document& document = TheDocument();
    if (document.hasImage()) {
        // Commands may resize the image, so the stored size is taken from the image again.
        document.width = document.image.width();
        document.height = document.image.height();
        RefreshDisplayImage();
        document.modified = true;
        NotifyDocumentObservers(&DocumentObserver::documentChanged);
    }
    NotifyDocumentObservers(&DocumentObserver::statisticsInvalidated, true);
}

} // namespace

bool IsBlockScript(const QString& text) {
    for (const QChar c : text) {
        if (!IsLeadingBlank(c))
            return c == u'{';
    }
    return false;
}

int ScriptErrorLine(const QString& text, int position) {
    // Counting line feeds before the position: position 4 in "a\nb\nc" lies after two of them, so
    // the line is 3.
    return 1 + static_cast<int>(text.left(position).count(u'\n'));
}

int ScriptEditorCaret(const QString& text, int errorPosition) {
    // The position is clamped to the text length, then moved back over trailing blanks, ";" and
    // "}": an error reported after "x = 1;  }" lands just after "1".
    int caret = std::min<int>(errorPosition, static_cast<int>(text.size()));
    while (caret > 0) {
        const QChar c = text.at(caret - 1);
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n' && c != u';' && c != u'}')
            break;
        --caret;
    }
    return caret;
}

bool IsBlankScript(const QString& text) {
    // QChar::isSpace covers tabs too, and a text of length zero counts as blank.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

ScriptRunResult RunScript(const QString& text, const ScriptRunHooks& hooks, bool fromEditor) {
    ScriptRunResult result;
    if (IsBlankScript(text)) {
        result.outcome = ScriptRunOutcome::Empty;
        if (fromEditor) {
            result.message = QString::fromLatin1(ScriptEmptyText);
            if (hooks.message)
                hooks.message(result.message);
        }
        return result;
    }
    const bool commandList = !IsBlockScript(text);
    if (commandList && !TheDocument().hasImage()) {
        result.outcome = ScriptRunOutcome::NoImage;
        return result;
    }

    // Constructed after the Empty and NoImage returns, so those paths leave the settings
    // untouched.
    const ScriptAnalysisOptions analysisOptions;
    Settings& settings = TheSettings();
    Document& document = TheDocument();
    // In a nested run the outer run's undo entry covers everything, and scriptRunning is put back
    // to true rather than false.
    const bool nested = settings.scriptRunning;
    if (document.hasImage() && !nested)
        RecordUndo(UndoKind::EverythingChange);

    WaitCursor waitCursor;
    settings.scriptRunning = true;
    if (commandList) {
        const auto report = [&](const QString& message) {
            result.message = message;
            if (fromEditor && hooks.message)
                hooks.message(message);
        };
        // result.message keeps the last report. Marked objects are not deleted on this path.
        if (!RunCommandListLines(text, report))
            result.outcome = ScriptRunOutcome::Failed;
        settings.scriptRunning = nested;
        FinishRun();
        return result;
    }
    ScriptInterpreter interpreter(text, hooks.output, hooks.escapePressed);
    interpreter.Run();
    settings.scriptRunning = nested;

    if (interpreter.failed()) {
        result.outcome = ScriptRunOutcome::Failed;
        result.errorCode = interpreter.errorCode();
        result.errorPosition = interpreter.errorPosition();
        result.errorLine = ScriptErrorLine(text, result.errorPosition);
        result.message = QStringLiteral("Error in script:\n") +
                         ScriptErrorMessage(result.errorCode) +
                         QStringLiteral("\non line %1").arg(result.errorLine);
        if (hooks.message)
            hooks.message(result.message);
    }
    // This runs after an error too, so objects deleted before the failure are still removed.
    DeleteMarkedObjects();
    FinishRun();
    return result;
}
