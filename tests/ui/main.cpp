#include <QApplication>
#include <gtest/gtest.h>

// The UI suites drive real widgets; they run on the offscreen platform, so no display is needed.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
