// The annotation window's rich-text editor: the formatting keys, the
// context menu, an undo limited to the last steps, and pasting that keeps
// only the formatting the document file keeps.
#pragma once

#include "document/ui/annotation_formatting.h"

#include <QColor>
#include <QContextMenuEvent>
#include <QTextEdit>

class QMenu;
class QMimeData;

// The edit with the window's own keyboard and context-menu handling.
class AnnotationEdit : public QTextEdit {
    Q_OBJECT
public:
    using Attribute = TextAttribute;

    explicit AnnotationEdit(QWidget* parent = nullptr);
    ~AnnotationEdit() override;

    // Bold, italic or underline of the selection (or of the text typed next
    // when nothing is selected): inverted when the whole selection has the
    // same value, switched on when it is mixed.
    void toggleAttribute(Attribute attribute);
    void applyPointSize(double points);
    // An invalid colour means the automatic text colour.
    void applyTextColor(const QColor& color);

    // Undo within the last 16 steps.
    bool canUndoStep() const;
    void undoStep();
    // Forgets every undo step (after the text was loaded).
    void resetUndo();

    // The context menu with its items enabled for the current state; the
    // caller owns it.
    QMenu* prepareContextMenu();
    // Where the context menu opens: at the mouse, or, for the keyboard, below
    // and right of the selection's first character (global coordinates).
    QPoint contextMenuPosition(QContextMenuEvent::Reason reason, QPoint mouseGlobal) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    int undoFloor_ = 0; // undo steps of the document that are out of reach
};
