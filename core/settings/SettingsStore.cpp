/*
 * Spells out a SettingAddress as a registry path under a fixed root. An empty application or
 * section adds nothing, so with an empty section the key follows the application directly.
 */
#include "core/settings/SettingsStore.h"

namespace hdv {

QString SettingAddress::registryPath() const {
    QString path = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Morva\\");
    if (!application.isEmpty())
        path += application + QLatin1Char('\\');
    if (!section.isEmpty())
        path += section + QLatin1Char('\\');
    return path + key;
}

} // namespace hdv
