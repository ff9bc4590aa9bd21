// orvalis-cli: Orvalis without a window.
#include "cli_commands.h"

#include "model/undo_stack.h"

#include <QGuiApplication>
#include <QTextStream>

#include <functional>
#include <map>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Subcommand {
    const char* summary;
    std::function<int(const QStringList&)> run;
};

const std::map<QString, Subcommand>& Subcommands() {
    static const std::map<QString, Subcommand> table = {
        {QStringLiteral("info"),
         {"info [--json] FILE   describe a document or image as Orvalis opens it", RunInfo}},
        {QStringLiteral("convert"),
         {"convert IN OUT       open IN and save it as OUT (objects flattened into images)",
          RunConvert}},
        {QStringLiteral("list"),
         {"list [--json] FILE [--export OUT]\n"
          "                       print the rows of a measurements-list file (.orl), or\n"
          "                       export them to OUT (.xlsx, .xls, .sm1 or .csv)",
          RunList}},
        {QStringLiteral("run"),
         {"run [--save DIR] [--export-list FILE.orl] [--export-table OUT] SCRIPT [IMAGE ...]\n"
          "                       run a script once per image (or once without one)",
          RunScriptCommand}},
    };
    return table;
}

// Qt wants a runtime folder and warns on every run when XDG_RUNTIME_DIR is
// unset, as under cron or a plain ssh: noise in every mail a scheduled batch
// sends, burying the program's own messages. The tool then keeps a private
// folder of its own in the temporary folder, mode 0700 as Qt requires.
// Anything else under that name (a file, a link, another user's folder) is
// left alone, and Qt's warning stands, since it is then a real one.
void ProvideRuntimeFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    QByteArray temporary = qgetenv("TMPDIR");
    if (temporary.isEmpty())
        temporary = "/tmp";
    const QByteArray folder = temporary + "/orvalis-cli-runtime-" + QByteArray::number(geteuid());
    if (mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return;
    struct stat status {};
    if (lstat(folder.constData(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != geteuid())
        return;
    if ((status.st_mode & 07777) != 0700 && chmod(folder.constData(), 0700) != 0)
        return;
    qputenv("XDG_RUNTIME_DIR", folder);
}

int Usage(QTextStream& stream) {
    stream << "usage: orvalis-cli COMMAND [ARGUMENTS]\n\ncommands:\n";
    for (const auto& [name, command] : Subcommands())
        stream << "  " << command.summary << "\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // Fonts (info boxes) and image plugins need a GUI application, but never
    // a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ProvideRuntimeFolder();
    QGuiApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvalis-cli"));
    // Nothing here can be undone.
    SetUndoRecording(false);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    QTextStream err(stderr);
    if (arguments.isEmpty())
        return Usage(err);
    const QString name = arguments.takeFirst();
    const auto found = Subcommands().find(name);
    if (found == Subcommands().end()) {
        err << "orvalis-cli: unknown command \"" << name << "\"\n";
        return Usage(err);
    }
    return found->second.run(arguments);
}
