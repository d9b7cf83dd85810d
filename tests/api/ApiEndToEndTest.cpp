/*
 * Runs the HTTP interface against the program held by test::ApiFixture. Each test starts it with
 * startApi, mostly waits with tickUntil until the device state holds a confirmed TAKE, and sends
 * requests through call or callTicking. Their CurlReply gives the status, headers, body and parsed
 * JSON. The tests check each answer's status and error code, plus the side effects: the port's
 * written byte count, the message log's actions, the as-run file and the confirmed device values.
 * config is changed before startApi to bind beyond loopback or to set the rate, and time.advance
 * moves the fixture clock.
 */
#include "api/ApiFixture.h"

#include "control/AirActions.h"
#include "core/messages/MessageLog.h"
#include "link/AsRunLog.h"
#include "link/ConfirmedState.h"
#include "support/EventLoopWait.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTcpSocket>

using namespace hdv;
using test::CurlReply;

namespace {

class ApiEndToEnd : public test::ApiFixture {
protected:
    /// The message log's actions, as "title: text (source)".
    QStringList actions() const {
        // Only Action messages count; the format is what the startsWith checks below match.
        QStringList lines;
        for (const LoggedMessage& m : program->messages().entries())
            if (m.kind == MessageKind::Action)
                lines << m.title + QStringLiteral(": ") + m.text + QStringLiteral(" (") + m.sourceText() +
                             QLatin1Char(')');
        return lines;
    }
    QString errorCode(const CurlReply& reply) const {
        // An answer without an error object yields an empty code, which fails any comparison with
        // a named code.
        return reply.json.value(QStringLiteral("error")).toObject().value(QStringLiteral("code")).toString();
    }
    std::optional<int> confirmedTake() const {
        // Empty until the device has reported TAKE; in the checks below, 0 is off and 1 is on.
        return program->deviceState().confirmedNumber(DeviceValue::Take);
    }
};

} // namespace

TEST_F(ApiEndToEnd, HealthAndStatusTellTheConfirmedStateAndTheLink) {
    startApi();
    // Waiting for a confirmed TAKE first lets the status show a confirmed take whose value is off.
    ASSERT_TRUE(tickUntil([&] { return confirmedTake().has_value(); }, 400));
    const CurlReply health = call(QStringLiteral("/api/v1/health"));
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.json.value(QStringLiteral("status")).toString(), QStringLiteral("ok"));

    const CurlReply status = call(QStringLiteral("/api/v1/status"));
    ASSERT_EQ(status.status, 200) << status.body.toStdString();
    EXPECT_TRUE(status.headers.contains("Content-Type: application/json"));
    const QJsonObject take = status.json[QStringLiteral("device")][QStringLiteral("take")].toObject();
    EXPECT_EQ(take[QStringLiteral("state")].toString(), QStringLiteral("confirmed"));
    EXPECT_EQ(take[QStringLiteral("value")].toBool(), false);
    EXPECT_EQ(status.json[QStringLiteral("link")][QStringLiteral("state")].toString(),
              QStringLiteral("answered"));
    EXPECT_TRUE(status.json[QStringLiteral("link")][QStringLiteral("ready")].toBool());
    EXPECT_TRUE(status.json[QStringLiteral("transfer")].isNull());
    // Slot 3 is accepted and slot 5 refused further down.
    EXPECT_EQ(status.json[QStringLiteral("model")][QStringLiteral("slots")].toInt(), 4);
    EXPECT_FALSE(status.json[QStringLiteral("scheduler")][QStringLiteral("running")].toBool());

    // Status is read-only: a POST gets 405 with its error code.
    const CurlReply posted = call(QStringLiteral("/api/v1/status"), post("{}"));
    EXPECT_EQ(posted.status, 405);
    EXPECT_EQ(errorCode(posted), QStringLiteral("method_not_allowed"));
}

