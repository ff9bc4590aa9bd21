// The subcommands of orvalis-cli. Each takes its own arguments (after the
// subcommand's name) and returns the process exit status: 0 on success, 1
// when the program refused the file, 2 for wrong arguments.
#pragma once

#include <QStringList>

#include <optional>

int RunInfo(const QStringList& arguments);
int RunConvert(const QStringList& arguments);
int RunList(const QStringList& arguments);
int RunScriptCommand(const QStringList& arguments);

// "[--json] FILE": the file and whether JSON was asked for; nothing for any
// other argument list.
struct FileWithFormat {
    QString path;
    bool json = false;
};
std::optional<FileWithFormat> ParseFileWithFormat(const QStringList& arguments);
