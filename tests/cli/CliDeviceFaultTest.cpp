#include "cli/CliHarness.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

using namespace hdv;
using namespace hdv::test;

namespace {

// The device misbehaving under the tool, which runs the window's own core: vanishing at each phase of a
// transfer, staying silent, answering garbage, sending without a pause. Each run ends with a message, a
// failing exit code and in bounded time, and leaves the previous file and the stored settings whole.
class CliDeviceFaults : public ToolAgainstDevice {
protected:
    /// Link start (2.1 s), the erase wait (10 s) and the tool's own time-out, with room to spare.
    static constexpr qint64 kBoundMs = 30000;

    struct Outcome {
        ToolRun run;
        qint64 elapsedMs = 0;
    };
    Outcome timed(const QStringList& command) {
        QElapsedTimer clock;
        clock.start();
        Outcome outcome;
        outcome.run = bench.run(QStringList{QStringLiteral("--timeout"), QStringLiteral("2")} + command);
        outcome.elapsedMs = clock.elapsed();
        return outcome;
    }
    /// A failure the operator can read, in time, and with every stored key still there.
    void expectClearFailure(const Outcome& o, const StoredValues& before, const char* what) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(o.run.code == 1 || o.run.code == 3) << o.run.code << " " << o.run.err.toStdString();
        EXPECT_TRUE(o.run.err.startsWith(QStringLiteral("hdvistrel-cli: "))) << o.run.err.toStdString();
        EXPECT_LT(o.elapsedMs, kBoundMs);
        const StoredValues after = bench.stored();
        for (auto it = before.constBegin(); it != before.constEnd(); ++it)
            EXPECT_TRUE(after.contains(it.key())) << it.key().toStdString();
    }
    /// A vanished device is plugged in again (on a new terminal, which the next run is given).
    void comeBack() {
        bench.generator.setVanishAfter(-1);
        if (!bench.device.isOpen()) {
            ASSERT_TRUE(bench.device.open());
        }
    }
    /// A download, an upload over an existing file and a status request, with the device misbehaving.
    void expectMisbehaviourHandled(emu::LogoGenerator::Misbehaviour misbehaviour) {
        const QString logo = bench.bitmap(QStringLiteral("station.bmp"), 64, 20);
        ASSERT_EQ(bench.run({"send-logo", "--slot", "2", logo}).code, 0);
        const QString back = bench.scratch(QStringLiteral("back.bmp"));
        QFile previous(back);
        ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
        previous.write("the logo of yesterday");
        previous.close();

        bench.generator.setMisbehaviour(misbehaviour);
        bench.generator.setGarbageSeed(7);
        StoredValues before = bench.stored();
        expectClearFailure(timed({"send-logo", "--slot", "2", logo}), before, "send-logo");
        before = bench.stored();
        expectClearFailure(timed({"get-logo", "--slot", "2", back}), before, "get-logo");
        EXPECT_EQ(fileBytes(back), QByteArray("the logo of yesterday"));
        before = bench.stored();
        expectClearFailure(timed({"status"}), before, "status");
    }
    QByteArray fileBytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(CliDeviceFaults, TheDeviceVanishingAtEachPhaseOfADownload) {
    const QString logo = bench.bitmap(QStringLiteral("station.bmp"), 64, 20);
    bench.device.clearReceived();
    ASSERT_EQ(bench.run({"send-logo", "--slot", "2", logo}).code, 0);
    const QByteArray line = bench.device.received();
    const qsizetype erase = line.indexOf("    BGE");
    const qsizetype lines = line.indexOf("    BGW");
    ASSERT_GE(erase, 0);
    ASSERT_GT(lines, erase);

    const struct {
        const char* phase;
        qint64 vanishAfter;
    } phases[] = {
        {"before the erase answer", erase + 3},
        {"in the middle of the image lines", lines + 7 + 600},
        {"after the last line, before the confirmation", line.size() - 1},
    };
    for (const auto& p : phases) {
        const StoredValues before = bench.stored();
        bench.device.clearReceived();
        bench.generator.setVanishAfter(p.vanishAfter);
        const Outcome o = timed({"send-logo", "--slot", "2", logo});
        EXPECT_TRUE(bench.generator.hasVanished()) << p.phase;
        expectClearFailure(o, before, p.phase);
        comeBack();
    }
}

TEST_F(CliDeviceFaults, SilenceEndsEveryCommandWithAMessageInTime) {
    expectMisbehaviourHandled(emu::LogoGenerator::Misbehaviour::Silent);
}

TEST_F(CliDeviceFaults, GarbageEndsEveryCommandWithAMessageInTime) {
    expectMisbehaviourHandled(emu::LogoGenerator::Misbehaviour::Garbage);
}

TEST_F(CliDeviceFaults, AFloodWithoutPausesEndsTheCommandWithOneMessage) {
    QTimer flood;
    QObject::connect(&flood, &QTimer::timeout, [this] { bench.device.send(QByteArray(4096, '\x5a')); });
    flood.start(1);
    const StoredValues before = bench.stored();
    const Outcome o = timed({"status"});
    flood.stop();
    expectClearFailure(o, before, "flood");
    EXPECT_EQ(o.run.err.count(QStringLiteral("without a pause")), 1) << o.run.err.toStdString();
}

TEST_F(CliDeviceFaults, TheDeviceVanishingAtEachPhaseOfAnUpload) {
    const QString logo = bench.bitmap(QStringLiteral("station.bmp"), 64, 20);
    ASSERT_EQ(bench.run({"send-logo", "--slot", "2", logo}).code, 0);
    const QString back = bench.scratch(QStringLiteral("back.bmp"));
    bench.device.clearReceived();
    ASSERT_EQ(bench.run({"get-logo", "--slot", "2", back}).code, 0);
    const QByteArray request = bench.device.received();
    const QByteArray saved = fileBytes(back);
    ASSERT_FALSE(saved.isEmpty());

    StoredValues before = bench.stored();
    bench.generator.setVanishAfter(request.size() - 2);
    expectClearFailure(timed({"get-logo", "--slot", "2", back}), before, "before the stream");
    EXPECT_EQ(fileBytes(back), saved);
    comeBack();

    bool closing = false;
    QObject::connect(&bench.device, &emu::DeviceEmulator::bytesSent, [this, &closing](const QByteArray&) {
        if (!closing && bench.device.sent().size() > 1500) {
            closing = true;
            QTimer::singleShot(0, [this] { bench.device.close(); });
        }
    });
    bench.device.clearSent();
    before = bench.stored();
    expectClearFailure(timed({"get-logo", "--slot", "2", back}), before, "in the middle of the stream");
    EXPECT_TRUE(closing);
    EXPECT_EQ(fileBytes(back), saved);
}

} // namespace
