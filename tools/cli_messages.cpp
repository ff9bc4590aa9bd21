#include "cli_messages.h"

#include "document/document_file.h"
#include "model/image_messages.h"

#include <QTextStream>

namespace {

// Trims the text and turns inner line feeds into spaces, so "Bad file.\nTry again" is written as
// "Bad file. Try again".
void WriteMessage(const QString& text) {
    QTextStream err(stderr);
    QString line = text.trimmed();
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    err << "orvalis-cli: " << line << "\n";
}

} // namespace

CliMessages::CliMessages() {
    // The lambda captures this, which is why the destructor clears both sinks.
    auto show = [this](const QString& text) {
        shown_ = true;
        WriteMessage(text);
    };
    SetImageMessageSink(show);
    TheDocumentFileHooks().showMessage = show;
}

CliMessages::~CliMessages() {
    SetImageMessageSink(nullptr);
    TheDocumentFileHooks().showMessage = nullptr;
}
