/*
 * Checks that AccessDeniedTo reports only a path the current user is refused, that PortAccessHint
 * names the device and the dialout command, and that QtSerialPortAdapter raises accessDenied for a
 * refused device but not for a busy one. Files are made in a per-fixture temporary directory with
 * chosen permission bits. Cases that rely on those bits skip when the effective user is root. The
 * busy case holds a pseudo-terminal open in one adapter so that a second adapter fails to open it
 * for a reason other than permissions.
 */
#include "link/PortAccess.h"
#include "link/PortMap.h"
#include "link/QtSerialPortAdapter.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace hdv {
namespace {

// Only a device the system refuses this user gets the dialout fix: a busy port and an absent one fail
// to open as well, and the fix would mislead there.

bool runAsRoot() {
    // An effective user id of 0 is root, and permission bits do not bind root, so refused-file
    // checks would fail under it.
    return ::geteuid() == 0;
}

class PortAccess : public ::testing::Test {
protected:
    // The file is created writable and closed before its permissions are narrowed, so even a mode
    // of {} (no bits at all) can be set on it.
    QString makeFile(const QString& name, QFileDevice::Permissions permissions) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        EXPECT_TRUE(QFile::setPermissions(path, permissions));
        return path;
    }

    QTemporaryDir m_dir;
};

TEST_F(PortAccess, OnlyAFileTheUserMayNotOpenIsDenied) {
    // These three checks come before the root skip because they hold for every user.
    EXPECT_FALSE(AccessDeniedTo(m_dir.filePath(QStringLiteral("absent"))));
    EXPECT_FALSE(AccessDeniedTo(QString()));
    EXPECT_FALSE(AccessDeniedTo(makeFile(QStringLiteral("open"), QFile::ReadOwner | QFile::WriteOwner)));
    if (runAsRoot())
        GTEST_SKIP() << "root may open any file";
    // The owner may read this file yet it counts as denied, so AccessDeniedTo needs write access
    // as well as read.
    EXPECT_TRUE(AccessDeniedTo(makeFile(QStringLiteral("read-only"), QFile::ReadOwner)));
    EXPECT_TRUE(AccessDeniedTo(makeFile(QStringLiteral("closed"), {})));
}

TEST_F(PortAccess, HintNamesTheDeviceAndTheFix) {
    const QString hint = PortAccessHint(QStringLiteral("/dev/ttyUSB0"));
    EXPECT_TRUE(hint.contains(QStringLiteral("/dev/ttyUSB0")));
    EXPECT_TRUE(hint.contains(QStringLiteral("sudo adduser $USER dialout, then log in again")));
}

TEST_F(PortAccess, AdapterReportsARefusedDevice) {
    if (runAsRoot())
        GTEST_SKIP() << "root may open any device";
    PortMap map;
    const QString device = makeFile(QStringLiteral("ttyRefused"), {});
    const int port = map.attachDevice(device);
    QtSerialPortAdapter adapter(map);
    QStringList denied;
    QObject::connect(&adapter, &QtSerialPortAdapter::accessDenied, [&](const QString& d) { denied << d; });

    const PortOpenResult result = adapter.open(port);
    // The signal carries the refusal, and the returned error is left unchanged.
    EXPECT_EQ(result.error, PortOpenError::PortInUse) << "the program's message stays that of a busy port";
    EXPECT_EQ(denied, QStringList{device});
}

TEST_F(PortAccess, AdapterDoesNotReportABusyPortAsRefused) {
    // grantpt and unlockpt must both succeed before ptsname's slave path can be opened.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    PortMap map;
    const int port = map.attachDevice(QString::fromLocal8Bit(::ptsname(master)));
    QtSerialPortAdapter holder(map);
    // The holder keeps the slave open, so the second open below finds the port in use.
    ASSERT_TRUE(holder.open(port).ok());

    QtSerialPortAdapter second(map);
    QStringList denied;
    QObject::connect(&second, &QtSerialPortAdapter::accessDenied, [&](const QString& d) { denied << d; });
    EXPECT_EQ(second.open(port).error, PortOpenError::PortInUse);
    EXPECT_TRUE(denied.isEmpty());

    // The holder closes before the master, so its device is still there when it lets go.
    holder.close();
    ::close(master);
}

} // namespace
} // namespace hdv
