/*
 * Implements the single annotation tool window and the free functions the main window uses to open
 * it, send it edit commands and collect its text. One file-level pointer tracks the open window.
 * The constructor loads the document's RTF into the edit and places the window from the stored
 * placement; showPlaced ends placing, and after that every move and resize is written back to that
 * placement. Closing or fetching writes the text back as RTF, while a document reset throws the
 * window away without reading it.
 */
#include "document/ui/annotation_window.h"

#include "formats/rtf_text.h"
#include "model/document.h"
#include "shell/command_table.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The one open window, or null. Close, reset and the destructor clear it, so after any of them
// OpenAnnotationWindow builds a new window.
AnnotationWindow* openWindow = nullptr;
} // namespace

// A Qt::Tool window that deletes itself on close; owner_ is also the reference point for the
// stored position.
AnnotationWindow::AnnotationWindow(QWidget* owner)
    : QWidget(owner, Qt::Tool), owner_(owner), edit_(new AnnotationEdit(this)) {
    setObjectName(QStringLiteral("annotationWindow"));
    setWindowTitle(QStringLiteral("Annotations"));
    setAttribute(Qt::WA_DeleteOnClose);
    edit_->setObjectName(QStringLiteral("annotationEdit"));
    // The edit fills the window below a band of 2 pixels.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(edit_);

    QTextDocument& text = *edit_->document();
    const QByteArray& rtf = TheDocument().annotationText;
    // Empty stored bytes leave the new document empty instead of being passed to the RTF reader.
    if (!rtf.isEmpty())
        RtfToDocument(rtf, text);
    SetTextMargins(text);
    // Undo and the modified flag are reset only after loading and setting margins, so the first
    // undo cannot remove the loaded text.
    edit_->resetUndo();
    text.setModified(false);
    QTextCursor start(&text);
    edit_->setTextCursor(start);
    // This is connected only after loading, so the load itself does not mark the annotation
    // changed.
    connect(&text, &QTextDocument::contentsChanged, this,
            [] { TheDocument().annotationChanged = true; });
    AddDocumentObserver(this);
    place();
}

AnnotationWindow::~AnnotationWindow() {
    RemoveDocumentObserver(this);
    if (openWindow == this)
        openWindow = nullptr;
}

void AnnotationWindow::place() {
    // placing_ stays true until showPlaced, so the move and resize below are not stored back as
    // the user's placement.
    placing_ = true;
    const AnnotationPlacement& placement = TheDocument().annotationPlacement;
    const QPoint origin = owner_ ? owner_->frameGeometry().topLeft() : QPoint();
    // A damaged file's placement must not make a window larger than the
    // screen (or than any screen could be).
    QSize largest(8192, 8192);
    if (const QScreen* screen = owner_ ? owner_->screen() : QGuiApplication::primaryScreen())
        largest = screen->availableVirtualGeometry().size().expandedTo(QSize(200, 150));
    const QSize size(std::clamp(placement.width, 120, largest.width()),
                     std::clamp(placement.height, 80, largest.height()));
    // The sum is taken in 64 bits and clamped to the signed 16-bit range, so a damaged offset
    // cannot overflow int: an owner at x 100 with left 40000 gives 32767.
    const qint64 left = std::clamp<qint64>(qint64(origin.x()) + placement.left, -32768, 32767);
    const qint64 top = std::clamp<qint64>(qint64(origin.y()) + placement.top, -32768, 32767);
    move(int(left), int(top));
    resize(size);
}

void AnnotationWindow::showPlaced() {
    show();
    // Qt sizes the inside of a window; the placement is its outside.
    const QSize frame = frameGeometry().size() - size();
    if (frame.width() > 0 || frame.height() > 0)
        resize(size() - frame);
    placing_ = false;
}

