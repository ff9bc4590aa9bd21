/*
 * Picks how to open the file named as the program's first argument from its extension, and calls
 * the matching action when one is set.
 */
#include "shell/command_line.h"

QString CommandLineExtension(const QString& argument) {
    const qsizetype dot = argument.lastIndexOf(QLatin1Char('.'));
    // The dot is the last one: "scan.orl.TMP" gives ".TMP", which still counts as a recovery
    // document because the compare ignores case.
    return dot < 0 ? argument : argument.mid(dot);
}

CommandLineTarget ClassifyCommandLineArgument(const QString& argument) {
    if (argument.isEmpty())
        return CommandLineTarget::Nothing;
    const QString extension = CommandLineExtension(argument);
    if (extension.compare(QLatin1String(".tmp"), Qt::CaseInsensitive) == 0)
        return CommandLineTarget::RecoveryDocument;
    if (extension.compare(QLatin1String(".orl"), Qt::CaseInsensitive) == 0)
        return CommandLineTarget::MeasurementsList;
    return CommandLineTarget::ImageOrDocument;
}

CommandLineTarget DispatchCommandLine(const QStringList& arguments,
                                      const CommandLineActions& actions) {
    // Only index 1 is read and further arguments are ignored; a lone program name gives an empty
    // string and so Nothing.
    const QString argument = arguments.size() > 1 ? arguments.at(1) : QString();
    const CommandLineTarget target = ClassifyCommandLineArgument(argument);
    switch (target) {
    case CommandLineTarget::Nothing:
        break;
    case CommandLineTarget::RecoveryDocument:
        if (actions.restoreRecoveryDocument)
            actions.restoreRecoveryDocument(argument);
        break;
    case CommandLineTarget::MeasurementsList:
        if (actions.openMeasurementsList)
            actions.openMeasurementsList(argument);
        break;
    case CommandLineTarget::ImageOrDocument:
        if (actions.openImageOrDocument)
            actions.openImageOrDocument(argument);
        break;
    }
    // The target is returned even when its action was null and nothing ran.
    return target;
}
