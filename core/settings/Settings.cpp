/*
 * Reads and writes text settings through a SettingsStore, addressed by application, section and
 * key. The short read and write forms fix the application and section to the program's own
 * constants. The typed readers pass the stored text through the value rules. Reading an absent
 * value asks the store to record the default, so a key that has been read once normally ends up
 * stored.
 */
#include "core/settings/Settings.h"

#include "core/settings/ValueRules.h"

namespace hdv {

QString Settings::ReadSetting(const QString& application, const QString& section, const QString& key,
                              const QString& defaultText) {
    const SettingAddress address{application, section, key};
    // A value that is present is returned as stored, even when it is empty.
    if (std::optional<QString> stored = m_store.read(address))
        return *stored;
    // The result of writeDefault is ignored: the caller gets the default whether or not it could
    // be stored.
    m_store.writeDefault(address, defaultText);
    return defaultText;
}

void Settings::WriteSetting(const QString& application, const QString& section, const QString& key,
                            const QString& value) {
    // The boolean result of the store's write is dropped, so a failed write goes unnoticed here.
    m_store.write({application, section, key}, value);
}

QString Settings::read(const QString& key, const QString& defaultText) {
    return ReadSetting(QString::fromLatin1(settings::kApplication), QString::fromLatin1(settings::kSection),
                       key, defaultText);
}

void Settings::write(const QString& key, const QString& value) {
    WriteSetting(QString::fromLatin1(settings::kApplication), QString::fromLatin1(settings::kSection), key,
                 value);
}

void Settings::writeBool(const QString& key, bool value) {
    // Booleans are stored as the words True and False. TrueTest and FalseTest read either word
    // back in any letter case.
    write(key, value ? QStringLiteral("True") : QStringLiteral("False"));
}

bool Settings::readTrueTest(const settings::Key& key) {
    return rules::TrueTest(read(key));
}
// A garbled stored text reads as true here, because only the word FALSE gives false.
bool Settings::readFalseTest(const settings::Key& key) {
    return rules::FalseTest(read(key));
}
std::int32_t Settings::readNumber(const settings::Key& key) {
    return rules::Number(read(key));
}
std::int16_t Settings::readNumber16(const settings::Key& key) {
    return rules::Number16(read(key));
}

} // namespace hdv
