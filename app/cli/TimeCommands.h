#pragma once

#include <QString>

namespace hdv::cli {

/// The commands about time: the PC scheduler's next takes, the device's clock and its daylight-saving rule.
bool IsTimeCommand(const QString& command);
/// The ones that need no device: they read the stored settings and the PC's clock only.
bool IsOfflineTimeCommand(const QString& command);

} // namespace hdv::cli
