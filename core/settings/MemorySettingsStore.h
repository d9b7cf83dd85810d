#pragma once

#include "core/settings/SettingsStore.h"

#include <QMap>

namespace hdv {

/// An in-memory store for tests and offline runs; can be told to fail reads or writes.
class MemorySettingsStore final : public SettingsStore {
public:
    std::optional<QString> read(const SettingAddress& address) override;
    bool write(const SettingAddress& address, const QString& value) override;

    /// Convenience for the program's own section.
    std::optional<QString> value(const QString& key) const;
    void set(const QString& key, const QString& value);
    bool contains(const QString& key) const { return value(key).has_value(); }
    QMap<QString, QString> all() const { return m_values; }

    bool failReads = false;
    bool failWrites = false;
    int writeCount = 0;

private:
    static QString path(const SettingAddress& address) { return address.registryPath(); }
    QMap<QString, QString> m_values;
};

} // namespace hdv
