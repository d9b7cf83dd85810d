#pragma once

#include "core/settings/SettingsStore.h"

#include <QStringList>
#include <functional>

namespace hdv {

/// The program's store. On Windows the machine-wide registry key
/// HKEY_LOCAL_MACHINE\SOFTWARE\Morva\<application>; elsewhere one INI file per application, by default <user
/// config folder>/Morva/<application>.ini, with the section as the INI group. An explicit file replaces the
/// default file of the program's own application. Each call opens the store afresh and writes are flushed
/// before returning.
///
/// An INI file is never left half-written: a change is written to a scratch file beside it, read back and
/// compared, and only then put in the file's place. A file too large to be settings (over
/// kLargestFile) is moved aside unread, and a file with lines that cannot be read is copied aside before it
/// is first rewritten, each under a name with the time, so nothing the operator had is lost.
///
/// Several programs may share the file (the window and runs of the tool): a write holds a lock file beside
/// it (<file>.lock) while it reads the file as it now is and puts it back with only its own key changed, so
/// no writer undoes another's change. A lock another program keeps beyond kLockWaitMs fails the write,
/// with a message naming the file.
class QSettingsStore final : public SettingsStore {
public:
    /// @param programFile  INI file used instead of the default location for the application "HDVistrel";
    /// empty = default.
    explicit QSettingsStore(QString programFile = {});

    static constexpr qint64 kLargestFile = 1024 * 1024;
    /// How long a write waits for another program's write to the same file.
    static constexpr int kLockWaitMs = 5000;

    std::optional<QString> read(const SettingAddress& address) override;
    bool write(const SettingAddress& address, const QString& value) override;
    /// As write, unless the file has the value by the time the lock is held.
    bool writeDefault(const SettingAddress& address, const QString& value) override;

    /// Receives what the operator must hear of: a settings file set aside, and (once per run) that
    /// settings cannot be saved, and where. The title is the routine that met it.
    using ProblemReport = std::function<void(const QString& message, const QString& title)>;
    void setProblemReport(ProblemReport report) { m_report = std::move(report); }

    /// How long a write waits for another program's write (kLockWaitMs unless set).
    void setLockWait(int milliseconds) { m_lockWaitMs = milliseconds; }

    /// Where the values of an application live (file path, or registry path on Windows).
    QString location(const QString& application) const;

private:
    bool admitFile(const QString& path);
    bool keepCopyAside(const QString& path, const QString& reason);
    /// Whether a write replaces a value the file already has, or only fills in an absent one.
    enum class Replace { Always, IfAbsent };
    bool storeValue(const SettingAddress& address, const QString& value, Replace replace);
    bool writeChecked(const QString& path, const QString& key, const QString& value, Replace replace);
    /// writeChecked under the file's lock; false, with lockedOut set, when another program kept the lock.
    bool writeLocked(const QString& path, const QString& key, const QString& value, Replace replace,
                     bool& lockedOut);

    void tell(const QString& message, const char* title);

    QString m_programFile;
    ProblemReport m_report;
    bool m_writeFailureTold = false;
    bool m_tooLargeTold = false;
    bool m_lockTold = false;
    int m_lockWaitMs = kLockWaitMs;
    QStringList m_setAside; // files already copied aside in this run
};

} // namespace hdv
