#include "app/program/DataFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace hdv {

QString SlotInventoryFile(const QString& settingsFile) {
    if (!settingsFile.isEmpty()) {
        const QFileInfo settings(settingsFile);
        return settings.absoluteDir().filePath(settings.completeBaseName() + QStringLiteral("-slots.json"));
    }
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/slots.json");
}

} // namespace hdv
