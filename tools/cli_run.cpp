// orvalis-cli run [--save DIR] [--export-list FILE.orl] [--export-table OUT]
// SCRIPT [IMAGE ...]:
// runs a script once per image, each opened as the program's Open does, or
// once without an image. SCRIPT is a script file, or the script itself when
// it starts with "{". ECHO output goes to standard output as the output
// window would show it; the program's messages, a script error included,
// go to standard error. A failed image does not stop the batch, but the
// exit status tells. --export-table writes the list gathered over the batch
// as the window's Export does, in the format of OUT's extension.
#include "cli_commands.h"

#include "cli_messages.h"

#include "document/document_file.h"
#include "document/document_operations.h"
#include "document/image_import.h"
#include "lists/list_columns.h"
#include "lists/list_document_link.h"
#include "lists/list_entries.h"
#include "lists/list_export.h"
#include "lists/list_file.h"
#include "model/document.h"
#include "model/settings.h"
#include "script/script_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <QTextStream>

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct RunArguments {
    QString script;
    QStringList images;
    QString saveFolder;
    QString exportList;
    QString exportTable;
    TableFormat exportTableFormat = TableFormat::Csv;
};

std::optional<RunArguments> ParseArguments(QStringList arguments) {
    RunArguments parsed;
    while (!arguments.isEmpty() && arguments.first().startsWith(QLatin1String("--"))) {
        const QString option = arguments.takeFirst();
        if (arguments.isEmpty())
            return std::nullopt;
        if (option == QLatin1String("--save"))
            parsed.saveFolder = arguments.takeFirst();
        else if (option == QLatin1String("--export-list"))
            parsed.exportList = arguments.takeFirst();
        else if (option == QLatin1String("--export-table")) {
            parsed.exportTable = arguments.takeFirst();
            if (!TableFormatOfPath(parsed.exportTable, parsed.exportTableFormat))
                return std::nullopt;
        } else
            return std::nullopt;
    }
    if (arguments.isEmpty())
        return std::nullopt;
    parsed.script = arguments.takeFirst();
    parsed.images = arguments;
    return parsed;
}

// Script files are UTF-8 unless a byte-order mark says UTF-16.
// Scripts are text a person wrote; anything larger is not one.
constexpr qint64 MaxScriptBytes = qint64{16} << 20;

struct ScriptText {
    std::optional<QString> text;
    QString problem; // why there is no text
};

// Reads a script file: only a regular file, only up to MaxScriptBytes (a
// device or a pipe could grow without end, or block for ever).
ScriptText ReadScriptFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking, so that opening a pipe without a writer returns at once.
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return {std::nullopt, QString::fromLocal8Bit(std::strerror(errno))};
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return {std::nullopt, file.errorString()};
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0)
        return {std::nullopt, QString::fromLocal8Bit(std::strerror(errno))};
    if (!S_ISREG(status.st_mode))
        return {std::nullopt, QStringLiteral("not a regular file")};
    if (status.st_size > MaxScriptBytes)
        return {std::nullopt, QStringLiteral("larger than %1 MB").arg(MaxScriptBytes >> 20)};
    const QByteArray bytes = file.read(MaxScriptBytes + 1);
    if (bytes.size() > MaxScriptBytes)
        return {std::nullopt, QStringLiteral("larger than %1 MB").arg(MaxScriptBytes >> 20)};
    const std::optional<QStringConverter::Encoding> encoding =
        QStringConverter::encodingForData(bytes);
    QStringDecoder decode(encoding.value_or(QStringConverter::Utf8));
    QString text = decode(bytes);
    if (!text.isEmpty() && text.front() == QChar(0xFEFF))
        text.remove(0, 1);
    return {text, QString()};
}

// The script of the SCRIPT argument: the argument itself when its first
// character after blanks is "{", so that a one-line batch needs no file;
// otherwise the file it names (a file whose name starts with "{" is named
// as "./{...}").
ScriptText ScriptOfArgument(const QString& argument) {
    qsizetype first = 0;
    while (first < argument.size() && argument[first].isSpace())
        ++first;
    if (first == argument.size() || argument[first] != u'{')
        return ReadScriptFile(argument);
    // The script reader skips only spaces and line breaks before "{"; other
    // blanks become spaces, so that error lines and positions still count
    // from the argument's start.
    QString text = argument;
    for (qsizetype i = 0; i < first; ++i)
        if (text[i] != u'\r' && text[i] != u'\n')
            text[i] = u' ';
    return {text, QString()};
}

