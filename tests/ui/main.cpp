#include <QApplication>
#include <gtest/gtest.h>

// The UI suites drive real widgets on the offscreen platform, so no display is needed. The platform is
// chosen here too, not only in the test environment: test discovery runs this program without it.
int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
