#pragma once

#include <QLocalServer>
#include <QObject>

namespace hdv {

/// Finds out whether the program already runs for this user. The first instance listens; a later one asks it
/// to come forward and then carries on loading, without its splash.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& name = defaultName(), QObject* parent = nullptr);

    /// The socket in the user's private runtime folder: another account can neither take the name first
    /// nor reach the socket, and every account has its own even when the user name is not known.
    static QString defaultName();

    /// Asks a running instance to come forward; true when one answered.
    bool signalRunningInstance();
    /// Starts listening for later instances, the socket open to this user only. A socket left behind by a
    /// killed instance is replaced, but only when nobody answers on it. False when not listening.
    bool listen();

Q_SIGNALS:
    void activationRequested();

private:
    QString m_name;
    QLocalServer m_server;
};

} // namespace hdv
