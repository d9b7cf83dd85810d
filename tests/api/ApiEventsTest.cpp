/*
 * Tests the automation interface's WebSocket event stream by running a Python client script as a
 * child process and reading the JSON lines it prints. pythonWithWebsockets picks an interpreter
 * that can import the websockets package, and the ApiEvents fixture skips each test when there is
 * none, before the base fixture opens the device. EventsClient starts the script with its options,
 * the stream URL and an optional token, and keeps all of its standard output so that messages()
 * can parse every line seen so far. Each test drives the program through the fixture's HTTP calls
 * and virtual ticks, then checks the order and content of what the client printed.
 */
#include "api/ApiFixture.h"

#include "image/BitmapWriter.h"
#include "image/LogoDownload.h"
#include "link/ConfirmedState.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <algorithm>

using namespace hdv;

namespace {

/// The Python that has the websockets package: Debian's, ahead of any other on the PATH.
QString pythonWithWebsockets() {
    // The absolute path is tried first so that the system interpreter wins over one found earlier
    // on PATH; a probe counts only if the import ends with a normal exit and code 0 within 10
    // seconds.
    for (const QString& python : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess probe;
        probe.start(python, {QStringLiteral("-c"), QStringLiteral("import websockets")});
        if (probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit &&
            probe.exitCode() == 0)
            return python;
    }
    // An empty string makes SetUp skip the test.
    return {};
}

/// A button panel's event client (tests/support/events-client.py) and the messages it printed.
class EventsClient {
public:
    EventsClient(const QString& python, const QString& url, const QString& token = {},
                 const QStringList& options = {}) {
        // The order is the script, then options such as --transfer, then the URL, then the token
        // only when it is non-empty, so a loopback client without a token passes just the URL.
        QStringList arguments = QStringList{QStringLiteral(HDV_EVENTS_CLIENT)} + options + QStringList{url};
        if (!token.isEmpty())
            arguments << token;
        m_process.start(python, arguments);
    }
    // Killing and waiting up to 5 s keeps a client that is still running from outliving the test,
    // for instance when an assertion returns early.
    ~EventsClient() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool finished() const { return m_process.state() == QProcess::NotRunning; }
    /// Every message so far, in order.
    QList<QJsonObject> messages() {
        // Output is drained into m_seen on every call, and the whole buffer is split again each
        // time, so the list always starts from the first message rather than holding only new
        // ones; an incomplete last line parses to an empty object.
        m_seen += m_process.readAllStandardOutput();
        QList<QJsonObject> list;
        for (const QByteArray& line : m_seen.split('\n'))
            if (!line.trimmed().isEmpty())
                list << QJsonDocument::fromJson(line).object();
        return list;
    }
    // Unlike messages(), standard error is not kept: each call returns only what arrived since the
    // previous read.
    QByteArray errors() { return m_process.readAllStandardError(); }

private:
    QProcess m_process;
    QByteArray m_seen;
};

class ApiEvents : public test::ApiFixture {
protected:
    // The Python check runs before ApiFixture::SetUp, so a missing interpreter skips the test
    // without opening the device.
    void SetUp() override {
        python = pythonWithWebsockets();
        if (python.isEmpty())
            GTEST_SKIP() << "no Python with the websockets package (python3-websockets)";
        ApiFixture::SetUp();
    }
    QString eventsUrl() const {
        return QStringLiteral("ws://127.0.0.1:%1/api/v1/events").arg(service->port());
    }
    QString python;
};

} // namespace

TEST_F(ApiEvents, APanelSeesTheStatusThenTakeSentAndConfirmedWithoutPolling) {
    startApi();
    // Waiting for Take to be confirmed at 0 makes the panel's first status report take as false,
    // so the later change to 1 is the one the POST caused.
    ASSERT_TRUE(
        tickUntil([&] { return vistrel().deviceState().confirmedNumber(DeviceValue::Take) == 0; }, 400));
    EventsClient panel(python, eventsUrl());
    // The wait also ends when the client exits, so a script that fails at once shows its standard
    // error instead of running out the 15 s.
    ASSERT_TRUE(lineUntil([&] { return !panel.messages().isEmpty() || panel.finished(); }, 15000))
        << panel.errors().toStdString();
    const QJsonObject hello = panel.messages().first();
    EXPECT_EQ(hello[QStringLiteral("type")].toString(), QStringLiteral("status"));
    EXPECT_EQ(hello[QStringLiteral("device")][QStringLiteral("take")][QStringLiteral("value")].toBool(),
              false);

    const test::CurlReply sent = call(QStringLiteral("/api/v1/take"), post(R"({"state":"on"})"));
    ASSERT_EQ(sent.status, 200);
    // The program's tick brings the device's report; the panel ends once it has seen TAKE on confirmed.
    ASSERT_TRUE(
        tickUntil([&] { return vistrel().deviceState().confirmedNumber(DeviceValue::Take) == 1; }, 600));
    ASSERT_TRUE(lineUntil([&] { return panel.finished(); }, 15000)) << panel.errors().toStdString();

    const QList<QJsonObject> seen = panel.messages();
    // has() tells whether any printed message matches, whatever its position.
    auto has = [&](const std::function<bool(const QJsonObject&)>& test) {
        return std::any_of(seen.cbegin(), seen.cend(), test);
    };
    auto type = [](const QJsonObject& m) { return m[QStringLiteral("type")].toString(); };
    // The source is the caller's loopback address with any port.
    EXPECT_TRUE(has([&](const QJsonObject& m) {
        return type(m) == QLatin1String("message") &&
               m[QStringLiteral("title")].toString() == QLatin1String("TAKE ON") &&
               m[QStringLiteral("text")].toString() == QLatin1String("sent") &&
               m[QStringLiteral("source")].toString().startsWith(QLatin1String("api 127.0.0.1:"));
    }));
    EXPECT_TRUE(has([&](const QJsonObject& m) {
        return type(m) == QLatin1String("state") &&
               m[QStringLiteral("device")][QStringLiteral("take")][QStringLiteral("state")].toString() ==
                   QLatin1String("pending");
    }));
    // The final message must be the state with take true, the one after which the client is
    // expected to exit.
    const QJsonObject last = seen.last();
    EXPECT_EQ(type(last), QStringLiteral("state"));
    EXPECT_EQ(last[QStringLiteral("device")][QStringLiteral("take")][QStringLiteral("value")].toBool(), true);
}