void AnnotationWindow::storePlacement(bool position, bool size) {
    // Position is stored relative to the owner's frame, and size as the outer frame size, the same
    // terms that place and showPlaced read them in.
    if (placing_)
        return;
    AnnotationPlacement& placement = TheDocument().annotationPlacement;
    const QRect frame = frameGeometry();
    if (position) {
        const QPoint origin = owner_ ? owner_->frameGeometry().topLeft() : QPoint();
        placement.left = frame.x() - origin.x();
        placement.top = frame.y() - origin.y();
    }
    if (size) {
        placement.width = frame.width();
        placement.height = frame.height();
    }
}

void AnnotationWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    storePlacement(true, false);
}

void AnnotationWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    storePlacement(false, true);
}

void AnnotationWindow::closeEvent(QCloseEvent* event) {
    // The text is stored before closing, because WA_DeleteOnClose deletes the window, and its
    // editor with it, after the close is accepted.
    fetchText();
    if (openWindow == this)
        openWindow = nullptr;
    // With the flag cleared, RouteCommandToAnnotationWindow stops sending main-window commands
    // here.
    TheDocument().annotationHasFocus = false;
    event->accept();
}

void AnnotationWindow::runEditCommand(int32_t id) {
    switch (id) {
    // Delete is sent as a synthetic key press and release, so it goes through the edit's own key
    // handling and deletes the selection or the next character.
    case command::Delete: {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(edit_, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(edit_, &release);
        break;
    }
    case command::SelectAll:
        edit_->selectAll();
        break;
    case command::Copy:
        edit_->copy();
        break;
    case command::Paste:
        edit_->paste();
        break;
    case command::Cut:
        edit_->cut();
        break;
    case command::Undo:
        edit_->undoStep();
        break;
    default:
        break;
    }
}

void AnnotationWindow::fetchText() {
    const QTextDocument& text = *edit_->document();
    Document& document = TheDocument();
    // An empty editor clears the stored bytes instead of storing the RTF of empty text, which
    // matches the constructor skipping empty bytes.
    if (text.isEmpty())
        document.annotationText.clear();
    else
        document.annotationText = RtfFromDocument(text);
}

void AnnotationWindow::documentReset() {
    // The reset already emptied the text; the window's copy goes unread.
    if (openWindow == this)
        openWindow = nullptr;
    // Disconnecting stops any change made during teardown from marking the reset document's
    // annotation as changed. deleteLater deletes the window only once control returns to the event
    // loop, not within this call.
    edit_->document()->disconnect(this);
    RemoveDocumentObserver(this);
    hide();
    deleteLater();
}

void OpenAnnotationWindow(QWidget* owner) {
    // Only the first call creates and places the window; later calls just raise it, focus it and
    // move the caret.
    if (!openWindow) {
        openWindow = new AnnotationWindow(owner);
        openWindow->showPlaced();
    }
    openWindow->raise();
    openWindow->activateWindow();
    AnnotationEdit* edit = openWindow->edit();
    edit->setFocus(Qt::OtherFocusReason);
    // The caret goes to position 0 on every open, even when the window was already open.
    QTextCursor start = edit->textCursor();
    start.setPosition(0);
    edit->setTextCursor(start);
}

void FetchAnnotationText() {
    if (openWindow)
        openWindow->fetchText();
}

AnnotationWindow* TheAnnotationWindow() {
    return openWindow;
}

bool IsAnnotationEditCommand(int32_t id) {
    switch (id) {
    case command::Delete:
    case command::Duplicate:
    case command::SelectAll:
    case command::Copy:
    case command::Paste:
    case command::Cut:
    case command::Undo:
        return true;
    default:
        return false;
    }
}

bool RouteCommandToAnnotationWindow(int32_t id) {
    // All three conditions must hold. A routed id returns true even when runEditCommand has no
    // case for it, as with Duplicate, so the main window does not also run it.
    if (!openWindow || !TheDocument().annotationHasFocus || !IsAnnotationEditCommand(id))
        return false;
    openWindow->runEditCommand(id);
    return true;
}
