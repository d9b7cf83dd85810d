#include "core/settings/QSettingsStore.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace hdv::test {
namespace {

constexpr int kWritesEach = 100;

SettingAddress Address(const QString& key) {
    return {QLatin1String(settings::kApplication), QLatin1String(settings::kSection), key};
}

/// One of the two writers: started by the test below as a process of its own, with the file and the
/// prefix of its keys in the environment. Skipped when run as part of the suite.
TEST(SettingsRace, Writer) {
    const QString file = qEnvironmentVariable("HDV_RACE_FILE");
    const QString prefix = qEnvironmentVariable("HDV_RACE_PREFIX");
    if (file.isEmpty())
        GTEST_SKIP() << "the writer of the race below; it runs only as that test's child";
    const QString other = qEnvironmentVariable("HDV_RACE_OTHER");
    QSettingsStore store(file);
    Settings settings(store);
    for (int i = 0; i < kWritesEach; ++i) {
        ASSERT_TRUE(store.write(Address(prefix + QString::number(i)), QString::number(i)));
        // Reading a value not stored yet stores its default, as the program's start-up does: it must not
        // undo the other writer's value should that arrive in between.
        settings.read(other + QString::number(i), QStringLiteral("default"));
    }
}

// Two programs on one settings file (the window and the tool, or two runs of the tool on two ports): each
// write read the file, added its key and put the file back, so a write between another's read and its
// rename was undone (3 pairs of 9 lost a change, both reporting success); and a default stored for a value
// found absent could land over the value the other had written meanwhile. Every key of both is kept now.
TEST(SettingsRace, TwoProgramsWritingOneFileKeepEveryKey) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("HDVistrel.ini"));
    QProcess writers[2];
    const char* prefixes[2] = {"Fade", "Mix"};
    for (int w = 0; w < 2; ++w) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HDV_RACE_FILE"), file);
        environment.insert(QStringLiteral("HDV_RACE_PREFIX"), QLatin1String(prefixes[w]));
        environment.insert(QStringLiteral("HDV_RACE_OTHER"), QLatin1String(prefixes[1 - w]));
        writers[w].setProcessEnvironment(environment);
        writers[w].start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--gtest_filter=SettingsRace.Writer")});
    }
    for (QProcess& writer : writers) {
        ASSERT_TRUE(writer.waitForFinished(60000));
        EXPECT_EQ(writer.exitCode(), 0) << writer.readAll().toStdString();
    }
    QSettings written(file, QSettings::IniFormat);
    QStringList lost;
    for (const char* prefix : prefixes)
        for (int i = 0; i < kWritesEach; ++i) {
            const QString key = QLatin1String(settings::kSection) + QLatin1Char('/') + QLatin1String(prefix) +
                                QString::number(i);
            if (written.value(key) != QString::number(i))
                lost << key;
        }
    EXPECT_TRUE(lost.isEmpty()) << lost.join(QLatin1Char(' ')).toStdString();
}

// Another program's write of the same size and time stamp as the file this program last read: QSettings'
// cache of parsed files took the file for unchanged, and the next write here put the old value back (the
// last lost change of the two-programs race, about one pair in a hundred).
TEST(SettingsRace, AWriteKeepsAnotherProgramsChangeOfTheSameSizeAndTime) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("HDVistrel.ini"));
    QSettingsStore store(file);
    ASSERT_TRUE(store.write(Address(QStringLiteral("Fade")), QStringLiteral("3")));
    const QDateTime stamp = QFileInfo(file).lastModified();
    QFile original(file);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();
    ASSERT_TRUE(
        store.write(Address(QStringLiteral("Fade")), QStringLiteral("4"))); // reads (and caches) the 3

    // The other program: Fade 3 becomes 7, the file as long as before and with the same time stamp.
    QByteArray changed = before;
    changed.replace("Fade=3", "Fade=7");
    ASSERT_EQ(changed.size(), before.size());
    QFile other(file);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(other.write(changed), changed.size());
    other.close();
    ASSERT_TRUE(other.open(QIODevice::ReadWrite));
    ASSERT_TRUE(other.setFileTime(stamp, QFileDevice::FileModificationTime));
    other.close();

    ASSERT_TRUE(store.write(Address(QStringLiteral("Mix")), QStringLiteral("1")));
    const QSettings written(file, QSettings::IniFormat);
    EXPECT_EQ(written.value(QLatin1String(settings::kSection) + QStringLiteral("/Fade")),
              QStringLiteral("7"));
    EXPECT_EQ(written.value(QLatin1String(settings::kSection) + QStringLiteral("/Mix")), QStringLiteral("1"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no name left behind";
}

// A program that keeps the file locked past the wait: the write fails once the wait is over, the message
// names the file, and the file keeps what it had.
TEST(SettingsRace, AWriteLockedOutFailsAfterTheWaitAndSaysSo) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("HDVistrel.ini"));
    QSettingsStore store(file);
    ASSERT_TRUE(store.write(Address(QStringLiteral("Fade")), QStringLiteral("3")));
    QStringList told;
    store.setProblemReport([&](const QString& message, const QString&) { told << message; });
    store.setLockWait(100);

    QLockFile other(file + QStringLiteral(".lock"));
    ASSERT_TRUE(other.tryLock(0));
    EXPECT_FALSE(store.write(Address(QStringLiteral("Fade")), QStringLiteral("9")));
    EXPECT_FALSE(store.write(Address(QStringLiteral("Mix")), QStringLiteral("9")));
    ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
    EXPECT_TRUE(told[0].contains(file) && told[0].contains(QStringLiteral("locked")))
        << told[0].toStdString();
    EXPECT_EQ(store.read(Address(QStringLiteral("Fade"))), QStringLiteral("3"));

    other.unlock();
    EXPECT_TRUE(store.write(Address(QStringLiteral("Fade")), QStringLiteral("9")));
    EXPECT_EQ(store.read(Address(QStringLiteral("Fade"))), QStringLiteral("9"));
}

} // namespace
} // namespace hdv::test
