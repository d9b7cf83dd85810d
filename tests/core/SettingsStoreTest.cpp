/*
 * Tests the settings layer. SettingAddress builds a registry-style path, and Settings wraps a
 * store: over a memory store, an absent key returns and stores its default, and store failures are
 * swallowed. Over an INI file in a temporary folder, QSettingsStore must put each write into the
 * file at once and see outside edits on the next read. A garbage file, an unwritable folder and a
 * folder in the file's place must all read as absent keys, without any error.
 */
#include "core/settings/MemorySettingsStore.h"
#include "core/settings/QSettingsStore.h"
#include "core/settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace hdv;

TEST(SettingAddress, SkipsEmptyComponents) {
    // Empty components are dropped, so the path never contains a doubled backslash.
    EXPECT_EQ((SettingAddress{"HDVistrel", "FormInit", "ComPort"}.registryPath()),
              QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Morva\\HDVistrel\\FormInit\\ComPort"));
    EXPECT_EQ((SettingAddress{"", "FormInit", "K"}.registryPath()),
              QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Morva\\FormInit\\K"));
    EXPECT_EQ((SettingAddress{"HDVistrel", "", "K"}.registryPath()),
              QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Morva\\HDVistrel\\K"));
}

TEST(Settings, ReadOfAnAbsentKeyGivesAndStoresTheDefault) {
    MemorySettingsStore store;
    Settings settings(store);
    EXPECT_EQ(settings.read(QStringLiteral("LogoSelect"), QStringLiteral("1")), QStringLiteral("1"));
    EXPECT_EQ(store.value(QStringLiteral("LogoSelect")), QStringLiteral("1"));
    // Once the key holds a value, read returns it verbatim and untrimmed, and the default is
    // ignored.
    store.set(QStringLiteral("LogoSelect"), QStringLiteral(" 3x"));
    EXPECT_EQ(settings.read(QStringLiteral("LogoSelect"), QStringLiteral("1")), QStringLiteral(" 3x"));
}

TEST(Settings, FailuresAreSwallowed) {
    MemorySettingsStore store;
    store.failReads = true;
    store.failWrites = true;
    Settings settings(store);
    EXPECT_EQ(settings.read(QStringLiteral("ShowInt"), QStringLiteral("True")), QStringLiteral("True"));
    settings.write(QStringLiteral("ShowInt"), QStringLiteral("False"));
    // With both reads and writes failing, neither the read's default nor the explicit write gets
    // stored.
    EXPECT_TRUE(store.all().isEmpty());
}

class IniStore : public ::testing::Test {
protected:
    // Each test gets its own temporary folder, which is removed when the fixture is destroyed, so
    // INI files never carry over between tests.
    QString file() const { return m_dir.filePath(QStringLiteral("HDVistrel.ini")); }
    QTemporaryDir m_dir;
};

TEST_F(IniStore, EveryWriteReachesTheFileAndEveryReadSeesIt) {
    QSettingsStore store(file());
    Settings settings(store);
    settings.write(QStringLiteral("S_Start"), QStringLiteral("-1,-1,"));
    settings.write(QStringLiteral("ComPort"), QStringLiteral("3"));
    QFile ini(file());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    // The key is stored under a FormInit group in the file.
    EXPECT_TRUE(text.contains("[FormInit]")) << text.constData();
    EXPECT_TRUE(text.contains("ComPort=3")) << text.constData();
    ini.close();

    // Another writer (a second instance, an operator's editor) changes the file: the next read sees it.
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[FormInit]\nComPort=7\nS_Days=0,1,2,\n");
    ini.close();
    EXPECT_EQ(settings.read(QStringLiteral("ComPort"), QString()), QStringLiteral("7"));
    EXPECT_EQ(settings.read(QStringLiteral("S_Days"), QString()), QStringLiteral("0,1,2,"));
    // S_Start was lost when the file was overwritten, so the read falls back to its default.
    EXPECT_EQ(settings.read(QStringLiteral("S_Start"), QStringLiteral("x")), QStringLiteral("x"));
}

TEST_F(IniStore, GarbageFileReadsAsAbsentKeys) {
    QFile ini(file());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The explicit length 30 is needed because the data starts with a NUL byte, which would
    // otherwise end the literal at once.
    ini.write(QByteArray("\x00\xff\xfe[[[=\n==\n[FormInit\nShowInt\n", 30));
    ini.close();
    QSettingsStore store(file());
    Settings settings(store);
    EXPECT_EQ(settings.read(QStringLiteral("ShowInt"), QStringLiteral("True")), QStringLiteral("True"));
    // The first read stored its default, so the second read returns that stored value and ignores
    // its own default.
    EXPECT_EQ(settings.read(QStringLiteral("ShowInt"), QStringLiteral("False")), QStringLiteral("True"));
}

TEST_F(IniStore, UnwritableLocationFallsBackToDefaultsSilently) {
    // A root process can write into the read-only folder, which would defeat the test.
    if (geteuid() == 0)
        GTEST_SKIP() << "root ignores file permissions";
    QDir(m_dir.path()).mkdir(QStringLiteral("locked"));
    QFile::setPermissions(m_dir.filePath(QStringLiteral("locked")), QFile::ReadOwner | QFile::ExeOwner);
    QSettingsStore store(m_dir.filePath(QStringLiteral("locked/HDVistrel.ini")));
    Settings settings(store);
    settings.write(QStringLiteral("ComPort"), QStringLiteral("3"));
    // The write failed, so the read finds nothing and returns the empty default.
    EXPECT_EQ(settings.read(QStringLiteral("ComPort"), QString()), QString());
}

TEST_F(IniStore, PathThatCannotBeAFileFallsBackToDefaultsSilently) {
    // A folder where the file should be: nothing can be written or read there, whoever runs the program.
    QDir(m_dir.path()).mkdir(QStringLiteral("HDVistrel.ini"));
    QSettingsStore store(file());
    Settings settings(store);
    settings.write(QStringLiteral("ComPort"), QStringLiteral("3"));
    EXPECT_EQ(settings.read(QStringLiteral("ComPort"), QStringLiteral("")), QString());
    EXPECT_EQ(settings.read(QStringLiteral("QX_Model"), QStringLiteral("5")), QStringLiteral("5"));
}
