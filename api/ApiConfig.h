#pragma once

#include <QHostAddress>
#include <QString>
#include <optional>

namespace hdv {
class Settings;
}

namespace hdv::api {

/// Where and how the automation interface listens, from the settings and the command line.
struct ApiConfig {
    /// Off unless a port is set (the setting, or --api-port for the run).
    bool enabled = false;
    QHostAddress address{QHostAddress::LocalHost};
    quint16 port = 0;
    /// Each client's requests per second; 0: no limit.
    int ratePerSecond = 50;
    /// Where the token for listening beyond this machine is kept.
    QString tokenFile;
    /// Where the logos clients send into the slots are kept (the slots record their files).
    QString logoFolder;
    /// Non-empty: the settings hold something that is no address or port; the interface stays off.
    QString error;

    /// Only a loopback address is spared the token.
    bool needsToken() const { return !address.isLoopback(); }
};

/// The settings ApiPort, ApiAddress and ApiRate, with the command line's port over the stored one.
ApiConfig ReadApiConfig(Settings& settings, std::optional<int> portOverride, const QString& settingsFile);

/// The received logos' folder: beside the settings file when one is given, in the user's data otherwise.
QString ApiLogoFolder(const QString& settingsFile);

/// The token's file: beside the settings file when one is given, beside the user's settings otherwise.
QString ApiTokenFile(const QString& settingsFile);

} // namespace hdv::api
