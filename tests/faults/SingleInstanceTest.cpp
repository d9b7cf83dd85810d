#include "app/program/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace hdv::test {
namespace {

// The name was "HDVistrel-$USER" in the shared temporary folder, where another account could bind it first
// (and with $USER unset every account shared one name).
TEST(SingleInstance, TheSocketLivesInTheUsersPrivateRuntimeFolderOpenToTheUserOnly) {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    EXPECT_EQ(QFileInfo(SingleInstance::defaultName()).absolutePath(), QFileInfo(runtime).absoluteFilePath());
    EXPECT_EQ(QFileInfo(runtime).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther |
                                                  QFileDevice::ReadGroup | QFileDevice::WriteGroup),
              QFileDevice::Permissions());

    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("instance"));
    SingleInstance first(name);
    ASSERT_TRUE(first.listen());
    const QFileDevice::Permissions others =
        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup | QFileDevice::WriteGroup;
    EXPECT_EQ(QFileInfo(name).permissions() & others, QFileDevice::Permissions());
}

// A socket left by a killed instance is taken over; one on which an instance answers is not.
TEST(SingleInstance, AStaleSocketIsRecoveredOnlyWhenNobodyAnswers) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("instance"));
    // What a killed instance leaves: a socket file bound to nobody.
    const int leftover = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(name);
    ASSERT_LT(std::size_t(path.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    ASSERT_EQ(::bind(leftover, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(leftover);
    ASSERT_TRUE(QFileInfo::exists(name));

    SingleInstance later(name);
    EXPECT_TRUE(later.listen());

    SingleInstance another(name);
    EXPECT_FALSE(another.listen());
    EXPECT_TRUE(SingleInstance(name).signalRunningInstance());
}

} // namespace
} // namespace hdv::test
