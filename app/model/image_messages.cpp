/*
 * Holds one process-wide message sink: SetImageMessageSink replaces it, and ShowImageMessage
 * passes text to it, dropping the text while the sink is empty.
 */
#include "model/image_messages.h"

namespace {
ImageMessageSink& Sink() {
    // A function-local static, built on the first call, so a sink can be set during static
    // initialisation.
    static ImageMessageSink sink;
    return sink;
}
} // namespace

void SetImageMessageSink(ImageMessageSink sink) {
    Sink() = std::move(sink);
}

void ShowImageMessage(const QString& text) {
    if (Sink())
        Sink()(text);
}
