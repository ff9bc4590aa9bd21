// libFuzzer target: annotation RTF. Whatever the reader makes of the bytes,
// the writer must put it into RTF that reads back to the same text.
#include "formats/rtf_text.h"
#include "fuzz_offscreen_gui.h"

#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QTextDocument document;
    RtfToDocument(bytes, document);
    const QByteArray rtf = RtfFromDocument(document);
    QTextDocument again;
    RtfToDocument(rtf, again);
    if (again.toRawText() != document.toRawText()) {
        std::fprintf(stderr, "read:    %s\nwritten: %s\nagain:   %s\n",
                     document.toRawText().toUtf8().toPercentEncoding().constData(), rtf.constData(),
                     again.toRawText().toUtf8().toPercentEncoding().constData());
        std::abort();
    }
    return 0;
}
