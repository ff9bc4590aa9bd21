/*
 * Holds the one process-wide Document; a reset replaces it with a default-constructed one.
 */
#include "model/document.h"

namespace {
Document document;
}

Document& TheDocument() {
    return document;
}

void ResetProcessDocument() {
    document = Document{};
}
