#include "app/program/DataFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace hdv {

namespace {

/// A data file beside a settings file named on the command line (so test runs and separate set-ups keep
/// theirs apart), else in the user's data folder.
QString dataFile(const QString& settingsFile, const QString& name) {
    if (!settingsFile.isEmpty()) {
        const QFileInfo settings(settingsFile);
        return settings.absoluteDir().filePath(settings.completeBaseName() + QLatin1Char('-') + name);
    }
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/') + name;
}

} // namespace

QString SlotInventoryFile(const QString& settingsFile) {
    return dataFile(settingsFile, QStringLiteral("slots.json"));
}

QString ScheduleRecoveryFile(const QString& settingsFile) {
    return dataFile(settingsFile, QStringLiteral("unsaved-schedule.json"));
}

} // namespace hdv
