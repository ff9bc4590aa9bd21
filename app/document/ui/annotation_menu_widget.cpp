// The annotation editor's context menu: the edit commands, the attributes,
// the font sizes and the text colours.
#include "document/ui/annotation_edit_widget.h"
#include "document/ui/annotation_window.h"
#include "shell/command_menu_text.h"

#include <QColorDialog>
#include <QMenu>
#include <QPixmap>

#include <memory>

namespace {

// The edit commands in the order of the context menu; 0 is a separator.
constexpr int32_t MenuCommands[] = {
    command::Undo,   0, command::Cut,      command::Copy, command::Paste,
    command::Delete, 0, command::SelectAll};

// The sizes of the Font Size submenu in points; an entry is checked only when the current size
// equals it exactly, so a size such as 13 or 10.5 checks none.
constexpr int FontSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72};

struct NamedColor {
    const char* name;
    QColor color; // invalid: the automatic colour
};
// Each name is the menu text with its & accelerator and, with the & removed, the end of the
// action's object name: "B&lue" gives annotationColorBlue.
const NamedColor TextColors[] = {
    {"&Automatic", QColor()},         {"&Black", QColor(0, 0, 0)},
    {"&Red", QColor(255, 0, 0)},      {"&Green", QColor(0, 128, 0)},
    {"B&lue", QColor(0, 0, 255)},     {"&Magenta", QColor(192, 0, 192)},
    {"&Gray", QColor(128, 128, 128)},
};

// An id the command table does not know gives an empty item text instead of failing.
QString CommandText(int32_t id) {
    const CommandInfo* info = FindCommand(id);
    return info ? CommandMenuText(*info) : QString();
}

} // namespace

// A new menu is built on each call, so its enabled and checked states reflect the selection, the
// clipboard, the undo depth and the caret format at that moment. It is parented to the edit, but
// the caller deletes it; contextMenuEvent holds it in a unique_ptr.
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
        // The command runs only when the open annotation window's edit is this edit; otherwise the
        // triggered item does nothing.
        connect(action, &QAction::triggered, this, [this, id] {
            AnnotationWindow* window = TheAnnotationWindow();
            if (window && window->edit() == this)
                window->runEditCommand(id);
        });
    }

    // The formatting the annotation text keeps.
    menu->addSeparator();
    // The checks and the current size come from the format at the caret, which is also the format
    // typed text would get, read once when the menu is built.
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
    // A point size of 0 or less means the format sets none, so the document's default font size
    // stands in: with no size set and a 10-point default font, the 10 entry is checked.
    const double current = format.fontPointSize() > 0 ? format.fontPointSize()
                                                      : document()->defaultFont().pointSizeF();
    for (const int points : FontSizes) {
        QAction* action = sizes->addAction(QString::number(points));
        action->setObjectName(QStringLiteral("annotationFontSize%1").arg(points));
        action->setCheckable(true);
        action->setChecked(current == points);
        connect(action, &QAction::triggered, this, [this, points] { applyPointSize(points); });
    }
    QMenu* colors = menu->addMenu(QStringLiteral("Text &Color"));
    colors->setObjectName(QStringLiteral("annotationColors"));
    for (const NamedColor& entry : TextColors) {
        QAction* action = colors->addAction(QString::fromUtf8(entry.name));
        action->setObjectName(QStringLiteral("annotationColor") +
                              QString::fromUtf8(entry.name).remove(QLatin1Char('&')));
        // The automatic colour gets no swatch, because an invalid QColor has nothing to fill the
        // pixmap with.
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
        // The dialog starts from the caret's text colour. A cancelled dialog returns an invalid
        // colour, which is skipped so that cancelling does not reset the text to the automatic
        // colour.
        const QColor start = currentCharFormat().foreground().color();
        const QColor chosen = QColorDialog::getColor(start, window(), QStringLiteral("Text Color"));
        if (chosen.isValid())
            applyTextColor(chosen);
    });
    return menu;
}

QPoint AnnotationEdit::contextMenuPosition(QContextMenuEvent::Reason reason,
                                           QPoint mouseGlobal) const {
    if (reason == QContextMenuEvent::Mouse)
        return mouseGlobal;
    // For the keyboard, the menu opens 4 pixels right of and 8 pixels below the top-left of the
    // caret rectangle at the selection's start, mapped from viewport to global coordinates.
    QTextCursor first = textCursor();
    first.setPosition(first.selectionStart());
    return viewport()->mapToGlobal(cursorRect(first).topLeft() + QPoint(4, 8));
}

void AnnotationEdit::contextMenuEvent(QContextMenuEvent* event) {
    // The tool window is raised and activated before the menu opens. The menu is deleted when exec
    // returns and the unique_ptr goes out of scope.
    window()->raise();
    window()->activateWindow();
    const std::unique_ptr<QMenu> menu(prepareContextMenu());
    menu->exec(contextMenuPosition(event->reason(), event->globalPos()));
}
