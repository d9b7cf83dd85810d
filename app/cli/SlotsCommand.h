#pragma once

#include <QString>

namespace hdv::cli {

/// slots: what the slot inventory says each device's slots hold. Needs no device.
bool IsSlotsCommand(const QString& command);

} // namespace hdv::cli
