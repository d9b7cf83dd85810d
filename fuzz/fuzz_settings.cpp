// The settings load: every key, the repairs, the schedule table texts and the value rules, read from a
// real INI file through the program's store, then the window's life to its close.
//
// Input: the settings file; "$DIR" names the scratch folder (see FuzzSupport.h). Leading lines set faults:
//   #hdv:pad N     the file gets one more value of N KiB
//   #hdv:fsize N   every file written during the run is limited to N bytes, as on a full disk; no key of
//                  the file may be lost: each must be in the file afterwards or in a copy the store set
//                  aside during the run
//   #hdv:readonly  the store refuses every write, as a read-only file does; the operator must be told
#include "FuzzSupport.h"
#include "app/program/Vistrel.h"
#include "core/settings/QSettingsStore.h"
#include "core/time/VirtualTime.h"
#include "image/PreviewCommands.h"
#include "support/FakeSerialPort.h"
#include "support/ScriptedOperator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <algorithm>
#include <cstdio>

using namespace hdv;

namespace {

/// A store that reads and refuses to write, as a file the operator may not change.
class ReadOnlyStore final : public SettingsStore {
public:
    explicit ReadOnlyStore(SettingsStore& store) : m_store(store) {}
    std::optional<QString> read(const SettingAddress& address) override { return m_store.read(address); }
    bool write(const SettingAddress&, const QString&) override { return false; }

private:
    SettingsStore& m_store;
};

struct Faults {
    int padKib = 0;
    std::uint64_t fileSizeLimit = 0;
    bool readOnly = false;
};

Faults takeFaults(QByteArray& file) {
    Faults faults;
    for (const QByteArray& directive : fuzz::takeDirectives(file)) {
        if (directive.startsWith("pad "))
            faults.padKib = std::clamp(directive.mid(4).toInt(), 0, 65536);
        else if (directive.startsWith("fsize "))
            faults.fileSizeLimit = std::uint64_t(std::clamp(directive.mid(6).toLongLong(), 1LL, 1LL << 30));
        else if (directive == "readonly")
            faults.readOnly = true;
    }
    return faults;
}

/// The keys of the file as it is on disk now. QSettings keeps what it parsed of a file it wrote itself, so it
/// reads a copy under a name it has never seen.
/// A key as the settings file writes it back: without leading, trailing or doubled slashes; a key with no
/// name left is never written, so it cannot be lost.
QString canonicalKey(QString key) {
    while (key.contains(QLatin1String("//")))
        key.replace(QLatin1String("//"), QLatin1String("/"));
    while (key.startsWith(QLatin1Char('/')))
        key.remove(0, 1);
    while (key.endsWith(QLatin1Char('/')))
        key.chop(1);
    return key;
}

QStringList storedKeys(const QString& path) {
    static int copies = 0;
    const QString copy = path + QStringLiteral(".copy%1").arg(++copies);
    fuzz::writeFile(copy, fuzz::readFile(path));
    QStringList keys;
    {
        QSettings file(copy, QSettings::IniFormat);
        keys = file.allKeys();
    }
    QFile::remove(copy);
    return keys;
}

/// The copies the store set aside of the settings file (too large, or with lines that cannot be read).
QStringList copiesSetAside(const QString& path) {
    const QFileInfo file(path);
    const QStringList patterns{file.fileName() + QStringLiteral(".*.unreadable"),
                               file.fileName() + QStringLiteral(".*.too-large")};
    QStringList copies;
    for (const QFileInfo& copy : file.dir().entryInfoList(patterns, QDir::Files))
        copies << copy.filePath();
    return copies;
}

bool toldAboutSettings(const test::ScriptedOperator& ask, const MainForm& form) {
    const auto mentions = [](const QString& text) {
        return text.contains(QLatin1String("setting"), Qt::CaseInsensitive);
    };
    return std::any_of(
               ask.questions.begin(), ask.questions.end(),
               [&](const auto& question) { return mentions(question.first) || mentions(question.second); }) ||
           (form.error.frameError.visible && mentions(form.error.lblErrMsg.caption));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ensureApplication();
    QByteArray file =
        fuzz::withScratchFolder(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const Faults faults = takeFaults(file);
    if (faults.padKib)
        file += "\n[FormInit]\nPadding=" + QByteArray(qsizetype(faults.padKib) * 1024, 'x') + '\n';
    const QString path = fuzz::scratchPath(QStringLiteral("settings.ini"));
    // Each run starts with no copies set aside, so the check below sees only this run's.
    for (const QString& copy : copiesSetAside(path))
        QFile::remove(copy);
    fuzz::writeFile(path, file);
    const QStringList keysBefore = faults.fileSizeLimit ? storedKeys(path) : QStringList();

    VirtualTime time;
    QSettingsStore fileStore(path);
    ReadOnlyStore readOnlyStore(fileStore);
    SettingsStore& store = faults.readOnly ? static_cast<SettingsStore&>(readOnlyStore) : fileStore;
    test::FakeSerialPort port;
    port.present = {1, 2};
    test::ScriptedOperator ask;
    ask.programsStart = false;
    fuzz::FileSizeLimit limit(faults.fileSizeLimit);
    {
        Vistrel program(ProgramServices{time, time, time, store, port, ask, ask}, StartOptions{});
        program.Form_Load();
        time.advanceTicks(100);
        if (faults.readOnly)
            FUZZ_CHECK_FAULT(9, toldAboutSettings(ask, program.form()),
                             "settings that cannot be saved go unmentioned");
        program.handle([&] { program.preview().mnuPaintBrush_Click(); });
        for (const QStringList& started : ask.startedPrograms) {
            // The editor's options end where the first argument that is not an option begins.
            for (const QString& argument : started) {
                if (argument == QLatin1String("--"))
                    break;
                FUZZ_CHECK_FAULT(7, !argument.startsWith(QLatin1Char('-')),
                                 "a stored path reaches the paint program as an option");
            }
        }
        program.Form_Unload();
    }
    limit.release();
    if (faults.fileSizeLimit) {
        // A file with lines that cannot be read is rewritten with only the keys that can be settings, once a
        // whole copy of it is kept aside; a key is lost only when it is in neither.
        QSet<QString> keysAfter;
        for (const QString& keeper : QStringList{path} + copiesSetAside(path))
            for (const QString& key : storedKeys(keeper))
                keysAfter.insert(canonicalKey(key));
        for (const QString& key : keysBefore) {
            const QString canonical = canonicalKey(key);
            const bool kept = canonical.isEmpty() || keysAfter.contains(canonical);
            if (!kept)
                std::fprintf(stderr,
                             "==fuzz== detail: the key %s is in neither the file nor a copy set aside\n",
                             qPrintable(key));
            FUZZ_CHECK_FAULT(2, kept, "a settings write on a full disk lost a stored key");
        }
    }
    return 0;
}
