// orvalis-cli convert IN OUT: opens IN as the program's Open does and saves
// it as Save As does: a document file for ".orz", otherwise the image with
// its objects flattened into it (text at the remembered enlarge-text
// percent).
#include "cli_commands.h"

#include "cli_messages.h"

#include "document/image_export.h"
#include "document/image_import.h"
#include "model/document.h"

#include <QTextStream>

int RunConvert(const QStringList& arguments) {
    QTextStream err(stderr);
    if (arguments.size() != 2 || arguments[0].startsWith(QLatin1String("--")) ||
        arguments[1].startsWith(QLatin1String("--"))) {
        err << "usage: orvalis-cli convert IN OUT\n";
        return 2;
    }
    const QString& in = arguments[0];
    const QString& out = arguments[1];

    CliMessages messages;
    if (!OpenFileAsDocument(in, false) || !TheDocument().hasImage()) {
        if (!messages.anyShown())
            err << "orvalis-cli: cannot open \"" << in << "\"\n";
        return 1;
    }
    SaveAsCallbacks callbacks;
    bool asked = false;
    // The save dialog answers once; were the program to ask again, the
    // second answer is Cancel.
    callbacks.chooseSavePath = [&]() -> std::optional<QString> {
        if (asked)
            return std::nullopt;
        asked = true;
        return out;
    };
    if (!SaveAsCommand(callbacks)) {
        if (!messages.anyShown())
            err << "orvalis-cli: cannot save \"" << out << "\"\n";
        return 1;
    }
    return 0;
}
