#pragma once

#include "app/program/RunningInstance.h"

#include <QObject>
#include <functional>

namespace hdv {

class Vistrel;

/// Tells the tool that this program serves its interface: an instance file in the user's runtime folder,
/// kept in step with the port the program holds open (rewritten whole when that changes) and removed when
/// the program ends cleanly.
class InstanceAnnouncement : public QObject {
    Q_OBJECT
public:
    /// served: the settings file, the interface's address and port and the token file; the pid and the
    /// ports are filled in here. portDevice names the device behind a port number.
    InstanceAnnouncement(Vistrel& program, RunningInstance served, std::function<QString(int)> portDevice,
                         QString folder = InstanceFolder(), QObject* parent = nullptr);
    ~InstanceAnnouncement() override;

    QString path() const { return m_path; }
    /// The reason the file could not be written, once; empty while it can.
    QString error() const { return m_error; }

private:
    void refresh();

    Vistrel& m_program;
    RunningInstance m_record;
    std::function<QString(int)> m_portDevice;
    QString m_path;
    QString m_error;
    bool m_written = false;
    bool m_tried = false;
    /// What the held port was worked out from, so that the device is looked at only when it changes.
    QString m_heldDevice;
};

} // namespace hdv