TEST_F(ApiEndToEnd, TakeAnswersAtOnceOrOnceTheDeviceConfirmedAndIsLoggedWithItsClient) {
    startApi();
    ASSERT_TRUE(tickUntil([&] { return confirmedTake() == 0; }, 400));

    // Without wait: sent, and the device has not said anything yet.
    const CurlReply sent = call(QStringLiteral("/api/v1/take"), post(R"({"state":"on"})"));
    // Without wait, the answer reports the command as sent and still pending, both in its changes
    // and in the device's take state.
    ASSERT_EQ(sent.status, 200) << sent.body.toStdString();
    EXPECT_TRUE(sent.json[QStringLiteral("sent")].toBool());
    EXPECT_FALSE(sent.json[QStringLiteral("confirmed")].toBool());
    const QJsonObject pending = sent.json[QStringLiteral("changes")].toArray().at(0).toObject();
    EXPECT_EQ(pending[QStringLiteral("action")].toString(), QStringLiteral("TAKE ON"));
    EXPECT_EQ(pending[QStringLiteral("result")].toString(), QStringLiteral("pending"));
    EXPECT_EQ(sent.json[QStringLiteral("device")][QStringLiteral("take")][QStringLiteral("state")].toString(),
              QStringLiteral("pending"));
    // Ticks until the device reports on. The OFF below asks to wait for the device's report, so it
    // goes through callTicking rather than call.
    ASSERT_TRUE(tickUntil([&] { return confirmedTake() == 1; }, 400));

    // With wait: the answer comes once the device reported TAKE off.
    const CurlReply waited =
        callTicking(QStringLiteral("/api/v1/take"), post(R"({"state":"off","wait":true})"));
    ASSERT_EQ(waited.status, 200) << waited.body.toStdString();
    EXPECT_TRUE(waited.json[QStringLiteral("confirmed")].toBool()) << waited.body.toStdString();
    const QJsonObject done = waited.json[QStringLiteral("changes")].toArray().at(0).toObject();
    EXPECT_EQ(done[QStringLiteral("result")].toString(), QStringLiteral("confirmed"));
    EXPECT_EQ(waited.json[QStringLiteral("device")][QStringLiteral("take")][QStringLiteral("value")].toBool(),
              false);
    EXPECT_EQ(confirmedTake(), 0);

    // Both are actions of the interface's client, in the message log and in the as-run log.
    const QStringList logged = actions();
    // Four or more actions: the first must be the ON being sent and the last the OFF's
    // confirmation, both naming the loopback client with its port.
    ASSERT_GE(logged.size(), 4) << logged.join('\n').toStdString();
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral("TAKE ON: sent (api 127.0.0.1:")))
        << logged[0].toStdString();
    EXPECT_TRUE(logged.last().startsWith(QStringLiteral("TAKE OFF: TAKE off confirmed by the device after ")))
        << logged.last().toStdString();
    EXPECT_TRUE(logged.last().contains(QStringLiteral("(api 127.0.0.1:")));
    // The as-run file is read only after waitUntilWritten, and it is named by the fixture clock's
    // date.
    program->asRunLog()->waitUntilWritten();
    QFile day(QDir(options.asRunFolder).filePath(AsRunLog::FileNameFor(time.now().date())));
    ASSERT_TRUE(day.open(QIODevice::ReadOnly));
    const QByteArray asRun = day.readAll();
    EXPECT_TRUE(asRun.contains(" * TAKE ON: sent (api 127.0.0.1:")) << asRun.right(2000).toStdString();
    EXPECT_TRUE(asRun.contains(" * TAKE OFF: sent (api 127.0.0.1:"));
}

TEST_F(ApiEndToEnd, EachLevelAndThePositionGoOutAndAreConfirmed) {
    startApi();
    ASSERT_TRUE(tickUntil([&] { return confirmedTake().has_value(); }, 400));
    const struct {
        const char* path;
        const char* body;
        DeviceValue value;
    } cases[] = {
        {"/api/v1/slot", R"({"slot":3,"wait":true})", DeviceValue::Slot},
        {"/api/v1/fade", R"({"value":40,"wait":true})", DeviceValue::Fade},
        {"/api/v1/mix", R"({"value":60,"wait":true})", DeviceValue::Mix},
        {"/api/v1/intensity", R"({"value":70,"wait":true})", DeviceValue::Intensity},
        {"/api/v1/position", R"({"horizontal":30,"vertical":70,"wait":true})", DeviceValue::Horizontal},
    };
    // Each case waits, so the reply's confirmed flag and the reading's confirmed state show that
    // the device answered; the position case checks only the horizontal value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const CurlReply reply = callTicking(QString::fromLatin1(c.path), post(c.body));
        ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
        EXPECT_TRUE(reply.json[QStringLiteral("confirmed")].toBool()) << reply.body.toStdString();
        EXPECT_TRUE(program->deviceState().reading(c.value).confirmed());
    }
    // The slot case leaves 3 as the device's confirmed slot.
    EXPECT_EQ(program->deviceState().confirmedNumber(DeviceValue::Slot), 3);
}

