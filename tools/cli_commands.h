// The subcommands of orvalis-cli. Each takes its own arguments (after the
// subcommand's name) and returns the process exit status.
#pragma once

#include <QStringList>

int RunImageInfo(const QStringList& arguments);
