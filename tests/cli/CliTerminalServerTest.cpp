#include "cli/CliHarness.h"

#include "core/text/ByteText.h"
#include "emulator/Responder.h"
#include "support/Ser2NetServer.h"

#include <gtest/gtest.h>

using namespace hdv;
using namespace hdv::test;

namespace {

QByteArray AllByteValues() {
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(static_cast<char>(i));
    return bytes;
}

/// Answers a command once it has arrived whole with every byte value, as a device that echoes a pattern.
class PatternDevice final : public emu::Responder {
public:
    explicit PatternDevice(qsizetype commandSize) : m_commandSize(commandSize) {}
    void onBytes(const QByteArray& chunk, emu::DeviceEmulator& line) override {
        m_seen += chunk.size();
        if (m_seen == m_commandSize)
            line.send(AllByteValues());
    }

private:
    qsizetype m_commandSize;
    qsizetype m_seen = 0;
};

class CliThroughTerminalServer : public ::testing::TestWithParam<Ser2NetServer::Mode> {
protected:
    void SetUp() override {
        if (Ser2NetServer::program().isEmpty())
            GTEST_SKIP() << Ser2NetServer::kMissing;
        QString reason;
        if (!bench.open(reason))
            GTEST_SKIP() << reason.toStdString();
        ASSERT_TRUE(server.start(GetParam(), bench.devicePath(), reason)) << reason.toStdString();
        bench.store(QStringLiteral("QX_Model"), QStringLiteral("5"));
    }

    ToolRun run(const QStringList& command) {
        return bench.run(QStringList{QStringLiteral("--port"), server.url()} + command, false);
    }

    CliBench bench{5};
    Ser2NetServer server;
};

} // namespace

TEST_P(CliThroughTerminalServer, RawCarriesEveryByteValueBothWays) {
    const QByteArray all = AllByteValues();
    // The command's four-space tail follows the bytes typed.
    const QByteArray command = all + QByteArray("    ");
    PatternDevice pattern(command.size());
    bench.device.setResponder(&pattern);
    const ToolRun raw =
        run({QStringLiteral("raw"), QStringLiteral("--timeout"), QStringLiteral("5"), VisibleBytes(all)});
    ASSERT_EQ(raw.code, 0) << raw.err.toStdString();
    EXPECT_EQ(bench.device.received().toHex(' '), command.toHex(' '));

    // The reply comes back cut at its carriage return into two lines, every other byte as it was sent.
    QByteArray replied;
    for (const QString& line : raw.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        replied += BytesFromVisible(line).value_or(QByteArray("?"));
    QByteArray expected = all;
    expected.remove(0x0D, 1);
    EXPECT_EQ(replied.toHex(' '), expected.toHex(' ')) << raw.out.toStdString();
}

TEST_P(CliThroughTerminalServer, LiveControlCommandReachesTheDevice) {
    const ToolRun take = run({QStringLiteral("take"), QStringLiteral("on")});
    ASSERT_EQ(take.code, 0) << take.err.toStdString();
    EXPECT_TRUE(bench.generator.state().onAir);
}

INSTANTIATE_TEST_SUITE_P(Modes, CliThroughTerminalServer,
                         ::testing::Values(Ser2NetServer::Mode::Raw, Ser2NetServer::Mode::Rfc2217),
                         [](const ::testing::TestParamInfo<Ser2NetServer::Mode>& info) {
                             return info.param == Ser2NetServer::Mode::Raw ? std::string("Raw")
                                                                           : std::string("Rfc2217");
                         });
