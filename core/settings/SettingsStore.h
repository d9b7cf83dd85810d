#pragma once

#include <QString>
#include <optional>

namespace hdv {

/// Where a setting lives: application, section and key. Empty application or section names are
/// skipped when the address is spelled out.
struct SettingAddress {
    QString application;
    QString section;
    QString key;

    /// The full address as the Windows registry spells it, e.g.
    /// HKEY_LOCAL_MACHINE\SOFTWARE\Morva\HDVistrel\FormInit\ComPort.
    QString registryPath() const;
};

/// A persistent hierarchical store of text values. No caching: every call reaches the store.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    /// The stored text, or nothing when the value is absent or cannot be read.
    virtual std::optional<QString> read(const SettingAddress& address) = 0;
    /// Returns false when the value could not be stored.
    virtual bool write(const SettingAddress& address, const QString& value) = 0;
    /// Stores the default of a value just found absent. A store that other programs share keeps a value one
    /// of them has written since: a default never undoes a change.
    virtual bool writeDefault(const SettingAddress& address, const QString& value) {
        return write(address, value);
    }
};

} // namespace hdv
