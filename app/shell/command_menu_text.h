// The text of a command's menu item: its name and, after a tab, its key in
// the desktop's notation. The menu bar and the annotation editor's context
// menu show the same text for the same command.
#pragma once

#include "shell/command_table.h"

#include <QString>

QString CommandMenuText(const CommandInfo& info);
