#include "cli/CliHarness.h"

#include "core/text/ByteText.h"
#include "emulator/Responder.h"
#include "support/Ser2NetServer.h"

#include <gtest/gtest.h>
#include <tuple>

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

/// The server's mode, and whether it drops an old connection for a new one (kickolduser) or keeps its
/// default of turning the new one away while the old one is open.
using ServerSetup = std::tuple<Ser2NetServer::Mode, bool>;

class CliThroughTerminalServer : public ::testing::TestWithParam<ServerSetup> {
protected:
    void SetUp() override {
        if (Ser2NetServer::program().isEmpty())
            GTEST_SKIP() << Ser2NetServer::kMissing;
        QString reason;
        if (!bench.open(reason))
            GTEST_SKIP() << reason.toStdString();
        server.setKickOldUser(std::get<1>(GetParam()));
        ASSERT_TRUE(server.start(std::get<0>(GetParam()), bench.devicePath(), reason))
            << reason.toStdString();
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

// With ser2net's default options a new connection is turned away while another is open or still being let
// go of: status failed "while the link started", as the tool closed and re-opened its port (a new connection
// each time) during the start-up sequence. One connection serves the run now, and runs one right after the
// other each get theirs.
TEST_P(CliThroughTerminalServer, StatusRunsOneAfterTheOther) {
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const ToolRun status = this->run({QStringLiteral("status")});
        EXPECT_EQ(status.code, 0) << status.err.toStdString() << server.output().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CliThroughTerminalServer,
    ::testing::Combine(::testing::Values(Ser2NetServer::Mode::Raw, Ser2NetServer::Mode::Rfc2217),
                       ::testing::Bool()),
    [](const ::testing::TestParamInfo<ServerSetup>& info) {
        return std::string(std::get<0>(info.param) == Ser2NetServer::Mode::Raw ? "Raw" : "Rfc2217") +
               (std::get<1>(info.param) ? "KickOldUser" : "DefaultOptions");
    });
