#include "core/settings/QSettingsStore.h"
#include "core/settings/Settings.h"
#include "faults/FileSizeLimit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace hdv::test {
namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

const QString kLogoFolder =
    QStringLiteral("/srv/broadcast/channel-one/graphics/logos/archive/2026/seasonal/winter/evening-programme/"
                   "approved-by-presentation/final/");

/// A settings file and the store and settings over it, with every problem the program would show.
struct SettingsFile {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("HDVistrel.ini"));
    QSettingsStore store{path};
    Settings settings{store};
    QStringList shown;

    SettingsFile() {
        store.setProblemReport([this](const QString& message, const QString& title) {
            shown << title + QStringLiteral(": ") + message;
        });
    }
    /// A file of about 6.7 KB such as the program writes after a while: every recent file and slot path.
    void fillLikeAWorkingProgram() {
        for (int n = 1; n <= 31; ++n)
            settings.write(QStringLiteral("BMPpath%1").arg(n),
                           kLogoFolder + QStringLiteral("station-%1/a rather long logo name.bmp").arg(n));
        for (int n = 1; n <= 8; ++n)
            settings.write(QStringLiteral("FileSelect%1").arg(n),
                           QStringLiteral("/home/operator/logos/recent/logo number %1.bmp").arg(n));
        settings.write(QStringLiteral("S_Start"), QStringLiteral("-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,"));
    }
    QStringList files() const {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }
};

// The disk fills while a setting is saved: the file keeps every key it had, the program hears once that
// settings cannot be saved and where, and it goes on with what it read.
TEST(SettingsFile, AFullDiskNeverCutsTheSettingsFile) {
    SettingsFile f;
    f.fillLikeAWorkingProgram();
    const QByteArray before = ReadAll(f.path);
    ASSERT_GT(before.size(), 5000);
    {
        FileSizeLimit full(4096);
        f.settings.write(QStringLiteral("LogoSelect"), QStringLiteral("3"));
        f.settings.write(QStringLiteral("Fade"), QStringLiteral("40"));
    }
    EXPECT_EQ(ReadAll(f.path), before);
    EXPECT_EQ(f.files(), QStringList{QStringLiteral("HDVistrel.ini")});
    ASSERT_EQ(f.shown.size(), 1) << f.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(f.shown[0].contains(QStringLiteral("cannot be saved"))) << f.shown[0].toStdString();
    EXPECT_TRUE(f.shown[0].contains(f.path)) << f.shown[0].toStdString();
    EXPECT_EQ(f.settings.read(QStringLiteral("BMPpath31"), QString()),
              kLogoFolder + QStringLiteral("station-31/a rather long logo name.bmp"));

    // Room again: the next change is stored, next to everything that was there.
    f.settings.write(QStringLiteral("LogoSelect"), QStringLiteral("3"));
    EXPECT_EQ(f.settings.read(QStringLiteral("LogoSelect"), QString()), QStringLiteral("3"));
    EXPECT_EQ(f.settings.read(QStringLiteral("FileSelect8"), QString()),
              QStringLiteral("/home/operator/logos/recent/logo number 8.bmp"));
}

