#pragma once

#include "emulator/LineCredit.h"
#include "emulator/PseudoTerminal.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>

class QIODevice;
class QSocketNotifier;
class QTimer;

namespace hdv::emu {

class Responder;

/// A simulated logo generator at the far end of a pseudo-terminal. open() creates the terminal; the
/// program opens slavePath() as its serial port. Everything the program writes is recorded, logged,
/// handed to the responder (if any) and announced with bytesReceived(); send() writes towards the
/// program. close() makes the device vanish, as an unplugged cable or adapter would.
class DeviceEmulator : public QObject {
    Q_OBJECT
public:
    /// Receives one finished log line (no line end) per chunk in either direction.
    using LogSink = std::function<void(const QString& line)>;

    /// The rate of a 9600-baud line with 8 data bits, 1 start and 1 stop bit.
    static constexpr int kLineBytesPerSecond = 960;

    explicit DeviceEmulator(QObject* parent = nullptr);
    ~DeviceEmulator() override;

    bool open();
    void close();
    bool isOpen() const { return m_pty.isOpen(); }
    QString slavePath() const { return m_pty.slavePath(); }
    QString errorString() const { return m_pty.errorString(); }

    /// Every byte received since open() or clearReceived(), in order.
    QByteArray received() const { return m_received; }
    void clearReceived() { m_received.clear(); }
    /// Every byte sent since open() or clearSent(), in order.
    QByteArray sent() const { return m_sent; }
    void clearSent() { m_sent.clear(); }

    /// Queues bytes towards the program; false when the device is closed or the line failed.
    bool send(const QByteArray& bytes);

    /// Log lines are "<< " and the escaped bytes for what arrived, ">> " and the escaped bytes for what
    /// was sent. An empty sink turns logging off.
    void setLogSink(LogSink sink) { m_log = std::move(sink); }
    /// Writes each log line and a line feed to the device, which the caller keeps alive.
    void setLogDevice(QIODevice* device);

    /// The responder is not owned and must outlive its use; nullptr only records and logs.
    void setResponder(Responder* responder) { m_responder = responder; }
    Responder* responder() const { return m_responder; }

    /// Limits reading to this many bytes per second (0: read as fast as bytes come), so the program's
    /// writes take as long as on a real line; kLineBytesPerSecond for a 9600-baud device.
    void setReadPacing(int bytesPerSecond);
    int readPacing() const { return m_pacing; }

Q_SIGNALS:
    void bytesReceived(const QByteArray& chunk);
    void bytesSent(const QByteArray& bytes);
    /// The pseudo-terminal failed while open; the device has closed itself.
    void lineFailed(const QString& description);

protected:
    /// Called for every received chunk after it was recorded and logged; hands it to the responder.
    /// A subclass may override it to act as the device itself.
    virtual void onBytes(const QByteArray& chunk);

private:
    void readMaster();
    void flushOutput();
    void resumeReading();
    void logLine(const char* direction, const QByteArray& bytes);
    void failLine();
    qint64 readAllowance();
    void restartLine();

    PseudoTerminal m_pty;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QTimer* m_pacingTimer = nullptr;
    QByteArray m_received;
    QByteArray m_sent;
    QByteArray m_pendingOutput;
    LogSink m_log;
    Responder* m_responder = nullptr;
    int m_pacing = 0;
    LineCredit m_line{0, 1};
    QElapsedTimer m_lineClock;
};

} // namespace hdv::emu
