/*
 * Writes, reads and finds the instance files through which a running program tells the tool where
 * it serves. WriteInstanceFile makes sure the folder is this user's alone, writes the JSON to a
 * ".new" file beside the target and renames it over the target, so a reader finds the old file or
 * the whole new one. FindRunningInstances lists the files by name, reads each with
 * ReadPrivateFile, whose owner, mode and size checks are made on the opened file, checks it with
 * ParseInstanceFile and removes those whose process no longer exists. InstanceFileText and
 * ParseInstanceFile share the field names and kFormat.
 */
#include "app/program/RunningInstance.h"

#include "core/settings/QSettingsStore.h"
#include "core/settings/SettingKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hdv {
namespace {

// Written into each file and required on reading: a file with another number, or none, is skipped.
constexpr int kFormat = 1;
constexpr char kFilePrefix[] = "instance-";
constexpr char kFileSuffix[] = ".json";
/// A settings path or a port no system would take is no record of ours.
constexpr qsizetype kLongestText = 4096;
// A ports array longer than this makes the whole file be skipped.
constexpr int kMostPorts = 64;

bool processGone(qint64 pid) {
    // Signal 0 only asks whether the process exists. Only ESRCH counts as gone; a process of
    // another user (EPERM) counts as running.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Missing, non-string, over-long or (unless mayBeEmpty) empty text gives nullopt; the token file
// alone may be empty.
std::optional<QString> text(const QJsonObject& o, const char* name, bool mayBeEmpty = false) {
    const QJsonValue value = o.value(QLatin1String(name));
    if (!value.isString())
        return std::nullopt;
    const QString s = value.toString();
    if ((!mayBeEmpty && s.isEmpty()) || s.size() > kLongestText)
        return std::nullopt;
    return s;
}

/// Writes all of it, across short writes.
bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A write broken by a signal is tried again; an error or a zero-byte write gives false.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

/// The folder, made user-only when absent; refused when it is a link or someone else's or open to others.
bool privateFolder(const QString& folder, QString& error) {
    const QByteArray name = QFile::encodeName(folder);
    // An existing folder is accepted here and judged below like a new one.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        error = QStringLiteral("%1 cannot be made: %2").arg(folder, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    struct stat info {};
    // lstat does not follow a link, so a link fails S_ISDIR; any group or other permission bit
    // fails the 077 test.
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 077) != 0) {
        error = QStringLiteral("%1 is not a folder of this user's alone.").arg(folder);
        return false;
    }
    return true;
}

} // namespace

QString InstanceFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/hdvistrel");
}

// Pid 4242 gives "<folder>/instance-4242.json", the name FindRunningInstances requires for that
// pid.
QString InstanceFilePath(const QString& folder, qint64 pid) {
    return QDir(folder).filePath(QLatin1String(kFilePrefix) + QString::number(pid) +
                                 QLatin1String(kFileSuffix));
}