TEST_F(ApiEndToEnd, MalformedAndOversizedRequestsAreRefusedWithStableCodesAndNothingIsSent) {
    startApi();
    ASSERT_TRUE(tickUntil([&] { return confirmedTake().has_value(); }, 400));
    // One byte past 64 KiB is refused with 413, so the body limit is at most 64 KiB.
    const QByteArray bigBody(64 * 1024 + 1, ' ');
    // The cases cover broken JSON, a non-object body, an unknown state, a non-boolean wait, values
    // out of range or not whole (mix 99.5), and a wrong content type. They also cover a wrong
    // method, unknown paths and versions, an oversized body and a foreign Origin header.
    const struct {
        const char* path;
        QStringList arguments;
        int status;
        const char* code;
    } cases[] = {
        {"/api/v1/take", post("{\"state\":"), 400, "bad_request"},
        {"/api/v1/take", post("[1]"), 400, "bad_request"},
        {"/api/v1/take", post(R"({"state":"up"})"), 400, "bad_request"},
        {"/api/v1/take", post(R"({"state":"on","wait":"yes"})"), 400, "bad_request"},
        {"/api/v1/slot", post(R"({"slot":5})"), 400, "bad_request"},
        {"/api/v1/fade", post(R"({"value":0})"), 400, "bad_request"},
        {"/api/v1/mix", post(R"({"value":99.5})"), 400, "bad_request"},
        {"/api/v1/position", post(R"({"horizontal":101,"vertical":0})"), 400, "bad_request"},
        {"/api/v1/take",
         {"-X", "POST", "-H", "Content-Type: text/plain", "--data-binary", R"({"state":"on"})"},
         415,
         "unsupported_media_type"},
        {"/api/v1/take", {"-X", "GET"}, 405, "method_not_allowed"},
        {"/api/v1/raw", post("{}"), 404, "not_found"},
        {"/api/v2/status", {}, 404, "not_found"},
        {"/api/v1/take", post(bigBody), 413, "payload_too_large"},
        {"/api/v1/health", {"-H", "Origin: http://example.com"}, 403, "forbidden_origin"},
    };
    // Comparing the port's byte count before and after proves that no refused request sent
    // anything.
    const qint64 written = port.written();
    for (const auto& c : cases) {
        // The arguments are cut to 80 characters because the oversized case carries its whole
        // body.
        SCOPED_TRACE(c.path + c.arguments.join(' ').left(80).toStdString());
        const CurlReply reply = call(QString::fromLatin1(c.path), c.arguments);
        EXPECT_EQ(reply.status, c.status) << reply.body.toStdString();
        EXPECT_EQ(errorCode(reply), QLatin1String(c.code)) << reply.body.toStdString();
        // Every refusal carries a non-empty message besides its code.
        EXPECT_FALSE(reply.json[QStringLiteral("error")][QStringLiteral("message")].toString().isEmpty());
    }
    EXPECT_EQ(port.written(), written);
    EXPECT_TRUE(actions().isEmpty()) << actions().join('\n').toStdString();
}

