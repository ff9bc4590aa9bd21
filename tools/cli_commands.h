// The subcommands of orvalis-cli. Each takes its own arguments (after the
// subcommand's name) and returns the process exit status: 0 on success, 1
// when the program refused the file, 2 for wrong arguments.
#pragma once

#include <QStringList>

int RunInfo(const QStringList& arguments);
int RunConvert(const QStringList& arguments);
int RunList(const QStringList& arguments);
int RunScriptCommand(const QStringList& arguments);