// The canonical path when the file exists, else the cleaned absolute one, so two spellings of one
// existing file give one identity.
QString SettingsFileIdentity(const QString& settingsFile) {
    const QString path = QSettingsStore(settingsFile).location(QLatin1String(settings::kApplication));
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

QByteArray InstanceFileText(const RunningInstance& instance) {
    QJsonObject o;
    o.insert(QStringLiteral("format"), kFormat);
    o.insert(QStringLiteral("pid"), instance.pid);
    o.insert(QStringLiteral("settingsFile"), instance.settingsFile);
    o.insert(QStringLiteral("ports"), QJsonArray::fromStringList(instance.ports));
    o.insert(QStringLiteral("address"), instance.address);
    o.insert(QStringLiteral("apiPort"), instance.apiPort);
    o.insert(QStringLiteral("tokenFile"), instance.tokenFile);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

std::optional<RunningInstance> ParseInstanceFile(const QByteArray& bytes) {
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    if (o.value(QStringLiteral("format")).toInt() != kFormat)
        return std::nullopt;
    RunningInstance r;
    // A missing or non-numeric pid or port reads as -1 and fails the range check below.
    const double pid = o.value(QStringLiteral("pid")).toDouble(-1);
    const double port = o.value(QStringLiteral("apiPort")).toDouble(-1);
    const auto settings = text(o, "settingsFile");
    const auto address = text(o, "address");
    const auto token = text(o, "tokenFile", true);
    const QJsonValue ports = o.value(QStringLiteral("ports"));
    // Pid and port must be whole numbers in range (8080.5 is refused), and the address must parse
    // as an IP address.
    if (pid < 1 || pid > 4194304 || pid != qint64(pid) || port < 1 || port > 65535 || port != int(port) ||
        !settings || !address || QHostAddress(*address).isNull() || !token || !ports.isArray() ||
        ports.toArray().size() > kMostPorts)
        return std::nullopt;
    for (const QJsonValue& held : ports.toArray()) {
        if (!held.isString() || held.toString().isEmpty() || held.toString().size() > kLongestText)
            return std::nullopt;
        r.ports << held.toString();
    }
    // Beyond loopback the token is needed, and only an absolute path is followed.
    const bool loopback = QHostAddress(*address).isLoopback();
    // A loopback address may come with an empty token; any other address needs one, and a relative
    // token path is refused.
    if ((!loopback && token->isEmpty()) || (!token->isEmpty() && !QDir::isAbsolutePath(*token)))
        return std::nullopt;
    r.pid = qint64(pid);
    r.apiPort = quint16(port);
    r.settingsFile = *settings;
    r.address = *address;
    r.tokenFile = *token;
    return r;
}

bool WriteInstanceFile(const QString& path, const RunningInstance& instance, QString& error) {
    if (!privateFolder(QFileInfo(path).absolutePath(), error))
        return false;
    // A scratch file left by an earlier failed write is removed first, or O_EXCL would refuse to
    // create it; O_EXCL with O_NOFOLLOW also refuses a link put in its place.
    const QString scratch = path + QStringLiteral(".new");
    const QByteArray scratchName = QFile::encodeName(scratch);
    ::unlink(scratchName.constData());
    const int fd =
        ::open(scratchName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error =
            QStringLiteral("%1 cannot be written: %2").arg(scratch, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    const bool written = writeAll(fd, InstanceFileText(instance));
    const bool closed = ::close(fd) == 0;
    // The rename replaces the target in one step; on any failure the scratch file is removed and
    // the target is left as it was.
    if (!written || !closed || ::rename(scratchName.constData(), QFile::encodeName(path).constData()) != 0) {
        error = QStringLiteral("%1 cannot be written: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
        ::unlink(scratchName.constData());
        return false;
    }
    return true;
}

std::optional<QByteArray> ReadPrivateFile(const QString& path, qint64 limit, QString& error) {
    // O_NOFOLLOW refuses a link and O_NONBLOCK keeps a FIFO put under the name from blocking the
    // open.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
        return std::nullopt;
    }
    // The checks are made on the opened file, so a file swapped after a look at its name cannot slip through.
    struct stat info {};
    QByteArray bytes;
    // The mode must be exactly 0600: a file at 0644 or 0400 is refused.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 0777) != 0600) {
        error = QStringLiteral("%1 is not a file of this user's alone (0600); it is not read.").arg(path);
    } else if (info.st_size > limit) {
        error = QStringLiteral("%1 is larger than %2 bytes; it is not read.").arg(path).arg(limit);
    } else {
        // Read up to the size fstat gave; a file that shrinks meanwhile is cut to what was read,
        // and anything added after is not read.
        bytes.resize(qsizetype(info.st_size));
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        bytes.truncate(done);
    }
    ::close(fd);
    // Success rests on error alone, so the caller must pass it empty.
    if (!error.isEmpty())
        return std::nullopt;
    return bytes;
}

QList<RunningInstance> FindRunningInstances(const QString& folder) {
    QList<RunningInstance> found;
    const QDir dir(folder);
    const QString pattern = QLatin1String(kFilePrefix) + QLatin1Char('*') + QLatin1String(kFileSuffix);
    // System and Hidden widen the listing; each entry is screened by ReadPrivateFile before it is
    // trusted as a record.
    for (const QString& name : dir.entryList({pattern}, QDir::Files | QDir::System | QDir::Hidden)) {
        const QString path = dir.filePath(name);
        QString error;
        const std::optional<QByteArray> bytes = ReadPrivateFile(path, kLargestInstanceFile, error);
        const std::optional<RunningInstance> instance = bytes ? ParseInstanceFile(*bytes) : std::nullopt;
        // The name must match the pid inside, so a record copied under another file name is
        // skipped.
        if (!instance || path != InstanceFilePath(folder, instance->pid))
            continue;
        if (processGone(instance->pid)) {
            // The program ended without removing it (a crash, a kill): no one serves there any longer.
            QFile::remove(path);
            continue;
        }
        found << *instance;
    }
    return found;
}

} // namespace hdv
