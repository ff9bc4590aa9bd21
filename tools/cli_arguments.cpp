/*
 * Parses "[--json] FILE". --json may come anywhere and more than once, but a second path, any
 * other "--" option or no path gives nothing.
 */
#include "cli_commands.h"

std::optional<FileWithFormat> ParseFileWithFormat(const QStringList& arguments) {
    FileWithFormat parsed;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--json"))
            parsed.json = true;
        else if (parsed.path.isEmpty() && !argument.startsWith(QLatin1String("--")))
            parsed.path = argument;
        else
            return std::nullopt;
    }
    if (parsed.path.isEmpty())
        return std::nullopt;
    return parsed;
}
