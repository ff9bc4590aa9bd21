/*
 * Provides the floating annotation window, a rich-text editor whose content is stored in the
 * document as RTF. At most one window is tracked in openWindow: OpenAnnotationWindow creates and
 * places it, or raises the existing one. The document's annotationHasFocus flag, set by the edit's
 * focus events, lets RouteCommandToAnnotationWindow send the application's edit commands to the
 * edit. Text reaches the document only through fetchText, called on close or by
 * FetchAnnotationText, while every change sets annotationChanged. Position and size are stored
 * relative to the owner's frame on each move and resize, except between place and showPlaced.
 */
#include "document/annotation_window.h"

#include "document/document.h"
#include "document/rtf_text.h"
#include "shell/command_table.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// The single open window. The window's destructor, closeEvent and documentReset reset it to null
// when it points at that window.
AnnotationWindow* openWindow = nullptr;

// Number of the newest undo steps the edit allows; older ones stay on Qt's stack but are blocked
// by undoFloor_.
constexpr int MaxUndoSteps = 16;
// Pale yellow background of the edit area.
const QColor Background(255, 255, 232);

// The edit commands in the order of the context menu; 0 is a separator.
constexpr int32_t MenuCommands[] = {
    command::Undo,   0, command::Cut,      command::Copy, command::Paste,
    command::Delete, 0, command::SelectAll};

// Sizes offered in the Font Size submenu, in points.
constexpr int FontSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72};

struct NamedColor {
    const char* name;
    QColor color; // invalid: the automatic colour
};
// Colours of the Text Color submenu; the first entry removes an explicit colour instead of setting
// one.
const NamedColor TextColors[] = {
    {"&Automatic", QColor()},         {"&Black", QColor(0, 0, 0)},
    {"&Red", QColor(255, 0, 0)},      {"&Green", QColor(0, 128, 0)},
    {"B&lue", QColor(0, 0, 255)},     {"&Magenta", QColor(192, 0, 192)},
    {"&Gray", QColor(128, 128, 128)},
};

// The text starts 8 pixels from the left edge and 4 from the top.
void SetTextMargins(QTextDocument& document) {
    // The margins go on the root frame, so they hold for the whole text and need setting again
    // after each load.
    QTextFrameFormat format = document.rootFrame()->frameFormat();
    format.setLeftMargin(8);
    format.setTopMargin(4);
    format.setRightMargin(2);
    format.setBottomMargin(2);
    document.rootFrame()->setFrameFormat(format);
}

// Bold counts from DemiBold upward, so semibold text already counts as bold.
bool HasAttribute(const QTextCharFormat& format, AnnotationEdit::Attribute attribute) {
    switch (attribute) {
    case AnnotationEdit::Attribute::Bold:
        return format.fontWeight() >= QFont::DemiBold;
    case AnnotationEdit::Attribute::Italic:
        return format.fontItalic();
    case AnnotationEdit::Attribute::Underline:
        return format.fontUnderline();
    }
    return false;
}

// The returned format sets just one property, so merging it changes only that attribute and keeps
// font, size and colour.
QTextCharFormat WithAttribute(AnnotationEdit::Attribute attribute, bool on) {
    QTextCharFormat format;
    switch (attribute) {
    case AnnotationEdit::Attribute::Bold:
        format.setFontWeight(on ? QFont::Bold : QFont::Normal);
        break;
    case AnnotationEdit::Attribute::Italic:
        format.setFontItalic(on);
        break;
    case AnnotationEdit::Attribute::Underline:
        format.setFontUnderline(on);
        break;
    }
    return format;
}

// Calls `visit(position, length, format)` for each piece of text of one
// format inside the selection.
template <typename Visit> void ForEachSelectedRun(const QTextCursor& cursor, Visit visit) {
    // Fragments are clipped to the selection. For example, selection 3 to 10 over a fragment at 0
    // of length 6 gives visit(3, 3).
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const QTextDocument* document = cursor.document();
    // Starts at the block holding the selection start and stops at the first block that begins at
    // or after its end.
    for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            if (from < to)
                visit(from, to - from, fragment.charFormat());
        }
    }
}

