// orvalis-cli: Orvalis without a window.
#include "cli_commands.h"

#include <QGuiApplication>
#include <QTextStream>

#include <functional>
#include <map>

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
         {"list [--json] FILE   print the rows of a measurements-list file (.orl)", RunList}},
        {QStringLiteral("run"),
         {"run [--save DIR] [--export-list FILE.orl] SCRIPT [IMAGE ...]\n"
          "                       run a script once per image (or once without one)",
          RunScriptCommand}},
    };
    return table;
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
    QGuiApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvalis-cli"));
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
