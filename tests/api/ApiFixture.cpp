/*
 * Runs HTTP requests against the interface with the curl command-line tool and splits what it
 * prints into status, headers, body and JSON. Curl starts its process in the constructor and
 * reply() reads the output once it has ended; call and callTicking wait for it while only the
 * event loop runs or while virtual time runs as well. SetUp opens the emulated device and fills
 * the default configuration, and startApi builds the service from that configuration, so a test
 * changes config between the two.
 */
#include "api/ApiFixture.h"

#include "core/messages/MessageLog.h"

#include <QJsonDocument>
#include <QStandardPaths>

namespace hdv::test {

bool Curl::available() {
    return !QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty();
}

// The caller's arguments come last, so the URL that call() appends ends the command line.
Curl::Curl(const QStringList& arguments) {
    // Headers and body to standard output; the status alone on the last line.
    m_process.start(QStringLiteral("curl"),
                    QStringList{QStringLiteral("-s"), QStringLiteral("-i"), QStringLiteral("--max-time"),
                                QStringLiteral("20"), QStringLiteral("-w"),
                                QStringLiteral("\n%{http_code}")} +
                        arguments);
}

CurlReply Curl::reply() {
    CurlReply r;
    QByteArray out = m_process.readAllStandardOutput();
    // For output ending "…\r\n\r\n{…}\n200", the text after the last newline gives status 200 and
    // truncating at that newline drops "\n200"; with no newline at all, the whole output is read
    // as the status and truncated to nothing.
    const qsizetype lastLine = out.lastIndexOf('\n');
    r.status = out.mid(lastLine + 1).toInt();
    out.truncate(std::max<qsizetype>(lastLine, 0));
    // Headers and body split at the first blank line; without one everything counts as headers and
    // the body is empty, and a body that is not a JSON object gives an empty json.
    const qsizetype split = out.indexOf("\r\n\r\n");
    r.headers = split >= 0 ? out.left(split) : out;
    r.body = split >= 0 ? out.mid(split + 4) : QByteArray();
    r.json = QJsonDocument::fromJson(r.body).object();
    return r;
}

// The steps run in this order: curl check, device, stored model, as-run folder, interface
// configuration, program start, then a wait until the link is ready; the token file and logo
// folder live inside the temporary folder so each test starts without them.
void ApiFixture::SetUp() {
    if (!Curl::available())
        GTEST_SKIP() << "curl is not installed";
    QString reason;
    if (!openDevice(5, reason))
        GTEST_SKIP() << reason.toStdString();
    store.set(QStringLiteral("QX_Model"), QStringLiteral("5"));
    options.asRunFolder = folder.filePath(QStringLiteral("as-run"));
    config.enabled = true;
    config.address = QHostAddress::LocalHost;
    config.port = 0;
    config.ratePerSecond = 0;
    config.tokenFile = folder.filePath(QStringLiteral("api-token"));
    config.logoFolder = folder.filePath(QStringLiteral("api-logos"));
    start();
    ASSERT_TRUE(tickUntil([&] { return link().ready(); }));
}

void ApiFixture::startApi() {
    service = std::make_unique<api::ApiService>(vistrel(), config, time, time);
    QString error;
    ASSERT_TRUE(service->start(error)) << error.toStdString();
}

QString ApiFixture::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(service->port()).arg(path);
}

CurlReply ApiFixture::call(const QString& path, const QStringList& arguments) {
    Curl curl(arguments + QStringList{url(path)});
    // A failed wait is only an expectation, so the reply is still read and returned, with status 0
    // when curl printed nothing.
    EXPECT_TRUE(lineUntil([&] { return curl.finished(); }, 20000)) << path.toStdString();
    return curl.reply();
}

CurlReply ApiFixture::callTicking(const QString& path, const QStringList& arguments, int maxTicks) {
    Curl curl(arguments + QStringList{url(path)});
    // The request must have arrived before virtual time runs, or the time-outs would pass without it.
    const quint64 asked = vistrel().messages().startedCount();
    // This first wait's result is not checked; if it times out, ticking starts anyway.
    lineUntil([&] { return curl.finished() || vistrel().messages().startedCount() != asked; }, 10000);
    EXPECT_TRUE(tickUntil([&] { return curl.finished(); }, maxTicks)) << path.toStdString();
    // Gives curl up to 5 more seconds of the event loop when it had not ended within maxTicks.
    lineUntil([&] { return curl.finished(); }, 5000);
    return curl.reply();
}

QStringList ApiFixture::post(const QByteArray& json) {
    // The JSON goes inline as the body, not from a file.
    return {QStringLiteral("-X"),
            QStringLiteral("POST"),
            QStringLiteral("-H"),
            QStringLiteral("Content-Type: application/json"),
            QStringLiteral("--data-binary"),
            QString::fromUtf8(json)};
}

} // namespace hdv::test