// Menu text from the command table, with the shortcut after a tab in the platform's notation;
// empty text for an unknown id.
QString CommandText(int32_t id) {
    const CommandInfo* info = FindCommand(id);
    if (!info)
        return {};
    QString text = QString::fromUtf8(info->text);
    if (info->shortcut[0])
        text += QLatin1Char('\t') +
                QKeySequence(QString::fromUtf8(info->shortcut)).toString(QKeySequence::NativeText);
    return text;
}

} // namespace

// ---------------------------------------------------------------- the edit

AnnotationEdit::AnnotationEdit(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Base, Background);
    colors.setColor(QPalette::Text, Qt::black);
    setPalette(colors);
    // Typing merges into one undo step; every other change is a step of its
    // own. Only the newest 16 can be undone.
    connect(document(), &QTextDocument::undoCommandAdded, this, [this] {
        // undoFloor_ counts the oldest steps that may not be undone. With 20 steps available the
        // floor becomes 4, so canUndoStep allows 16. max keeps the floor from falling when undo
        // shrinks the stack.
        undoFloor_ = std::max(undoFloor_, document()->availableUndoSteps() - MaxUndoSteps);
    });
}

AnnotationEdit::~AnnotationEdit() {
    // A destroyed edit can no longer hold the focus, so commands stop being routed to it.
    TheDocument().annotationHasFocus = false;
}

// A selection where every run agrees is flipped. A mixed selection is switched on, so text that is
// half bold becomes all bold.
void AnnotationEdit::toggleAttribute(Attribute attribute) {
    QTextCursor cursor = textCursor();
    bool uniform = true;
    bool first = true;
    bool value = false;
    if (cursor.hasSelection()) {
        ForEachSelectedRun(cursor, [&](int, int, const QTextCharFormat& format) {
            const bool has = HasAttribute(format, attribute);
            if (first)
                value = has;
            else if (has != value)
                uniform = false;
            first = false;
        });
    }
    // `first` still true means no run was visited, so the decision rests on the format at the
    // cursor.
    if (first) // nothing selected, or only paragraph ends: the typing format
        value = HasAttribute(cursor.charFormat(), attribute);
    const QTextCharFormat change = WithAttribute(attribute, uniform ? !value : true);
    if (cursor.hasSelection())
        cursor.mergeCharFormat(change);
    // This also sets the typing format, so text typed next follows the same change.
    mergeCurrentCharFormat(change);
}

void AnnotationEdit::applyPointSize(double points) {
    QTextCharFormat change;
    change.setFontPointSize(points);
    mergeCurrentCharFormat(change);
}

// A valid colour is merged into the selection and the typing format alike.
void AnnotationEdit::applyTextColor(const QColor& color) {
    if (color.isValid()) {
        QTextCharFormat change;
        change.setForeground(color);
        mergeCurrentCharFormat(change);
        return;
    }
    // A merge can only add properties: the automatic colour takes the colour
    // away from each run of the selection.
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection()) {
        struct Piece {
            int position, length;
            QTextCharFormat format;
        };
        // Runs are collected before any change, because rewriting formats can merge or split the
        // fragments being walked.
        std::vector<Piece> pieces;
        ForEachSelectedRun(cursor, [&](int position, int length, const QTextCharFormat& format) {
            pieces.push_back({position, length, format});
        });
        // One edit block makes the whole recolouring a single undo step.
        cursor.beginEditBlock();
        for (Piece& piece : pieces) {
            QTextCursor range(document());
            range.setPosition(piece.position);
            range.setPosition(piece.position + piece.length, QTextCursor::KeepAnchor);
            piece.format.clearForeground();
            range.setCharFormat(piece.format);
        }
        cursor.endEditBlock();
    }
    // The typing format loses its colour too, so text typed next takes the default colour.
    QTextCharFormat typing = currentCharFormat();
    typing.clearForeground();
    setCurrentCharFormat(typing);
}

bool AnnotationEdit::canUndoStep() const {
    // Only steps above the floor count, so at most the newest 16 are offered.
    return document()->availableUndoSteps() > undoFloor_;
}

void AnnotationEdit::undoStep() {
    if (canUndoStep())
        undo();
}

// Called after loading text, so the load itself cannot be undone and the floor starts at zero.
void AnnotationEdit::resetUndo() {
    document()->clearUndoRedoStacks();
    undoFloor_ = 0;
}

