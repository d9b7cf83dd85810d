#include "support/Ser2NetServer.h"

#include "support/EventLoopWait.h"

#include <QFile>
#include <QList>
#include <QStandardPaths>
#include <QTcpServer>

namespace hdv::test {
namespace {

constexpr int kStartWaitMs = 5000;

/// A port on the loopback that nothing listens on now.
quint16 FreePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return 0;
    return probe.serverPort();
}

} // namespace

Ser2NetServer::~Ser2NetServer() {
    stop();
}

QString Ser2NetServer::program() {
    // Debian installs it under /usr/sbin, which a user's PATH may lack.
    const QString found = QStandardPaths::findExecutable(QStringLiteral("ser2net"));
    if (!found.isEmpty())
        return found;
    return QStandardPaths::findExecutable(QStringLiteral("ser2net"),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
}

QString Ser2NetServer::url() const {
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(m_mode == Mode::Raw ? QStringLiteral("tcp") : QStringLiteral("rfc2217"))
        .arg(m_port);
}

bool Ser2NetServer::start(Mode mode, const QString& device, QString& reason) {
    m_mode = mode;
    m_device = device;
    if (program().isEmpty()) {
        reason = QString::fromLatin1(kMissing);
        return false;
    }
    if (!m_dir.isValid()) {
        reason = QStringLiteral("no scratch folder for the configuration");
        return false;
    }
    // A port that was free a moment ago may be taken by the time the server binds it: try another.
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_port = FreePort();
        if (m_port != 0 && launch(reason))
            return true;
    }
    return false;
}

bool Ser2NetServer::restart(QString& reason) {
    stop();
    return launch(reason);
}

bool Ser2NetServer::launch(QString& reason) {
    const QString accepter = (m_mode == Mode::Raw ? QStringLiteral("tcp,127.0.0.1,%1")
                                                  : QStringLiteral("telnet(rfc2217),tcp,127.0.0.1,%1"))
                                 .arg(m_port);
    const QString configuration = QStringLiteral("%YAML 1.1\n"
                                                 "---\n"
                                                 "connection: &hdvistrel\n"
                                                 "  accepter: %1\n"
                                                 "  enable: on\n"
                                                 "  connector: serialdev,%2,19200e72,local\n")
                                      .arg(accepter, m_device) +
                                  (m_kickOldUser ? QStringLiteral("  options:\n"
                                                                  "    kickolduser: true\n")
                                                 : QString());
    const QString path = m_dir.filePath(QStringLiteral("ser2net.yaml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(configuration.toUtf8()) < 0 ||
        !file.flush()) {
        reason = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    file.close();

    m_output.clear();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // -n: in the foreground, as our child; -u: no UUCP lock files, which a user may not write.
    m_process.start(program(), {QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-c"), path});
    if (!m_process.waitForStarted(kStartWaitMs)) {
        reason = QStringLiteral("ser2net did not start: ") + m_process.errorString();
        return false;
    }
    if (!runEventsUntil([this] { return !running() || accepting(); }, kStartWaitMs) || !running()) {
        reason =
            QStringLiteral("ser2net does not accept connections on port %1: %2").arg(m_port).arg(output());
        stop();
        return false;
    }
    return true;
}

bool Ser2NetServer::accepting() const {
    // Read from the system's socket table rather than tried with a connection: each connection makes the
    // server open the device, and one it is still letting go of could turn the program's own away.
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray listening =
        QByteArray(":") + QByteArray::number(m_port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // local address, remote address, state; 0A is LISTEN
        if (fields.size() > 3 && fields[1].endsWith(listening) && fields[3] == "0A")
            return true;
    }
    return false;
}

void Ser2NetServer::stop() {
    if (!running())
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(kStartWaitMs)) {
        m_process.kill();
        m_process.waitForFinished(kStartWaitMs);
    }
}

} // namespace hdv::test
