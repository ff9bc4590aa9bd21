// Targets over code that needs fonts or text layout need a QGuiApplication;
// the offscreen platform needs no display. Include it in one target file only:
// it defines the target's initialiser.
#pragma once

#include <QGuiApplication>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}
