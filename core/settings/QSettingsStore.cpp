#include "core/settings/QSettingsStore.h"

#include "core/Logging.h"
#include "core/settings/SettingKeys.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <memory>

namespace hdv {
namespace {

constexpr auto kOrganization = "Morva";

QString keyPath(const SettingAddress& address) {
    return address.section.isEmpty() ? address.key : address.section + QLatin1Char('/') + address.key;
}

} // namespace

QSettingsStore::QSettingsStore(QString programFile) : m_programFile(std::move(programFile)) {}

QString QSettingsStore::location(const QString& application) const {
#ifdef Q_OS_WIN
    QString path = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\%1").arg(QLatin1String(kOrganization));
    if (!application.isEmpty())
        path += QLatin1Char('\\') + application;
    return path;
#else
    if (application == QLatin1String(settings::kApplication) && !m_programFile.isEmpty())
        return m_programFile;
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString organization = QLatin1String(kOrganization);
    if (application.isEmpty())
        return base + QLatin1Char('/') + organization + QStringLiteral(".ini");
    return base + QLatin1Char('/') + organization + QLatin1Char('/') + application + QStringLiteral(".ini");
#endif
}

static std::unique_ptr<QSettings> openStore(const QString& location) {
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(location, QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(location, QSettings::IniFormat);
#endif
}

std::optional<QString> QSettingsStore::read(const SettingAddress& address) {
    auto store = openStore(location(address.application));
    if (store->status() == QSettings::AccessError)
        return std::nullopt;
    const QVariant value = store->value(keyPath(address));
    if (!value.isValid())
        return std::nullopt;
    // A hand-edited INI line such as "S_Start=-1,-1," without quotes reads back as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

bool QSettingsStore::write(const SettingAddress& address, const QString& value) {
    const QString where = location(address.application);
#ifndef Q_OS_WIN
    QDir().mkpath(QFileInfo(where).absolutePath());
#endif
    auto store = openStore(where);
    store->setValue(keyPath(address), value);
    store->sync();
    if (store->status() != QSettings::NoError) {
        qCInfo(lcCore) << "setting" << keyPath(address) << "could not be written to" << where;
        return false;
    }
    return true;
}

} // namespace hdv
