/*
 * A QTextEdit for annotation text with a fixed base colour and black text, Ctrl+B/I/U formatting
 * toggles, an undo history limited to the newest 16 steps, and paste filtered through the RTF
 * conversion. The undo floor rises each time the document records a command, and both undoStep and
 * the Undo key respect it. Focus changes set the shared document's annotationHasFocus flag, which
 * the destructor clears again.
 */
#include "document/ui/annotation_edit_widget.h"

#include "formats/rtf_text.h"
#include "model/document.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextDocumentFragment>

#include <algorithm>
#include <vector>

namespace {

constexpr int MaxUndoSteps = 16;
const QColor Background(255, 255, 232);

} // namespace

AnnotationEdit::AnnotationEdit(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Base, Background);
    colors.setColor(QPalette::Text, Qt::black);
    setPalette(colors);
    // Typing merges into one undo step; every other change is a step of its
    // own. Only the newest 16 can be undone.
    connect(document(), &QTextDocument::undoCommandAdded, this, [this] {
        // The floor is the undo count below which undoStep stops, and it only rises. E.g. with 20
        // steps available it becomes 4, leaving 16; after one undo, 19 is still above 4.
        undoFloor_ = std::max(undoFloor_, document()->availableUndoSteps() - MaxUndoSteps);
    });
}

AnnotationEdit::~AnnotationEdit() {
    TheDocument().annotationHasFocus = false;
}

void AnnotationEdit::toggleAttribute(Attribute attribute) {
    QTextCursor cursor = textCursor();
    // value holds the first run's state, and uniform turns false as soon as any later run differs.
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
    if (first) // nothing selected, or only paragraph ends: the typing format
        value = HasAttribute(cursor.charFormat(), attribute);
    // If every run has the attribute it is removed; if runs are mixed or none has it, it is set.
    // E.g. a half-bold selection becomes all bold.
    const QTextCharFormat change = WithAttribute(attribute, uniform ? !value : true);
    if (cursor.hasSelection())
        cursor.mergeCharFormat(change);
    // Also sets the typing format, so text typed next follows the toggle.
    mergeCurrentCharFormat(change);
}

void AnnotationEdit::applyPointSize(double points) {
    QTextCharFormat change;
    change.setFontPointSize(points);
    // The size goes to the selection, if any, and to the typing format.
    mergeCurrentCharFormat(change);
}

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
    // Runs are collected first and changed afterwards, so the walk sees them as they were. Each
    // run then gets a copy of its own format lacking only the foreground.
    if (cursor.hasSelection()) {
        struct Piece {
            int position, length;
            QTextCharFormat format;
        };
        std::vector<Piece> pieces;
        ForEachSelectedRun(cursor, [&](int position, int length, const QTextCharFormat& format) {
            pieces.push_back({position, length, format});
        });
        // The edit block makes all the per-run changes a single undo step.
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
    // The typing format loses its colour too, with or without a selection.
    QTextCharFormat typing = currentCharFormat();
    typing.clearForeground();
    setCurrentCharFormat(typing);
}

bool AnnotationEdit::canUndoStep() const {
    // Only steps above the floor count.
    return document()->availableUndoSteps() > undoFloor_;
}

void AnnotationEdit::undoStep() {
    if (canUndoStep())
        undo();
}

void AnnotationEdit::resetUndo() {
    // Both the document's stacks and the floor start over.
    document()->clearUndoRedoStacks();
    undoFloor_ = 0;
}

void AnnotationEdit::keyPressEvent(QKeyEvent* event) {
    // Apart from the keypad flag, Ctrl must be the only modifier held, so Ctrl+Shift+B and the
    // like pass through.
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
    // The Undo key goes through undoStep so the 16-step limit holds; everything else goes to
    // QTextEdit.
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
            // Accepting the override makes Qt deliver the key to keyPressEvent instead of firing a
            // window shortcut bound to it.
            event->accept();
            return true;
        }
    }
    return QTextEdit::event(event);
}

void AnnotationEdit::focusInEvent(QFocusEvent* event) {
    TheDocument().annotationHasFocus = true;
    QTextEdit::focusInEvent(event);
}

void AnnotationEdit::focusOutEvent(QFocusEvent* event) {
    // The context menu borrows the focus and gives it back.
    if (event->reason() != Qt::PopupFocusReason)
        TheDocument().annotationHasFocus = false;
    QTextEdit::focusOutEvent(event);
}

void AnnotationEdit::insertFromMimeData(const QMimeData* source) {
    // Pasted rich text keeps only the formatting the document file keeps, so
    // the window shows what a save and a reopen will show.
    QTextDocument pasted;
    // The paste's default font is the editor's, so runs without their own family or size take it.
    pasted.setDefaultFont(document()->defaultFont());
    const QStringList formats = source->formats();
    const auto rtfFormat = std::find_if(formats.begin(), formats.end(), [](const QString& format) {
        return format == QLatin1String("text/rtf") || format == QLatin1String("application/rtf");
    });
    // RTF is preferred over HTML when the source offers both.
    if (rtfFormat != formats.end()) {
        RtfToDocument(source->data(*rtfFormat), pasted);
    } else if (source->hasHtml()) {
        QTextDocument html;
        html.setDefaultFont(document()->defaultFont());
        html.setHtml(source->html());
        // HTML goes through the writer and reader as well, so only what RTF keeps survives.
        RtfToDocument(RtfFromDocument(html), pasted);
    } else {
        // Plain text takes QTextEdit's own path.
        QTextEdit::insertFromMimeData(source);
        return;
    }
    // Goes in at the cursor, replacing any selection, as one fragment.
    textCursor().insertFragment(QTextDocumentFragment(&pasted));
    ensureCursorVisible();
}
