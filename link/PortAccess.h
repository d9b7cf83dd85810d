#pragma once

#include <QString>

namespace hdv {

/// True when the system refuses this user read and write access to a device: a serial port that needs a
/// group the user is not in, rather than one that another program holds (both fail to open alike).
bool AccessDeniedTo(const QString& device);

/// The operator's fix for a serial port the system refuses them, naming the device.
QString PortAccessHint(const QString& device);

} // namespace hdv