TEST_F(ApiEndToEnd, ARequestPastTheLargestBodyIsAnsweredBeforeItIsHeldWhole) {
    startApi();
    // Larger than any picture: the interface answers and closes without holding it all.
    QFile big(folder.filePath(QStringLiteral("big.bin")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(12 * 1024 * 1024));
    big.close();
    // curl's "@" makes it read the body from the 12 MiB file.
    const CurlReply reply =
        call(QStringLiteral("/api/v1/take"),
             {"-X", "POST", "-H", "Content-Type: application/json", "--data-binary", "@" + big.fileName()});
    EXPECT_EQ(reply.status, 413) << reply.body.toStdString();
    EXPECT_TRUE(reply.body.contains("payload_too_large"));
}

TEST_F(ApiEndToEnd, LocksAndATransferHoldingTheLineRefuseAirRequestsWithTheirReason) {
    startApi();
    ASSERT_TRUE(tickUntil([&] { return confirmedTake() == 0; }, 400));
    // The byte count is kept to show that none of the three refusals reached the port.
    const qint64 written = port.written();

    // Each lock is lifted before the next one is tried, so each refusal shows its own reason.
    store.set(QStringLiteral("AirControlsLocked"), QStringLiteral("True"));
    CurlReply reply = call(QStringLiteral("/api/v1/take"), post(R"({"state":"on"})"));
    EXPECT_EQ(reply.status, 423);
    EXPECT_EQ(errorCode(reply), QStringLiteral("operator_lock"));
    store.set(QStringLiteral("AirControlsLocked"), QStringLiteral("False"));

    state().PanelLocked = true;
    reply = call(QStringLiteral("/api/v1/fade"), post(R"({"value":10})"));
    EXPECT_EQ(reply.status, 423);
    EXPECT_EQ(errorCode(reply), QStringLiteral("panel_locked"));
    state().PanelLocked = false;

    {
        // A download holds the line: TAKE must not slip in between its lines.
        auto transfer = link().pauseForTransfer();
        // The transfer object lives only in this block, and even a request that asks to wait is
        // refused with 409.
        reply = call(QStringLiteral("/api/v1/take"), post(R"({"state":"on","wait":true})"));
        EXPECT_EQ(reply.status, 409);
        EXPECT_EQ(errorCode(reply), QStringLiteral("transfer_in_progress"));
    }
    EXPECT_EQ(port.written(), written);
    // TAKE stays confirmed off, since nothing went out.
    EXPECT_EQ(confirmedTake(), 0);
    // Reading goes on under every lock.
    EXPECT_EQ(call(QStringLiteral("/api/v1/status")).status, 200);
}

TEST_F(ApiEndToEnd, BeyondLoopbackEveryRequestNeedsTheTokenKeptForTheUserAlone) {
    // Binding to every IPv4 address makes each request need the token.
    config.address = QHostAddress::AnyIPv4;
    startApi();
    QFile tokenFile(config.tokenFile);
    ASSERT_TRUE(tokenFile.open(QIODevice::ReadOnly));
    const QByteArray token = tokenFile.readAll().trimmed();
    // The token must be at least 43 bytes, and its file must be unreadable for group and others.
    EXPECT_GE(token.size(), 43);
    EXPECT_EQ(tokenFile.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());

    // These three are refused alike: no header, a wrong bearer token, and the right token under
    // the Basic scheme.
    for (const QStringList& arguments : {QStringList{}, QStringList{"-H", "Authorization: Bearer wrong"},
                                         QStringList{"-H", "Authorization: Basic " + token}}) {
        const CurlReply refused = call(QStringLiteral("/api/v1/status"), arguments);
        EXPECT_EQ(refused.status, 401) << arguments.join(' ').toStdString();
        EXPECT_EQ(errorCode(refused), QStringLiteral("unauthorized"));
        // Each 401 names Bearer as the scheme to use.
        EXPECT_TRUE(refused.headers.contains("WWW-Authenticate: Bearer"));
    }
    const CurlReply refusedTake = call(QStringLiteral("/api/v1/take"), post(R"({"state":"on"})"));
    EXPECT_EQ(refusedTake.status, 401);
    // The refused TAKE left no action in the log.
    EXPECT_TRUE(actions().isEmpty());
    EXPECT_EQ(call(QStringLiteral("/api/v1/status"), {"-H", "Authorization: Bearer " + token}).status, 200);

    // The same token on the next start.
    service.reset();
    // Resetting the service and starting it again shows that the token file is reused, not
    // replaced.
    startApi();
    EXPECT_EQ(call(QStringLiteral("/api/v1/health"), {"-H", "Authorization: Bearer " + token}).status, 200);
}

TEST_F(ApiEndToEnd, AClientAskingTooOftenIsToldWhenToComeBack) {
    config.ratePerSecond = 1; // a burst of two, then one a second
    startApi();
    EXPECT_EQ(call(QStringLiteral("/api/v1/health")).status, 200);
    EXPECT_EQ(call(QStringLiteral("/api/v1/health")).status, 200);
    const CurlReply limited = call(QStringLiteral("/api/v1/health"));
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(errorCode(limited), QStringLiteral("rate_limited"));
    // Retry-After gives whole seconds, and advancing the fixture clock by one second lets the next
    // request through.
    EXPECT_TRUE(limited.headers.contains("Retry-After: 1")) << limited.headers.toStdString();
    time.advance(1000);
    EXPECT_EQ(call(QStringLiteral("/api/v1/health")).status, 200);
}

TEST_F(ApiEndToEnd, AConnectionEndsOnceTheRequestThatAsksForItIsAnswered) {
    startApi();
    // An answer of the interface's own, and one of the HTTP server's (no such resource).
    for (const QByteArray& path : {QByteArray("/api/v1/health"), QByteArray("/elsewhere")}) {
        SCOPED_TRACE(path.toStdString());
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, service->port());
        ASSERT_TRUE(test::runEventsUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }));
        QByteArray received;
        const auto answers = [&] {
            received += client.readAll();
            // Counts the status lines received so far, one per answer.
            return received.count("HTTP/1.1 ");
        };
        client.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        // The first request has no Connection header, so the socket stays open for a second one.
        ASSERT_TRUE(test::runEventsUntil([&] { return answers() == 1; }));
        // The same connection serves the next request, which asks to end it; a client that waits for the
        // end (as one reading to the end of the answer does) is not left hanging.
        client.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        EXPECT_TRUE(test::runEventsUntil(
            [&] {
                answers();
                return client.state() == QAbstractSocket::UnconnectedState;
            },
            5000));
        // Exactly two answers: the connection closed after the second, and nothing else arrived.
        EXPECT_EQ(answers(), 2) << received.toStdString();
    }
}