// Builds a new menu each time, parented to the edit; contextMenuEvent deletes it after it closes.
QMenu* AnnotationEdit::prepareContextMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("annotationMenu"));
    const QTextCursor cursor = textCursor();
    for (const int32_t id : MenuCommands) {
        if (id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(CommandText(id));
        action->setObjectName(QStringLiteral("annotationCommand%1").arg(id));
        switch (id) {
        case command::Undo:
            action->setEnabled(canUndoStep());
            break;
        case command::Cut:
        case command::Copy:
        case command::Delete:
            action->setEnabled(cursor.hasSelection());
            break;
        case command::Paste:
            action->setEnabled(canPaste());
            break;
        case command::SelectAll:
            action->setEnabled(!document()->isEmpty());
            break;
        default:
            break;
        }
        // An action acts only when this edit belongs to the open window; otherwise it does
        // nothing.
        connect(action, &QAction::triggered, this, [this, id] {
            if (openWindow && openWindow->edit() == this)
                openWindow->runEditCommand(id);
        });
    }

    // The formatting the annotation text keeps.
    menu->addSeparator();
    const QTextCharFormat format = currentCharFormat();
    const struct {
        const char* text;
        const char* name;
        Attribute attribute;
    } attributes[] = {
        {"&Bold\tCtrl+B", "annotationBold", Attribute::Bold},
        {"&Italic\tCtrl+I", "annotationItalic", Attribute::Italic},
        {"U&nderline\tCtrl+U", "annotationUnderline", Attribute::Underline},
    };
    for (const auto& entry : attributes) {
        QAction* action = menu->addAction(QString::fromUtf8(entry.text));
        action->setObjectName(QString::fromLatin1(entry.name));
        action->setCheckable(true);
        action->setChecked(HasAttribute(format, entry.attribute));
        const Attribute attribute = entry.attribute;
        connect(action, &QAction::triggered, this,
                [this, attribute] { toggleAttribute(attribute); });
    }
    QMenu* sizes = menu->addMenu(QStringLiteral("Font &Size"));
    sizes->setObjectName(QStringLiteral("annotationFontSizes"));
    // fontPointSize is 0 when the format sets no size, so the document's default font size is used
    // instead.
    const double current = format.fontPointSize() > 0 ? format.fontPointSize()
                                                      : document()->defaultFont().pointSizeF();
    for (const int points : FontSizes) {
        QAction* action = sizes->addAction(QString::number(points));
        action->setObjectName(QStringLiteral("annotationFontSize%1").arg(points));
        action->setCheckable(true);
        // The comparison is exact, so a size such as 10.5 ticks no entry.
        action->setChecked(current == points);
        connect(action, &QAction::triggered, this, [this, points] { applyPointSize(points); });
    }
    QMenu* colors = menu->addMenu(QStringLiteral("Text &Color"));
    colors->setObjectName(QStringLiteral("annotationColors"));
    for (const NamedColor& entry : TextColors) {
        QAction* action = colors->addAction(QString::fromUtf8(entry.name));
        // The name drops the mnemonic marker, so "B&lue" gives "annotationColorBlue".
        action->setObjectName(QStringLiteral("annotationColor") +
                              QString::fromUtf8(entry.name).remove(QLatin1Char('&')));
        if (entry.color.isValid()) {
            QPixmap swatch(12, 12);
            swatch.fill(entry.color);
            action->setIcon(QIcon(swatch));
        }
        const QColor color = entry.color;
        connect(action, &QAction::triggered, this, [this, color] { applyTextColor(color); });
    }
    colors->addSeparator();
    QAction* more = colors->addAction(QStringLiteral("&More Colors..."));
    connect(more, &QAction::triggered, this, [this] {
        // The colour dialog starts from the colour at the cursor; a cancelled dialog returns an
        // invalid colour and changes nothing.
        const QColor start = currentCharFormat().foreground().color();
        const QColor chosen = QColorDialog::getColor(start, window(), QStringLiteral("Text Color"));
        if (chosen.isValid())
            applyTextColor(chosen);
    });
    return menu;
}

