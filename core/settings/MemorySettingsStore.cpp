/*
 * Holds settings in a map keyed by each address's registry path, so read and write through the
 * store interface and value and set for the program's own section reach the same entries.
 */
#include "core/settings/MemorySettingsStore.h"

#include "core/settings/SettingKeys.h"

namespace hdv {

static SettingAddress programAddress(const QString& key) {
    return {QString::fromLatin1(settings::kApplication), QString::fromLatin1(settings::kSection), key};
}

std::optional<QString> MemorySettingsStore::read(const SettingAddress& address) {
    if (failReads)
        return std::nullopt;
    const auto it = m_values.constFind(path(address));
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

bool MemorySettingsStore::write(const SettingAddress& address, const QString& value) {
    if (failWrites)
        return false;
    // Counted only after the fail check, so writeCount holds successful writes alone; set neither
    // counts nor can be made to fail.
    ++writeCount;
    m_values.insert(path(address), value);
    return true;
}

std::optional<QString> MemorySettingsStore::value(const QString& key) const {
    const auto it = m_values.constFind(path(programAddress(key)));
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

void MemorySettingsStore::set(const QString& key, const QString& value) {
    m_values.insert(path(programAddress(key)), value);
}

} // namespace hdv
