#pragma once

#include <QLocalServer>
#include <QObject>

namespace hdv {

/// Finds out whether the program already runs for this user. The first instance listens; a later one asks it
/// to come forward and then carries on loading, without its splash.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);

    /// Asks a running instance to come forward; true when one answered.
    bool signalRunningInstance();
    /// Starts listening for later instances.
    void listen();

Q_SIGNALS:
    void activationRequested();

private:
    QString m_name;
    QLocalServer m_server;
};

} // namespace hdv
