// orvalis-cli: Orvalis without a window.
#include "cli_commands.h"

#include <QCoreApplication>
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
        {QStringLiteral("info"), {"info IMAGE...   describe images as Orvalis reads them", RunImageInfo}},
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
    QCoreApplication application(argc, argv);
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
