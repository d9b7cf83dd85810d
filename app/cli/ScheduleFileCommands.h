#pragma once

#include <QString>

namespace hdv::cli {

/// schedule-export and schedule-import: the stored schedule to and from a schedule file. Need no device.
bool IsScheduleFileCommand(const QString& command);

} // namespace hdv::cli
