#pragma once

#include <QString>

namespace hdv {

/// The slot inventory's file: beside the settings file when one is given (another setup keeps its own
/// records), in the user's data folder otherwise. The window and the tool name the same file for the same
/// settings, so each sees what the other sent.
QString SlotInventoryFile(const QString& settingsFile);
/// The schedule editor's unsaved changes, kept against a crash.
QString ScheduleRecoveryFile(const QString& settingsFile);

} // namespace hdv
