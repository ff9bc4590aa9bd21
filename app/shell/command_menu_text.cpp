/*
 * Builds a command's menu text, adding a tab and its shortcut in native notation when it has one.
 */
#include "shell/command_menu_text.h"

#include <QKeySequence>

QString CommandMenuText(const CommandInfo& info) {
    QString text = QString::fromUtf8(info.text);
    if (info.shortcut[0])
        text += QLatin1Char('\t') +
                QKeySequence(QString::fromUtf8(info.shortcut)).toString(QKeySequence::NativeText);
    return text;
}