QPoint AnnotationEdit::contextMenuPosition(QContextMenuEvent::Reason reason,
                                           QPoint mouseGlobal) const {
    // A menu opened from the keyboard appears just below and right of the selection start, not at
    // the mouse.
    if (reason == QContextMenuEvent::Mouse)
        return mouseGlobal;
    QTextCursor first = textCursor();
    first.setPosition(first.selectionStart());
    return viewport()->mapToGlobal(cursorRect(first).topLeft() + QPoint(4, 8));
}

void AnnotationEdit::keyPressEvent(QKeyEvent* event) {
    // The keypad flag is masked out so that Ctrl with a keypad key counts as plain Ctrl.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_B:
            toggleAttribute(Attribute::Bold);
            return;
        case Qt::Key_I:
            toggleAttribute(Attribute::Italic);
            return;
        case Qt::Key_U:
            toggleAttribute(Attribute::Underline);
            return;
        default:
            break;
        }
    }
    // Undo keys go through undoStep, so the 16-step limit also holds for the keyboard.
    if (event->matches(QKeySequence::Undo)) {
        undoStep();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

bool AnnotationEdit::event(QEvent* event) {
    // The formatting keys belong to the edit even where a window binds them.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (modifiers == Qt::ControlModifier &&
            (key->key() == Qt::Key_B || key->key() == Qt::Key_I || key->key() == Qt::Key_U)) {
            event->accept();
            return true;
        }
    }
    return QTextEdit::event(event);
}

void AnnotationEdit::contextMenuEvent(QContextMenuEvent* event) {
    // The window is raised and activated before the menu opens, so the edit owns the focus the
    // menu borrows.
    window()->raise();
    window()->activateWindow();
    // The unique_ptr deletes the menu and its actions once exec returns.
    const std::unique_ptr<QMenu> menu(prepareContextMenu());
    menu->exec(contextMenuPosition(event->reason(), event->globalPos()));
}

void AnnotationEdit::focusInEvent(QFocusEvent* event) {
    // Marks the edit as focused, so RouteCommandToAnnotationWindow sends edit commands here.
    TheDocument().annotationHasFocus = true;
    QTextEdit::focusInEvent(event);
}

void AnnotationEdit::focusOutEvent(QFocusEvent* event) {
    // The context menu borrows the focus and gives it back.
    if (event->reason() != Qt::PopupFocusReason)
        TheDocument().annotationHasFocus = false;
    QTextEdit::focusOutEvent(event);
}

