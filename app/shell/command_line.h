// The file named on the command line: only the first argument counts, and its
// extension decides how it opens.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The text from the last "." to the end; the whole argument when it has no ".".
QString CommandLineExtension(const QString& argument);

enum class CommandLineTarget {
    Nothing,          // no argument
    RecoveryDocument, // ".tmp": work parked when the session ended
    MeasurementsList, // ".orl"
    ImageOrDocument,  // anything else, ".orz" included
};

// The extension compared without regard to case.
CommandLineTarget ClassifyCommandLineArgument(const QString& argument);

// What each kind of file does; null members are skipped.
struct CommandLineActions {
    std::function<void(const QString& path)> restoreRecoveryDocument;
    std::function<void(const QString& path)> openMeasurementsList;
    std::function<void(const QString& path)> openImageOrDocument;
};

// `arguments` as QCoreApplication::arguments() gives them, the program first.
// Returns what the first argument was taken for.
CommandLineTarget DispatchCommandLine(const QStringList& arguments,
                                      const CommandLineActions& actions);
