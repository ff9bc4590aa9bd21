#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv) {
    // The program runs under Qt, which adopts the user's locale for the whole
    // process; the library must give the same results either way.
    std::setlocale(LC_ALL, "");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
