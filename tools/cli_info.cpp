// orvalis-cli info [--json] FILE: opens the file as the program's Open does
// and describes the document.
#include "cli_commands.h"

#include "cli_messages.h"
#include "document_description.h"

#include "document/image_import.h"
#include "model/document.h"

#include <QJsonDocument>
#include <QTextStream>

int RunInfo(const QStringList& arguments) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    const std::optional<FileWithFormat> parsed = ParseFileWithFormat(arguments);
    if (!parsed) {
        err << "usage: orvalis-cli info [--json] FILE\n";
        return 2;
    }
    const QString& path = parsed->path;
    const bool json = parsed->json;

    CliMessages messages;
    // A file that opens but gives no image also fails. CliMessages lives across the open, so the
    // generic line appears only when the program reported nothing itself.
    if (!OpenFileAsDocument(path, false) || !TheDocument().hasImage()) {
        if (!messages.anyShown())
            err << "orvalis-cli: cannot open \"" << path << "\"\n";
        return 1;
    }
    if (json)
        out << QJsonDocument(DocumentJson(TheDocument())).toJson(QJsonDocument::Indented);
    else
        out << DocumentText(TheDocument());
    return 0;
}