TEST_F(ApiEvents, BeyondLoopbackTheStreamNeedsTheTokenToo) {
    config.address = QHostAddress::AnyIPv4;
    startApi();
    EventsClient stranger(python, eventsUrl());
    ASSERT_TRUE(lineUntil([&] { return stranger.finished(); }, 15000));
    const QList<QJsonObject> refused = stranger.messages();
    ASSERT_EQ(refused.size(), 1) << stranger.errors().toStdString();
    EXPECT_EQ(refused.first()[QStringLiteral("refused")].toInt(), 401);

    QFile tokenFile(config.tokenFile);
    ASSERT_TRUE(tokenFile.open(QIODevice::ReadOnly));
    // The token is the file's content with surrounding whitespace trimmed, passed as the script's
    // last argument.
    EventsClient panel(python, eventsUrl(), QString::fromUtf8(tokenFile.readAll().trimmed()));
    ASSERT_TRUE(lineUntil([&] { return !panel.messages().isEmpty() || panel.finished(); }, 15000));
    EXPECT_EQ(panel.messages().first()[QStringLiteral("type")].toString(), QStringLiteral("status"));
}

TEST_F(ApiEvents, APanelSeesALogoTransfersProgressToItsEnd) {
    startApi();
    // The --transfer option goes before the URL; the test later expects this client to exit by
    // itself once the download is over.
    EventsClient panel(python, eventsUrl(), {}, {QStringLiteral("--transfer")});
    ASSERT_TRUE(lineUntil([&] { return !panel.messages().isEmpty() || panel.finished(); }, 15000))
        << panel.errors().toStdString();

    const QString logo = folder.filePath(QStringLiteral("logo.bmp"));
    QFile file(logo);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A 64×16 picture with three bytes per pixel, all 120, is 3072 bytes of pixel data.
    ASSERT_TRUE(file.write(TrueColourBitmap(64, 16, std::vector<std::uint8_t>(64 * 16 * 3, 120))) > 0);
    file.close();
    const test::CurlReply accepted =
        call(QStringLiteral("/api/v1/slots/3"),
             {"-X", "PUT", "-H", "Content-Type: image/bmp", "--data-binary", QLatin1Char('@') + logo});
    ASSERT_EQ(accepted.status, 202) << accepted.body.toStdString();
    ASSERT_TRUE(tickUntil([&] { return !vistrel().download().busy(); }, 3000));
    ASSERT_TRUE(lineUntil([&] { return panel.finished(); }, 15000)) << panel.errors().toStdString();

    // The progress rises through the lines to the whole picture, then the transfer is gone.
    QList<qint64> done;
    // Only transfer messages with a non-null transfer count as progress; the null one marks the
    // end and is checked last.
    for (const QJsonObject& m : panel.messages()) {
        if (m[QStringLiteral("type")].toString() != QLatin1String("transfer") ||
            m[QStringLiteral("transfer")].isNull())
            continue;
        EXPECT_EQ(m[QStringLiteral("transfer")][QStringLiteral("slot")].toInt(), 3);
        done << m[QStringLiteral("transfer")][QStringLiteral("bytesDone")].toInteger();
    }
    // At least three steps, never falling, rising overall, ending at 64 × 16 × 2 = 2048 bytes,
    // after which the last message carries a null transfer.
    ASSERT_GE(done.size(), 3) << "progress in steps";
    EXPECT_TRUE(std::is_sorted(done.cbegin(), done.cend()));
    EXPECT_GT(done.last(), done.first());
    EXPECT_EQ(done.last(), 64 * 16 * 2);
    EXPECT_TRUE(panel.messages().last()[QStringLiteral("transfer")].isNull());
}
