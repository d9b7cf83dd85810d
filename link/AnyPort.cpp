/*
 * Presents one SerialPort that hands each call to a serial device or a network port, picked on
 * every open from the port map's device for that number. Both kinds stay connected, but their
 * readyRead and eventOccurred signals pass on only from the kind now active. DTR and RTS are set
 * on both kinds, not only the active one.
 */
#include "link/AnyPort.h"

namespace hdv {

AnyPort::AnyPort(const PortMap& ports, QObject* parent)
    : SerialPort(parent), m_ports(ports), m_serial(ports), m_network(ports) {
    forwardFrom(m_serial);
    forwardFrom(m_network);
    connect(&m_serial, &QtSerialPortAdapter::accessDenied, this, &AnyPort::accessDenied);
}

void AnyPort::forwardFrom(SerialPort& kind) {
    connect(&kind, &SerialPort::readyRead, this, [this, &kind] {
        if (m_active == &kind)
            Q_EMIT readyRead();
    });
    connect(&kind, &SerialPort::eventOccurred, this,
            [this, &kind](PortEvent event, const QString& description) {
                if (m_active == &kind)
                    Q_EMIT eventOccurred(event, description);
            });
}

PortOpenResult AnyPort::open(int portNumber) {
    // The previous kind is closed before the switch, so a port of the other kind is not left open
    // when the number now maps elsewhere.
    m_active->close();
    m_active = LooksLikeNetworkPort(m_ports.deviceFor(portNumber)) ? static_cast<SerialPort*>(&m_network)
                                                                   : static_cast<SerialPort*>(&m_serial);
    return m_active->open(portNumber);
}

void AnyPort::setDtr(bool on) {
    m_serial.setDtr(on);
    m_network.setDtr(on);
}

void AnyPort::setRts(bool on) {
    m_serial.setRts(on);
    m_network.setRts(on);
}

} // namespace hdv
