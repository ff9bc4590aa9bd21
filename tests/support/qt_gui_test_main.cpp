#include <gtest/gtest.h>

#include <QGuiApplication>

int main(int argc, char** argv) {
    // Fonts and image plugins need an application object. Tests never need a
    // display, and the build lists the tests by running this program, outside
    // ctest's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
