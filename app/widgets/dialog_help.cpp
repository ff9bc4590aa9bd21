/*
 * Binds the standard help key so that F1 anywhere inside a dialog opens that dialog's help topic.
 */
#include "widgets/dialog_help.h"

#include "shell/help_topics.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

void SetDialogHelpTopic(QWidget* dialog, int topic) {
    // Parented to the dialog, so the shortcut is deleted together with it.
    auto* help = new QShortcut(QKeySequence::HelpContents, dialog);
    help->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(help, &QShortcut::activated, dialog, [topic] { ShowHelpTopic(topic); });
}
