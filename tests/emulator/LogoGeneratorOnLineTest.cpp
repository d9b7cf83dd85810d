/*
 * Puts LogoGenerator behind a real DeviceEmulator line, and separately runs the built
 * hdvistrel-emulator executable, to check that answers reach a program reading the terminal path.
 * readUntil reads one byte at a time until an expected ending appears or five seconds pass, and
 * returns whatever arrived even on failure. The fixture makes the generator the device's responder
 * before opening the device. EmulatorProgram looks for the executable one directory above the test
 * binary, takes the terminal path from the first line the process prints, and terminates the
 * process in TearDown if it still runs.
 */
#include "emulator/DeviceEmulator.h"
#include "emulator/LogoGenerator.h"

#include "PtyTestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace hdv::emu {
namespace {

using hdv::test::runEventsUntil;
using test::ProgramEnd;

/// Reads until the answer ends with `ending` (or the time is up).
QByteArray readUntil(ProgramEnd& program, const QByteArray& ending, int timeoutMs = 5000) {
    QByteArray got;
    QDeadlineTimer deadline(timeoutMs);
    while (!got.endsWith(ending) && !deadline.hasExpired())
        got += program.read(1, 50);
    return got;
}

class LogoGeneratorOnLine : public ::testing::Test {
protected:
    void SetUp() override {
        device.setResponder(&generator);
        ASSERT_TRUE(device.open()) << device.errorString().toStdString();
    }
    // The generator is declared before the device, so it is destroyed after the device that holds
    // it as responder.
    LogoGenerator generator{5};
    DeviceEmulator device;
};

TEST_F(LogoGeneratorOnLine, AnswersACommandThatArrivesInPieces) {
    ProgramEnd program(device.slavePath());
    ASSERT_TRUE(program.write("AT1    AR"));
    // Waiting for the first nine bytes makes the ARS command truly arrive split across two writes.
    ASSERT_TRUE(runEventsUntil([&] { return device.received().size() == 9; }));
    ASSERT_TRUE(program.write("S    "));
    // The take field reads 1 because AT1 came before the request.
    EXPECT_EQ(readUntil(program, "\r\n"), "Logo1,255,50,99,128,130,1,19,\r\n");
}

TEST_F(LogoGeneratorOnLine, BannerReachesTheProgramUnchanged) {
    ProgramEnd program(device.slavePath());
    ASSERT_TRUE(program.write("ARC    BGS    "));
    EXPECT_EQ(readUntil(program, "1.00 \r\n"), generator.banner());
}

TEST_F(LogoGeneratorOnLine, VanishingClosesTheLineUnderTheProgram) {
    // A limit of 7 bytes lets exactly AT1 and its tail through before the hang-up; AT1 still takes
    // effect, so onAir is true.
    generator.setVanishAfter(7);
    ProgramEnd program(device.slavePath());
    ASSERT_TRUE(program.write("AT1    ARS    "));
    EXPECT_TRUE(runEventsUntil([&] { return program.hungUp(); }));
    EXPECT_FALSE(device.isOpen());
    EXPECT_TRUE(generator.state().onAir);
}

// ---- The hdvistrel-emulator program -----------------------------------------------------------------

class EmulatorProgram : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = QCoreApplication::applicationDirPath() + QStringLiteral("/../hdvistrel-emulator");
        if (!QFileInfo(m_path).isExecutable())
            GTEST_SKIP() << "build the hdvistrel-emulator target to run this test";
    }
    void TearDown() override {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            process.waitForFinished(5000);
        }
    }

    /// Starts the program and returns the terminal path from its first line.
    QString start(const QStringList& arguments) {
        process.start(m_path, arguments);
        if (!process.waitForStarted(5000))
            return {};
        // The empty body is deliberate: waitForReadyRead does the waiting. If it times out,
        // readLine returns whatever there is, possibly nothing, and the path comes back empty.
        while (!process.canReadLine() && process.waitForReadyRead(5000)) {
        }
        return QString::fromLocal8Bit(process.readLine()).trimmed();
    }

    QString programPath() const { return m_path; }

    QProcess process;

private:
    QString m_path;
};

TEST_F(EmulatorProgram, AnswersAsTheChosenModel) {
    const QString path = start({QStringLiteral("--model"), QStringLiteral("15"), QStringLiteral("--quiet")});
    ASSERT_TRUE(path.startsWith(QStringLiteral("/dev/"))) << path.toStdString();
    ProgramEnd program(path);
    ASSERT_TRUE(program.write("ARC    BGS    "));
    const QByteArray banner = readUntil(program, "v2.3\r\n");
    EXPECT_TRUE(banner.startsWith("(C)")) << banner.toStdString();
    EXPECT_TRUE(banner.contains("QX-15")) << banner.toStdString();
    ASSERT_TRUE(program.write("ARS    "));
    EXPECT_TRUE(readUntil(program, "\r\n").startsWith("Logo1,")) << "settings of an SD unit";
}

TEST_F(EmulatorProgram, SilentAndVanishingDeviceAnswersNothingAndEnds) {
    // A limit of 14 bytes is two ARS commands of seven bytes each, so the device vanishes right
    // after the second one.
    const QString path =
        start({QStringLiteral("--silent"), QStringLiteral("--vanish-after"), QStringLiteral("14")});
    ASSERT_FALSE(path.isEmpty());
    ProgramEnd program(path);
    ASSERT_TRUE(program.write("ARS    "));
    ASSERT_TRUE(program.write("ARS    "));
    EXPECT_TRUE(runEventsUntil([&] { return program.hungUp(); }));
    EXPECT_TRUE(runEventsUntil([&] { return process.state() == QProcess::NotRunning; }))
        << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    // The traffic log shows what came in and that nothing went out.
    const QByteArray log = process.readAllStandardOutput();
    EXPECT_TRUE(log.contains("<< ARS")) << log.toStdString();
    // No "<< " line is missing but no ">> " line appears, which shows the silent device sent
    // nothing back.
    EXPECT_FALSE(log.contains(">> ")) << log.toStdString();
}

TEST_F(EmulatorProgram, RefusesTwoMisbehavioursAtOnce) {
    process.start(programPath(), {QStringLiteral("--silent"), QStringLiteral("--garbage")});
    ASSERT_TRUE(process.waitForFinished(5000));
    // Two misbehaviours together make the program exit with code 2 instead of starting.
    EXPECT_EQ(process.exitCode(), 2);
}

} // namespace
} // namespace hdv::emu