// Settings that cannot be written at all: the program runs on what it read and says so once, naming where.
TEST(SettingsFile, AnUnwritableSettingsPlaceIsToldOnceAndNothingIsLost) {
    struct Case {
        const char* name;
        std::function<QString(SettingsFile&)> prepare; // returns the store's file
    };
    const Case cases[] = {
        {"the settings folder is a file",
         [](SettingsFile& f) {
             WriteAll(f.dir.filePath(QStringLiteral("Morva")), "not a folder");
             return f.dir.filePath(QStringLiteral("Morva/HDVistrel.ini"));
         }},
        {"the settings file is a folder",
         [](SettingsFile& f) {
             QDir(f.dir.path()).mkdir(QStringLiteral("HDVistrel.ini"));
             return f.path;
         }},
        {"the settings folder is read-only",
         [](SettingsFile& f) {
             f.fillLikeAWorkingProgram();
             QFile::setPermissions(f.dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
             return f.path;
         }},
    };
    for (const Case& c : cases) {
        SettingsFile f;
        const QString file = c.prepare(f);
        if (QString::fromLatin1(c.name).contains(QStringLiteral("read-only")) && geteuid() == 0)
            continue; // the superuser writes into any folder
        QSettingsStore store(file);
        Settings settings(store);
        QStringList shown;
        store.setProblemReport([&](const QString& message, const QString&) { shown << message; });
        const QByteArray before = QFileInfo(file).isFile() ? ReadAll(file) : QByteArray();

        EXPECT_EQ(settings.read(QStringLiteral("Fade"), QStringLiteral("50")), QStringLiteral("50"))
            << c.name;
        settings.write(QStringLiteral("Fade"), QStringLiteral("40"));
        settings.write(QStringLiteral("Mix"), QStringLiteral("40"));
        ASSERT_EQ(shown.size(), 1) << c.name;
        EXPECT_TRUE(shown[0].contains(file)) << c.name << ": " << shown[0].toStdString();
        if (!before.isEmpty()) {
            EXPECT_EQ(ReadAll(file), before) << c.name;
        }
        QFile::setPermissions(f.dir.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

// A settings file far too large to be settings is not parsed on every read (which took minutes): it is
// moved aside whole, the operator is told where, and the program starts on its defaults.
TEST(SettingsFile, AHugeSettingsFileIsMovedAsideAndTheProgramStartsOnDefaults) {
    SettingsFile f;
    QByteArray huge = "[FormInit]\nFade=40\nLogoName=";
    huge += QByteArray(10 * 1024 * 1024, 'x');
    huge += "\n";
    WriteAll(f.path, huge);

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(f.settings.read(QStringLiteral("Fade"), QStringLiteral("50")), QStringLiteral("50"));
    for (int n = 0; n < 50; ++n)
        f.settings.read(QStringLiteral("Mix"), QStringLiteral("0"));
    EXPECT_LT(clock.elapsed(), 20000); // parsing the file on each of these reads took well over a minute

    ASSERT_EQ(f.shown.size(), 1) << f.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(f.shown[0].contains(QStringLiteral("too large"))) << f.shown[0].toStdString();
    const QStringList aside = QDir(f.dir.path()).entryList({QStringLiteral("HDVistrel.ini.*.too-large")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(f.shown[0].contains(aside[0])) << f.shown[0].toStdString();
    EXPECT_EQ(ReadAll(f.dir.filePath(aside[0])), huge);
    EXPECT_LT(QFileInfo(f.path).size(), QSettingsStore::kLargestFile);
}

// A binary file where the settings belong: the program starts on defaults, and before the file is first
// rewritten a copy of it is kept, so nothing the operator had is lost.
TEST(SettingsFile, ABinarySettingsFileIsKeptAsideBeforeItIsRewritten) {
    SettingsFile f;
    QByteArray binary(5000, '\0');
    for (char& byte : binary)
        byte = char(QRandomGenerator::global()->bounded(256));
    binary.prepend("\x7f"
                   "ELF\x02\x01\x01");
    WriteAll(f.path, binary);

    EXPECT_EQ(f.settings.read(QStringLiteral("Fade"), QStringLiteral("50")), QStringLiteral("50"));
    f.settings.write(QStringLiteral("Mix"), QStringLiteral("40"));
    EXPECT_EQ(f.settings.read(QStringLiteral("Mix"), QString()), QStringLiteral("40"));

    const QStringList aside = QDir(f.dir.path()).entryList({QStringLiteral("HDVistrel.ini.*.unreadable")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(ReadAll(f.dir.filePath(aside[0])), binary);
    ASSERT_EQ(f.shown.size(), 1) << f.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(f.shown[0].contains(aside[0])) << f.shown[0].toStdString();
}

} // namespace
} // namespace hdv::test
