#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace hdv::test {

/// The Debian ser2net in front of a serial device (here the emulator's pseudo-terminal), on 127.0.0.1 and a
/// free port, with a configuration generated for the run: a raw byte stream, or Telnet with the COM-port
/// control of RFC 2217. It is stopped when this object goes, and can be stopped and started again on the same
/// port mid-session, as a terminal server that restarts.
///
///   Ser2NetServer server;
///   if (Ser2NetServer::program().isEmpty()) GTEST_SKIP() << Ser2NetServer::kMissing;
///   ASSERT_TRUE(server.start(Ser2NetServer::Mode::Rfc2217, device.slavePath(), reason));
///   portMap.attach(16, server.url());
class Ser2NetServer {
public:
    enum class Mode { Raw, Rfc2217 };
    static constexpr const char* kMissing =
        "ser2net is not installed (sudo apt-get install ser2net): the terminal server tests need it";

    Ser2NetServer() = default;
    ~Ser2NetServer();
    Ser2NetServer(const Ser2NetServer&) = delete;
    Ser2NetServer& operator=(const Ser2NetServer&) = delete;

    /// The ser2net program, or empty when it is not installed.
    static QString program();

    /// Starts serving the device; true once it accepts connections, false with the reason otherwise. The
    /// device's line starts at a setting other than 9600,N,8,1 (19200 baud, 7 data bits, even parity, 2 stop
    /// bits), so that an RFC 2217 client is seen to set it.
    bool start(Mode mode, const QString& device, QString& reason);
    /// With false, the server keeps its default of turning a new connection away ("Port already in use")
    /// while one is open, instead of dropping the old one (kickolduser). Set before start().
    void setKickOldUser(bool kick) { m_kickOldUser = kick; }
    /// Stops the server; the clients' connections drop.
    void stop();
    /// Starts it again, on the same port, with the same configuration.
    bool restart(QString& reason);
    bool running() const { return m_process.state() != QProcess::NotRunning; }

    /// tcp://127.0.0.1:PORT or rfc2217://127.0.0.1:PORT.
    QString url() const;
    /// What the server wrote to its output, for a failure's message.
    QString output() { return m_output += QString::fromLocal8Bit(m_process.readAll()); }

private:
    bool launch(QString& reason);
    bool accepting() const;

    QProcess m_process;
    QTemporaryDir m_dir;
    Mode m_mode = Mode::Raw;
    QString m_device;
    quint16 m_port = 0;
    QString m_output;
    bool m_kickOldUser = true;
};

} // namespace hdv::test
