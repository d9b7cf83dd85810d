#include "app/program/SingleInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace hdv {

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), m_name(name) {
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = m_server.nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            peer->disconnectFromServer();
            Q_EMIT activationRequested();
        }
    });
}

bool SingleInstance::signalRunningInstance() {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(300))
        return false;
    socket.write("activate");
    socket.waitForBytesWritten(300);
    socket.disconnectFromServer();
    return true;
}

QString SingleInstance::defaultName() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath(QStringLiteral("HDVistrel-instance"));
}

bool SingleInstance::listen() {
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    // With access options Qt puts its socket in place by renaming it over the name, which would take the
    // name from a running instance: ask first.
    QLocalSocket probe;
    probe.connectToServer(m_name);
    if (probe.waitForConnected(300)) {
        probe.abort();
        return false;
    }
    // Nobody answers: the socket was left by an instance that did not end cleanly.
    QLocalServer::removeServer(m_name);
    return m_server.listen(m_name);
}

} // namespace hdv
