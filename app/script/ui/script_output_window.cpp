/*
 * Connects a script run to the GUI. RunScriptInWindow installs an application-wide input filter,
 * hands RunScript three callbacks and removes the filter when the run returns. Output goes to one
 * shared window held by a guarded pointer, which becomes null once the window is closed and
 * deleted, so the next output opens a fresh, empty window.
 */
#include "script/ui/script_output_window.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScrollBar>

namespace {

QPointer<ScriptOutputWindow>& OutputWindow() {
    static QPointer<ScriptOutputWindow> window;
    return window;
}

// While a run keeps the main thread busy, the window system's events are
// handled now and then so that windows repaint and move; user input is
// dropped, except that Escape halts the run.
class RunInputFilter : public QObject {
public:
    // Set by the first Escape press and never cleared; each run makes a new filter, so each run
    // starts at false.
    bool escapePressed = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                escapePressed = true;
            // The Escape press itself is swallowed too, so no widget receives it during the run.
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

} // namespace

ScriptOutputWindow::ScriptOutputWindow(QWidget* owner) : QPlainTextEdit(owner) {
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose); // closing discards the text
    setWindowTitle(QStringLiteral("Script output"));
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(12);
    setFont(font);
    document()->setDocumentMargin(4);
    resize(300, 200);
}

void ScriptOutputWindow::appendPiece(const QString& piece) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // The window shows a carriage return and line feed as one line break.
    QString text = piece;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    cursor.insertText(text);
    // Jumps to the bottom after each piece, so the newest output stays in view even if the user
    // scrolled up.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ScriptOutputWindow::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    document()->setDocumentMargin(4);
}

ScriptOutputWindow* CurrentScriptOutputWindow() {
    return OutputWindow().data();
}

ScriptRunResult RunScriptInWindow(const QString& text, QWidget* owner, bool fromEditor) {
    RunInputFilter filter;
    qApp->installEventFilter(&filter);
    ScriptRunHooks hooks;
    hooks.output = [owner](const QString& piece) {
        QPointer<ScriptOutputWindow>& window = OutputWindow();
        // Null both before the first output and after the user closed the window, since closing
        // deletes it.
        if (!window) {
            window = new ScriptOutputWindow(owner);
            window->show();
        }
        window->appendPiece(piece);
        window->activateWindow();
        window->setFocus();
    };
    hooks.escapePressed = [&filter] {
        // Events are handled with the filter still installed, so only repaints, moves and similar
        // non-input events take effect here.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return filter.escapePressed;
    };
    hooks.message = [owner, &filter](const QString& message) {
        // While the filter is installed, the warning box would get no clicks or keys and could not
        // be dismissed.
        qApp->removeEventFilter(&filter);
        QMessageBox::warning(owner, QStringLiteral("Orvalis"), message);
        qApp->installEventFilter(&filter);
    };
    const ScriptRunResult result = RunScript(text, hooks, fromEditor);
    // The filter is a local, so it must be removed before it is destroyed on return.
    qApp->removeEventFilter(&filter);
    return result;
}
