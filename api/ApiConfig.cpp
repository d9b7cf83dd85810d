/*
 * Works out where the interface listens and keeps its files, from the settings and a command-line
 * port. ReadApiConfig() always fills the token and logo paths. It leaves enabled false unless a
 * port above zero is found, and stops with error set when a port or address does not parse.
 */
#include "api/ApiConfig.h"

#include "core/settings/SettingKeys.h"
#include "core/settings/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace hdv::api {

QString ApiTokenFile(const QString& settingsFile) {
    if (!settingsFile.isEmpty()) {
        const QFileInfo settings(settingsFile);
        // For "/etc/x/station.ini" the token file is "/etc/x/station-api-token", named after the
        // settings file's base name.
        return settings.absoluteDir().filePath(settings.completeBaseName() + QStringLiteral("-api-token"));
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Morva/HDVistrel-api-token");
}

QString ApiLogoFolder(const QString& settingsFile) {
    if (!settingsFile.isEmpty()) {
        const QFileInfo settings(settingsFile);
        return settings.absoluteDir().filePath(settings.completeBaseName() + QStringLiteral("-api-logos"));
    }
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/api-logos");
}

ApiConfig ReadApiConfig(Settings& settings, std::optional<int> portOverride, const QString& settingsFile) {
    ApiConfig config;
    config.tokenFile = ApiTokenFile(settingsFile);
    config.logoFolder = ApiLogoFolder(settingsFile);
    int port = 0;
    if (portOverride) {
        port = *portOverride;
    } else if (const QString stored = settings.read(settings::ApiPort).trimmed(); !stored.isEmpty()) {
        bool ok = false;
        port = stored.toInt(&ok);
        if (!ok || port < 0 || port > 65535) {
            config.error =
                QStringLiteral("The stored interface port (ApiPort) is no port number: %1").arg(stored);
            return config;
        }
    }
    // Port 0, from either source, leaves the interface off without an error.
    if (port <= 0)
        return config;
    config.port = quint16(port);
    const QString address = settings.read(settings::ApiAddress).trimmed();
    // An address that does not parse leaves the interface off, with the error naming it.
    if (!config.address.setAddress(address)) {
        config.error =
            QStringLiteral("The stored interface address (ApiAddress) is no IP address: %1").arg(address);
        return config;
    }
    bool ok = false;
    const int rate = settings.read(settings::ApiRate).trimmed().toInt(&ok);
    // A rate that is missing, not a number or negative falls back to 50; 0 stays 0.
    config.ratePerSecond = ok && rate >= 0 ? rate : 50;
    config.enabled = true;
    return config;
}

} // namespace hdv::api
