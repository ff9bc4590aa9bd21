#include <gtest/gtest.h>

#include <QGuiApplication>

int main(int argc, char** argv) {
    // Fonts and image plugins need an application object; ctest runs the
    // suite with the offscreen platform.
    QGuiApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
