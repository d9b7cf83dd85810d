#include "app/program/SingleInstance.h"

#include <QLocalSocket>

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

void SingleInstance::listen() {
    if (m_server.listen(m_name))
        return;
    // A server name left behind by a crashed instance: nobody answered, so it is stale.
    QLocalServer::removeServer(m_name);
    m_server.listen(m_name);
}

} // namespace hdv
