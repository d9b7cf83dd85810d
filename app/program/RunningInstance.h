#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace hdv {

/// A running program that serves the automation interface, as its instance file tells the tool: which
/// settings it serves, which ports it holds and where its interface listens. The tool sends its command
/// there instead of failing on a port the program holds.
struct RunningInstance {
    qint64 pid = 0;
    /// The settings file it serves (SettingsFileIdentity).
    QString settingsFile;
    /// The ports it holds open (PortIdentity of each device).
    QStringList ports;
    /// Where the interface listens.
    QString address;
    quint16 apiPort = 0;
    /// Where the bearer token is, when the address needs one; empty on loopback.
    QString tokenFile;

    bool operator==(const RunningInstance&) const = default;
};

/// The largest instance file or token file a reader takes.
inline constexpr qint64 kLargestInstanceFile = 8 * 1024;

/// The folder of the instance files: "hdvistrel" in the user's runtime folder.
QString InstanceFolder();
/// The file of the running program with this process id, in that folder.
QString InstanceFilePath(const QString& folder, qint64 pid);

/// One text for a settings file however it is named: the absolute path of the file the store uses, the
/// default location when none is given.
QString SettingsFileIdentity(const QString& settingsFile);

QByteArray InstanceFileText(const RunningInstance& instance);
/// The record a file holds; nullopt when a field is missing or out of form.
std::optional<RunningInstance> ParseInstanceFile(const QByteArray& text);

/// Writes the file whole (a scratch file renamed into place), readable by its user only, in a folder only
/// the user can enter (made so when absent). False with the reason.
bool WriteInstanceFile(const QString& path, const RunningInstance& instance, QString& error);

/// Reads a file the user owns, that only the user can read and write (0600), that is no link and not larger
/// than the limit; anything else is not followed. Nullopt with the reason.
std::optional<QByteArray> ReadPrivateFile(const QString& path, qint64 limit, QString& error);

/// The running programs the folder's files tell of, each checked. A file whose program has gone is removed;
/// a file that is not the user's own, or not user-only, or out of form is passed over.
QList<RunningInstance> FindRunningInstances(const QString& folder);

} // namespace hdv
