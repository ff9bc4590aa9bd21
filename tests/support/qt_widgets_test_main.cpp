#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    // Windows are tested without a display; the build lists the tests by
    // running this program outside ctest's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
