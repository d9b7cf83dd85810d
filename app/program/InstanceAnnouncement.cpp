#include "app/program/InstanceAnnouncement.h"

#include "app/program/Vistrel.h"
#include "link/LinkSession.h"
#include "link/PortAddress.h"

#include <QCoreApplication>
#include <QFile>

namespace hdv {

InstanceAnnouncement::InstanceAnnouncement(Vistrel& program, RunningInstance served,
                                           std::function<QString(int)> portDevice, QString folder,
                                           QObject* parent)
    : QObject(parent), m_program(program), m_record(std::move(served)), m_portDevice(std::move(portDevice)) {
    m_record.pid = QCoreApplication::applicationPid();
    m_path = InstanceFilePath(folder, m_record.pid);
    connect(&program, &Vistrel::changed, this, &InstanceAnnouncement::refresh);
    refresh();
    if (!m_written)
        m_error = m_error.isEmpty() ? QStringLiteral("%1 was not written.").arg(m_path) : m_error;
}

InstanceAnnouncement::~InstanceAnnouncement() {
    if (m_written)
        QFile::remove(m_path);
}

void InstanceAnnouncement::refresh() {
    const LinkState state = m_program.link().state();
    const int number = m_program.state().ComPortNumber;
    // The port is held while it is open, whatever the device says; a failed open holds nothing.
    const bool open = number != 0 && state != LinkState::Unopened && state != LinkState::Closed;
    const QString device = open ? m_portDevice(number) : QString();
    // Looked at again only when the port changes: a file that cannot be written is not tried every tick.
    if (m_tried && device == m_heldDevice)
        return;
    m_tried = true;
    m_heldDevice = device;
    RunningInstance record = m_record;
    record.ports = device.isEmpty() ? QStringList() : QStringList{PortIdentity(device)};
    if (m_written && record == m_record)
        return;
    QString error;
    if (!WriteInstanceFile(m_path, record, error)) {
        m_error = error;
        return;
    }
    m_record = record;
    m_written = true;
}

} // namespace hdv