// The documents --save writes, one per image in argument order: "<name>.orz"
// for the image's name without its extension. Names that several images
// share (a.png and a.tif, or two folders) would overwrite each other: the
// first image keeps the name, the others take the first free "<name>-N.orz"
// (N from 2), skipping every name some image has of its own. Names are
// compared without regard to case, as on the FAT and SMB folders batches
// are often saved to. Deterministic: a second run writes the same names.
QStringList SavedDocumentNames(const QStringList& images) {
    const auto key = [](const QString& name) { return name.toCaseFolded(); };
    QStringList own;
    QSet<QString> taken;
    for (const QString& image : images) {
        own.append(QFileInfo(image).completeBaseName());
        taken.insert(key(own.back()));
    }
    QStringList names;
    QSet<QString> given;
    for (const QString& name : own) {
        QString chosen = name;
        for (int number = 2; given.contains(key(chosen)); ++number) {
            chosen = name + u'-' + QString::number(number);
            if (taken.contains(key(chosen)))
                chosen = name; // some image's own name: keep looking
        }
        given.insert(key(chosen));
        names.append(chosen + QLatin1String(".orz"));
    }
    return names;
}

// The output window turns a carriage return and line feed into one line
// break; a terminal wants a plain line feed.
QString TerminalText(QString piece) {
    piece.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return piece;
}

} // namespace

int RunScriptCommand(const QStringList& arguments) {
    QTextStream err(stderr);
    const std::optional<RunArguments> parsed = ParseArguments(arguments);
    if (!parsed) {
        err << "usage: orvalis-cli run [--save DIR] [--export-list FILE.orl] "
               "[--export-table OUT.xlsx|.xls|.sm1|.csv] SCRIPT [IMAGE ...]\n";
        return 2;
    }
    const ScriptText scriptText = ScriptOfArgument(parsed->script);
    const std::optional<QString>& script = scriptText.text;
    if (!script) {
        err << "orvalis-cli: cannot read the script \"" << parsed->script
            << "\": " << scriptText.problem << "\n";
        return 1;
    }
    if (IsBlankScript(*script)) {
        err << "orvalis-cli: " << ScriptEmptyText << "\n";
        return 1;
    }
    if (!parsed->saveFolder.isEmpty() && !QDir().mkpath(parsed->saveFolder)) {
        err << "orvalis-cli: cannot create the folder \"" << parsed->saveFolder << "\"\n";
        return 1;
    }

    CliMessages messages;
    QTextStream out(stdout);
    ScriptRunHooks hooks;
    hooks.output = [&out](const QString& piece) {
        out << TerminalText(piece);
        out.flush();
    };
    hooks.message = [&err](const QString& message) {
        err << message << "\n";
        err.flush();
    };

    // The measurements list gathers the objects of every image, as the
    // program's list does over a session.
    ConnectListToDocument();
    TheListFileHooks().showMessage = hooks.message;

    bool allDone = true;
    const auto runOnce = [&]() {
        // A command list without an image does nothing, and that is no failure.
        const ScriptRunResult result = RunScript(*script, hooks, true);
        return result.outcome != ScriptRunOutcome::Failed;
    };

    if (parsed->images.isEmpty()) {
        ResetDocument(false);
        allDone = runOnce();
    }
    const QStringList savedNames = SavedDocumentNames(parsed->images);
    if (!parsed->saveFolder.isEmpty()) {
        for (qsizetype i = 0; i < parsed->images.size(); ++i) {
            const QString& image = parsed->images[i];
            if (savedNames[i] != QFileInfo(image).completeBaseName() + QLatin1String(".orz"))
                err << "orvalis-cli: \"" << image << "\" is saved as \"" << savedNames[i]
                    << "\": an image before it has its name\n";
        }
        err.flush();
    }
    for (qsizetype i = 0; i < parsed->images.size(); ++i) {
        const QString& image = parsed->images[i];
        ResetDocument(false);
        if (!OpenFileAsDocument(image, false) || !TheDocument().hasImage()) {
            if (!messages.anyShown())
                err << "orvalis-cli: cannot open \"" << image << "\"\n";
            allDone = false;
            continue;
        }
        if (!runOnce()) {
            allDone = false;
            continue;
        }
        if (!parsed->saveFolder.isEmpty()) {
            const QString target = QDir(parsed->saveFolder).filePath(savedNames[i]);
            if (!SaveDocumentFile(target))
                allDone = false;
        }
    }
    if (!parsed->exportList.isEmpty() && !SaveListFile(parsed->exportList))
        allDone = false;
    if (!parsed->exportTable.isEmpty() &&
        !ExportList(TheMeasurementsList(), VisibleColumns(TheSettings()), parsed->exportTableFormat,
                    parsed->exportTable)) {
        err << "orvalis-cli: " << parsed->exportTable << ": " << CannotCreateFileText << "\n";
        allDone = false;
    }
    TheListFileHooks().showMessage = nullptr;
    return allDone ? 0 : 1;
}
