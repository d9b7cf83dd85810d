#include "core/settings/QSettingsStore.h"

#include "core/Logging.h"
#include "core/settings/SettingKeys.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <utility>

namespace hdv {
namespace {

constexpr auto kOrganization = "Morva";
/// The pause between two tries of a settings file's lock.
constexpr int kLockRetryMs = 5;

QString keyPath(const SettingAddress& address) {
    return address.section.isEmpty() ? address.key : address.section + QLatin1Char('/') + address.key;
}

/// Every line of an INI file is empty, a comment, a [section] or a key=value pair; a binary file is not.
bool LooksLikeSettings(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true; // nothing there yet
    const QByteArray bytes = file.readAll();
    if (bytes.contains('\0'))
        return false;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!line.isEmpty() && !line.startsWith(';') && !line.startsWith('#') && !line.contains('=') &&
            !(line.startsWith('[') && line.endsWith(']')))
            return false;
    }
    return true;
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
    const QString where = location(address.application);
    if (!admitFile(where))
        return std::nullopt;
    auto store = openStore(where);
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
    return storeValue(address, value, Replace::Always);
}

bool QSettingsStore::writeDefault(const SettingAddress& address, const QString& value) {
    return storeValue(address, value, Replace::IfAbsent);
}

bool QSettingsStore::storeValue(const SettingAddress& address, const QString& value, Replace replace) {
    const QString where = location(address.application);
#ifdef Q_OS_WIN
    auto store = openStore(where);
    if (replace == Replace::IfAbsent && store->contains(keyPath(address)))
        return true;
    store->setValue(keyPath(address), value);
    store->sync();
    if (store->status() != QSettings::NoError) {
        qCInfo(lcCore) << "setting" << keyPath(address) << "could not be written to" << where;
        return false;
    }
    return true;
#else
    bool lockedOut = false;
    const bool stored = admitFile(where) && QDir().mkpath(QFileInfo(where).absolutePath()) &&
                        writeLocked(where, keyPath(address), value, replace, lockedOut);
    if (!stored)
        qCInfo(lcCore) << "setting" << keyPath(address) << "could not be written to" << where;
    // Once is enough: the program goes on with what it has, and every later change would say the same.
    if (!stored && !lockedOut && !m_writeFailureTold) {
        m_writeFailureTold = true;
        tell(QStringLiteral(
                 "Settings cannot be saved to %1. The program goes on with the settings it has, but "
                 "changes made now are lost when it closes.")
                 .arg(where),
             "WriteSetting");
    }
    return stored;
#endif
}

void QSettingsStore::tell(const QString& message, const char* title) {
    if (m_report)
        m_report(message, QString::fromLatin1(title));
}

bool QSettingsStore::admitFile(const QString& path) {
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return true;
#else
    const QFileInfo file(path);
    if (!file.exists())
        return true;
    if (!file.isFile())
        return false;
    if (file.size() <= kLargestFile)
        return true;
    // Reading it would parse megabytes on every call; moved aside, it is kept and the program starts afresh.
    const QString aside = path + QDateTime::currentDateTime().toString(QStringLiteral(".yyyyMMdd-HHmmss")) +
                          QStringLiteral(".too-large");
    if (!QFile::rename(path, aside)) {
        if (!m_tooLargeTold)
            tell(
                QStringLiteral("The settings file %1 is too large to be settings (%2 bytes) and could not be "
                               "moved aside; the program runs on its defaults.")
                    .arg(path)
                    .arg(file.size()),
                "ReadSetting");
        m_tooLargeTold = true;
        return false;
    }
    tell(QStringLiteral(
             "The settings file %1 was too large to be settings (%2 bytes); it was moved to %3 and the "
             "program starts on its defaults.")
             .arg(path)
             .arg(file.size())
             .arg(aside),
         "ReadSetting");
    return true;
#endif
}

bool QSettingsStore::keepCopyAside(const QString& path, const QString& reason) {
    if (m_setAside.contains(path))
        return true;
    const QString aside = path + QDateTime::currentDateTime().toString(QStringLiteral(".yyyyMMdd-HHmmss")) +
                          QStringLiteral(".unreadable");
    if (!QFile::copy(path, aside) || QFileInfo(aside).size() != QFileInfo(path).size()) {
        QFile::remove(aside);
        return false;
    }
    m_setAside << path;
    tell(QStringLiteral("The settings file %1 %2; a copy of it was kept as %3 before it was rewritten.")
             .arg(path, reason, aside),
         "WriteSetting");
    return true;
}

