#pragma once

#include "core/settings/SettingKeys.h"
#include "core/settings/SettingsStore.h"

#include <cstdint>

namespace hdv {

/// The two operations through which every setting is read and written.
class Settings {
public:
    explicit Settings(SettingsStore& store) : m_store(store) {}

    /// The stored text; when it cannot be read, the default, which is then also stored (failures swallowed).
    QString ReadSetting(const QString& application, const QString& section, const QString& key,
                        const QString& defaultText);
    /// Stores the text; failures are swallowed.
    void WriteSetting(const QString& application, const QString& section, const QString& key,
                      const QString& value);

    // The program's own section.
    QString read(const QString& key, const QString& defaultText);
    QString read(const settings::Key& key) { return read(key.key(), key.fallback()); }
    void write(const QString& key, const QString& value);
    void write(const settings::Key& key, const QString& value) { write(key.key(), value); }
    void writeBool(const QString& key, bool value);
    void writeBool(const settings::Key& key, bool value) { writeBool(key.key(), value); }

    bool readTrueTest(const settings::Key& key);
    bool readFalseTest(const settings::Key& key);
    std::int32_t readNumber(const settings::Key& key);
    std::int16_t readNumber16(const settings::Key& key);

private:
    SettingsStore& m_store;
};

} // namespace hdv
