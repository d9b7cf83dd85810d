#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace hdv {

/// Why an open failed, in the terms the program reports.
enum class PortOpenError {
    None,
    InvalidPort, // no such device (reported as error 8002)
    PortInUse,   // busy or no permission (reported as error 8005)
    Missing,     // the device path or host name given for the port names nothing (the description says which)
    Other,
};

struct PortOpenResult {
    PortOpenError error = PortOpenError::None;
    int errorNumber = 0; // 8002, 8005, or the platform's number for other errors
    QString description; // the platform's description
    bool ok() const { return error == PortOpenError::None; }
};

/// Line events a port reports after it was opened.
enum class PortEvent {
    ResourceLost, // the device vanished
    WriteFailed,  // bytes could not be queued for writing
    Framing,
    Parity,
    Break,
    Overrun,
    Other,
};

/// One serial port at 9600,N,8,1 without handshaking. DTR and RTS are settings the port remembers even
/// when the device rejects the line-control request (a pseudo-terminal does), as a serial control's
/// properties are.
class SerialPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Opens the device of a port number (see PortMap) with the line settings applied.
    virtual PortOpenResult open(int portNumber) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    virtual void setDtr(bool on) = 0;
    virtual bool dtr() const = 0;
    virtual void setRts(bool on) = 0;
    virtual bool rts() const = 0;

    /// Queues bytes for writing without blocking; false when they could not be queued.
    virtual bool write(const QByteArray& bytes) = 0;
    virtual qint64 bytesToWrite() const = 0;
    virtual qint64 bytesAvailable() const = 0;
    virtual QByteArray readAll() = 0;
    /// Discards both queues.
    virtual void purge() = 0;

Q_SIGNALS:
    void readyRead();
    void eventOccurred(hdv::PortEvent event, const QString& description);
};

} // namespace hdv
