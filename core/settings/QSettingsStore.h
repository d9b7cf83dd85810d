#pragma once

#include "core/settings/SettingsStore.h"

namespace hdv {

/// The program's store. On Windows the machine-wide registry key
/// HKEY_LOCAL_MACHINE\SOFTWARE\Morva\<application>; elsewhere one INI file per application, by default <user
/// config folder>/Morva/<application>.ini, with the section as the INI group. An explicit file replaces the
/// default file of the program's own application. Each call opens the store afresh and writes are flushed
/// before returning.
class QSettingsStore final : public SettingsStore {
public:
    /// @param programFile  INI file used instead of the default location for the application "HDVistrel";
    /// empty = default.
    explicit QSettingsStore(QString programFile = {});

    std::optional<QString> read(const SettingAddress& address) override;
    bool write(const SettingAddress& address, const QString& value) override;

    /// Where the values of an application live (file path, or registry path on Windows).
    QString location(const QString& application) const;

private:
    QString m_programFile;
};

} // namespace hdv
