#include "cli/CliHarness.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace hdv;
using namespace hdv::test;

namespace {

class CliAsRunFailure : public ::testing::Test {
protected:
    void SetUp() override {
        QString reason;
        if (!bench.open(reason))
            GTEST_SKIP() << reason.toStdString();
        bench.store(QStringLiteral("QX_Model"), QStringLiteral("5"));
    }
    /// Where the tool run in this process keeps its as-run files (the harness points the user's data folder
    /// into the scratch folder), and where the built tool keeps them.
    static QString asRunFolder() {
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/as-run");
    }
    QString toolAsRunFolder() const { return bench.scratch(QStringLiteral("data/Morva/HDVistrel/as-run")); }

    CliBench bench{5};
};

// An as-run log that cannot be written (here a plain file where its folder should be) lost every line
// without a word and the command exited 0. It is said once on standard error, naming the place, and the
// command still does its work.
TEST_F(CliAsRunFailure, AnUnwritableAsRunLogIsSaidOnceAndTheCommandGoesOn) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(asRunFolder()).path()));
    QFile blocker(asRunFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const ToolRun take = bench.run({"take", "on"});
    EXPECT_EQ(take.code, 0) << take.err.toStdString();
    EXPECT_EQ(take.err.count(QStringLiteral("as-run log could not be written")), 1) << take.err.toStdString();
    EXPECT_TRUE(take.err.contains(QStringLiteral("as-run"))) << take.err.toStdString();
    EXPECT_TRUE(bench.generator.state().onAir);
}

// Under a file-size limit (ulimit -f) the tool died of SIGXFSZ (exit 153, no word) once its as-run log grew
// past the limit. The write now fails with EFBIG and the tool says so and ends on its own terms.
TEST_F(CliAsRunFailure, AFileSizeLimitIsAFailedWriteNotADeath) {
    // Today's file is at the limit already; the settings and the port's lock stay well below it.
    constexpr qint64 kLimit = 64 * 1024;
    ASSERT_TRUE(QDir().mkpath(toolAsRunFolder()));
    QFile today(
        QDir(toolAsRunFolder())
            .filePath(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log")));
    ASSERT_TRUE(today.open(QIODevice::WriteOnly));
    ASSERT_EQ(today.write(QByteArray(kLimit, '.')), kLimit);
    today.close();
    QProcess tool;
    tool.setChildProcessModifier([] {
        // As a shell's ulimit leaves it: the signal at its default.
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{kLimit, kLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    tool.start(QStringLiteral(HDV_CLI_PATH),
               {"--settings", bench.settingsFile(), "--port", bench.devicePath(), "take", "on"});
    ASSERT_TRUE(bench.settle([&] { return tool.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("as-run log could not be written"))) << err.toStdString();
}

} // namespace
