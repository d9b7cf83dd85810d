#include <QCoreApplication>
#include <gtest/gtest.h>

// Core suites need an application object for QObject signals and QSettings, never a display.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