bool QSettingsStore::writeLocked(const QString& path, const QString& key, const QString& value,
                                 Replace replace, bool& lockedOut) {
    QLockFile lock(path + QStringLiteral(".lock"));
    // Tried often rather than with QLockFile's own wait, whose pauses double up to seconds: another
    // program's write takes milliseconds.
    const QDeadlineTimer deadline(m_lockWaitMs);
    while (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError || deadline.hasExpired())
            break;
        QThread::msleep(kLockRetryMs);
    }
    if (lock.isLocked())
        return writeChecked(path, key, value, replace);
    lockedOut = lock.error() == QLockFile::LockFailedError;
    if (lockedOut && !m_lockTold) {
        m_lockTold = true;
        qint64 pid = 0;
        QString host;
        QString application;
        const QString holder =
            lock.getLockInfo(&pid, &host, &application)
                ? QStringLiteral(" (%1, process %2 on %3)").arg(application).arg(pid).arg(host)
                : QString();
        tell(QStringLiteral("The settings file %1 was locked by another program%2 for more than %3 s; the "
                            "change of %4 was not saved.")
                 .arg(path, holder)
                 .arg(m_lockWaitMs / 1000.0)
                 .arg(key),
             "WriteSetting");
    }
    return false;
}

bool QSettingsStore::writeChecked(const QString& path, const QString& key, const QString& value,
                                  Replace replace) {
    // What the file holds now, plus the new value, is what the file must hold afterwards. QSettings keeps a
    // parsed file per name and parses it again only when its size or time stamp changed, so another
    // program's write of the same size within the stamp's resolution would go unseen and be undone here:
    // the file is read under a name of its own (a hard link, or a copy where links cannot be made), which
    // QSettings has never parsed.
    static std::atomic<unsigned> readSerial{0};
    const QString alias =
        path +
        QStringLiteral(".read-%1-%2").arg(QCoreApplication::applicationPid()).arg(readSerial.fetch_add(1));
    const bool exists = QFileInfo::exists(path);
    const bool aliased =
        exists && (::link(QFile::encodeName(path).constData(), QFile::encodeName(alias).constData()) == 0 ||
                   QFile::copy(path, alias));
    const auto dropAlias = qScopeGuard([&] {
        if (aliased)
            QFile::remove(alias);
    });
    if (exists && !aliased)
        return false;
    QSettings current(aliased ? alias : path, QSettings::IniFormat);
    if (current.status() == QSettings::AccessError)
        return false;
    // A default found missing a moment ago may have been written by another program since.
    if (replace == Replace::IfAbsent && current.contains(key))
        return true;
    // Told by the file itself: QSettings keeps a parsed file cached and reports its format only once.
    const bool unreadLines = !LooksLikeSettings(path);
    if (unreadLines && !keepCopyAside(path, QStringLiteral("has lines that cannot be read as settings")))
        return false;
    // From a file that is not all settings (a binary file, say) only keys that can be settings are kept.
    static const QRegularExpression settingName(QStringLiteral("^[A-Za-z0-9_ ./-]+$"));
    QMap<QString, QVariant> expected;
    for (const QString& name : current.allKeys())
        if (!unreadLines || settingName.match(name).hasMatch())
            expected.insert(name, current.value(name));
    expected.insert(key, value);

    // Qt 6.4 can put a truncated file in place when the disk fills during its own save, so the new content
    // goes to a scratch file first and replaces the file only once it reads back whole.
    QString scratch;
    {
        QTemporaryFile scratchFile(path + QStringLiteral(".XXXXXX"));
        scratchFile.setAutoRemove(false);
        if (!scratchFile.open())
            return false;
        scratch = scratchFile.fileName();
    }
    // Read back under a name QSettings has never seen: under the name it wrote, it would answer from what
    // it meant to write, not from what reached the disk.
    const QString checked = scratch + QStringLiteral(".check");
    const auto discard = [&] {
        QFile::remove(scratch);
        QFile::remove(checked);
        return false;
    };
    {
        QSettings next(scratch, QSettings::IniFormat);
        for (auto entry = expected.cbegin(); entry != expected.cend(); ++entry)
            next.setValue(entry.key(), entry.value());
        next.sync();
        if (next.status() != QSettings::NoError)
            return discard();
    }
    if (std::rename(QFile::encodeName(scratch).constData(), QFile::encodeName(checked).constData()) != 0)
        return discard();
    {
        const QSettings written(checked, QSettings::IniFormat);
        bool whole = written.status() == QSettings::NoError && written.allKeys().size() == expected.size();
        for (auto entry = expected.cbegin(); whole && entry != expected.cend(); ++entry)
            whole = written.value(entry.key()) == entry.value();
        if (!whole)
            return discard();
    }
    if (QFileInfo::exists(path))
        QFile::setPermissions(checked, QFileInfo(path).permissions());
    // rename(2) replaces the file in one step: a reader sees the old content or the new, never a mix.
    if (std::rename(QFile::encodeName(checked).constData(), QFile::encodeName(path).constData()) != 0)
        return discard();
    return true;
}

} // namespace hdv
