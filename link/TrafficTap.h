#pragma once

#include "link/SerialPort.h"
#include "link/TrafficDirection.h"

#include <functional>

namespace hdv {

/// A port that passes everything to another and reports every byte that went out and every byte read,
/// with the number of the port that was last opened: the as-run log listens here, so it sees exactly what
/// the line carried whichever module wrote or read it.
class TrafficTap final : public SerialPort {
    Q_OBJECT
public:
    using Listener = std::function<void(TrafficDirection direction, int portNumber, const QByteArray& bytes)>;

    explicit TrafficTap(SerialPort& inner, QObject* parent = nullptr);
    void setListener(Listener listener) { m_listener = std::move(listener); }

    PortOpenResult open(int portNumber) override;
    void close() override { m_inner.close(); }
    bool isOpen() const override { return m_inner.isOpen(); }
    void setDtr(bool on) override { m_inner.setDtr(on); }
    bool dtr() const override { return m_inner.dtr(); }
    void setRts(bool on) override { m_inner.setRts(on); }
    bool rts() const override { return m_inner.rts(); }
    bool write(const QByteArray& bytes) override;
    qint64 bytesToWrite() const override { return m_inner.bytesToWrite(); }
    qint64 bytesAvailable() const override { return m_inner.bytesAvailable(); }
    QByteArray readAll() override;
    void purge() override { m_inner.purge(); }

private:
    SerialPort& m_inner;
    Listener m_listener;
    int m_portNumber = 0;
};

} // namespace hdv