// RTF is preferred. HTML is converted through RTF first so it loses the same formatting. Anything
// else, such as plain text, takes QTextEdit's usual path.
void AnnotationEdit::insertFromMimeData(const QMimeData* source) {
    // Pasted rich text keeps only the formatting the document file keeps, so
    // the window shows what a save and a reopen will show.
    QTextDocument pasted;
    pasted.setDefaultFont(document()->defaultFont());
    const QStringList formats = source->formats();
    const auto rtfFormat = std::find_if(formats.begin(), formats.end(), [](const QString& format) {
        return format == QLatin1String("text/rtf") || format == QLatin1String("application/rtf");
    });
    if (rtfFormat != formats.end()) {
        RtfToDocument(source->data(*rtfFormat), pasted);
    } else if (source->hasHtml()) {
        QTextDocument html;
        html.setDefaultFont(document()->defaultFont());
        html.setHtml(source->html());
        RtfToDocument(RtfFromDocument(html), pasted);
    } else {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    // The cleaned text replaces the selection, or goes in at the cursor.
    textCursor().insertFragment(QTextDocumentFragment(&pasted));
    ensureCursorVisible();
}

// ---------------------------------------------------------------- the window

AnnotationWindow::AnnotationWindow(QWidget* owner)
    : QWidget(owner, Qt::Tool), owner_(owner), edit_(new AnnotationEdit(this)) {
    setObjectName(QStringLiteral("annotationWindow"));
    setWindowTitle(QStringLiteral("Annotations"));
    // Closing deletes the window; closeEvent copies the text into the document first.
    setAttribute(Qt::WA_DeleteOnClose);
    edit_->setObjectName(QStringLiteral("annotationEdit"));
    // The edit fills the window below a band of 2 pixels.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(edit_);

    QTextDocument& text = *edit_->document();
    const QByteArray& rtf = TheDocument().annotationText;
    // An empty stored text leaves the new document blank.
    if (!rtf.isEmpty())
        RtfToDocument(rtf, text);
    // Margins are set after loading, because loading may replace the root frame's format.
    SetTextMargins(text);
    // Clearing undo after the load keeps the loaded text from being undone.
    edit_->resetUndo();
    text.setModified(false);
    QTextCursor start(&text);
    edit_->setTextCursor(start);
    // Every edit marks the document changed, but the text itself is copied only by fetchText.
    connect(&text, &QTextDocument::contentsChanged, this,
            [] { TheDocument().annotationChanged = true; });
    AddDocumentObserver(this);
    // Placement happens before show; showPlaced ends the placing phase.
    place();
}

AnnotationWindow::~AnnotationWindow() {
    RemoveDocumentObserver(this);
    if (openWindow == this)
        openWindow = nullptr;
}

void AnnotationWindow::place() {
    // placing_ stays true until showPlaced, so the move and resize events caused by placing do not
    // overwrite the stored placement.
    placing_ = true;
    const AnnotationPlacement& placement = TheDocument().annotationPlacement;
    const QPoint origin = owner_ ? owner_->frameGeometry().topLeft() : QPoint();
    // A damaged file's placement must not make a window larger than the
    // screen (or than any screen could be).
    QSize largest(8192, 8192);
    // Without a screen, 8192 by 8192 is the limit; otherwise it is the available area, but at
    // least 200 by 150 so the clamps below keep min <= max.
    if (const QScreen* screen = owner_ ? owner_->screen() : QGuiApplication::primaryScreen())
        largest = screen->availableVirtualGeometry().size().expandedTo(QSize(200, 150));
    // Width is held to 120 up to the limit; for example, a stored 50 gives 120.
    const QSize size(std::clamp(placement.width, 120, largest.width()),
                     std::clamp(placement.height, 80, largest.height()));
    // The sum is taken in 64 bits so a large stored offset cannot overflow, then held to the
    // 16-bit coordinate range.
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

// The position is stored relative to the owner's frame, matching what place adds back; the size is
// the outer frame size.
void AnnotationWindow::storePlacement(bool position, bool size) {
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
    // The text is copied into the document before WA_DeleteOnClose destroys the edit.
    fetchText();
    if (openWindow == this)
        openWindow = nullptr;
    TheDocument().annotationHasFocus = false;
    event->accept();
}

void AnnotationWindow::runEditCommand(int32_t id) {
    switch (id) {
    case command::Delete: {
        // Delete is sent as a key press and release, so it acts like the Delete key: it removes
        // the selection, or the character after the cursor.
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
    // Empty text is stored as an empty array, not as the RTF of an empty document.
    if (text.isEmpty())
        document.annotationText.clear();
    else
        document.annotationText = RtfFromDocument(text);
}

void AnnotationWindow::documentReset() {
    // The reset already emptied the text; the window's copy goes unread.
    if (openWindow == this)
        openWindow = nullptr;
    // Disconnecting first keeps later changes to this text from marking the reset document as
    // changed.
    edit_->document()->disconnect(this);
    RemoveDocumentObserver(this);
    hide();
    // The window is hidden now and deleted once control returns to the event loop.
    deleteLater();
}

void OpenAnnotationWindow(QWidget* owner) {
    // A new window is placed from the document's stored placement; an existing one keeps its
    // place.
    if (!openWindow) {
        openWindow = new AnnotationWindow(owner);
        openWindow->showPlaced();
    }
    openWindow->raise();
    openWindow->activateWindow();
    AnnotationEdit* edit = openWindow->edit();
    edit->setFocus(Qt::OtherFocusReason);
    // The cursor moves to the start of the text each time the window is opened.
    QTextCursor start = edit->textCursor();
    start.setPosition(0);
    edit->setTextCursor(start);
}

void FetchAnnotationText() {
    // Without an open window the document already holds the latest text, so there is nothing to
    // copy.
    if (openWindow)
        openWindow->fetchText();
}

AnnotationWindow* TheAnnotationWindow() {
    return openWindow;
}

// Commands the window claims while its edit has the focus.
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
    // A command reaches the window only when it is open, its edit has the focus and the id is one
    // of those listed above; otherwise the caller handles it.
    if (!openWindow || !TheDocument().annotationHasFocus || !IsAnnotationEditCommand(id))
        return false;
    openWindow->runEditCommand(id);
    return true;
}
