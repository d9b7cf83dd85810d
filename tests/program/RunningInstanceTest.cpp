/*
 * Checks the record a running instance leaves for others to find. The file is written into a
 * folder only the user may enter, and with user-only permissions. It is read back only when it is
 * a regular, owner-only file within a size limit. Its JSON is parsed strictly, so any field out of
 * range or of the wrong type yields no record. The sample record serves for the round trip and as
 * the base text for each broken variant.
 */
#include "app/program/RunningInstance.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace hdv;

namespace {

// Every field is set, so the round trip compares all of them.
RunningInstance sample() {
    RunningInstance r;
    r.pid = 4242;
    r.settingsFile = QStringLiteral("/home/op/.config/Morva/HDVistrel.ini");
    r.ports = {QStringLiteral("device 188:0")};
    r.address = QStringLiteral("127.0.0.1");
    r.apiPort = 8089;
    return r;
}

} // namespace

// The folder must end at mode 0700 and the file at 0600. After the write, only the named file
// remains in the folder.
TEST(RunningInstance, TheFileIsWrittenUserOnlyAndReadBack) {
    QTemporaryDir runtime;
    const QString folder = runtime.filePath(QStringLiteral("hdvistrel"));
    const QString path = InstanceFilePath(folder, 4242);
    QString error;
    ASSERT_TRUE(WriteInstanceFile(path, sample(), error)) << error.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::optional<QByteArray> bytes = ReadPrivateFile(path, kLargestInstanceFile, error);
    ASSERT_TRUE(bytes) << error.toStdString();
    EXPECT_EQ(ParseInstanceFile(*bytes), sample());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()})
        << "no scratch file left";
}

// A good file at 0600 is read. The same file is refused past a 16-byte limit, through a symbolic
// link, and once it is group-writable. A FIFO is refused rather than waited on.
TEST(RunningInstance, AFileOthersCouldWriteOrALinkOrAnOversizedFileIsNotRead) {
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.json"));
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(InstanceFileText(sample()));
    file.close();
    QString error;
    // The mode is set explicitly, so the result does not depend on the process umask.
    ASSERT_TRUE(QFile::setPermissions(good, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_TRUE(ReadPrivateFile(good, kLargestInstanceFile, error)) << error.toStdString();

    EXPECT_FALSE(ReadPrivateFile(good, 16, error)) << "larger than the limit";
    const QString link = dir.filePath(QStringLiteral("link.json"));
    ASSERT_TRUE(QFile::link(good, link));
    EXPECT_FALSE(ReadPrivateFile(link, kLargestInstanceFile, error)) << "a link is not followed";
    ASSERT_TRUE(QFile::setPermissions(good, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup | QFileDevice::WriteGroup));
    EXPECT_FALSE(ReadPrivateFile(good, kLargestInstanceFile, error)) << "others may have written it";
    const QString fifo = dir.filePath(QStringLiteral("fifo.json"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(ReadPrivateFile(fifo, kLargestInstanceFile, error)) << "a FIFO is not waited on";
}

TEST(RunningInstance, ARecordOutOfFormIsNoRecord) {
    const QByteArray good = InstanceFileText(sample());
    ASSERT_TRUE(ParseInstanceFile(good));
    // Copies the good text and replaces every occurrence of `from`.
    auto edited = [&good](const QByteArray& from, const QByteArray& to) {
        QByteArray text = good;
        return text.replace(from, to);
    };
    // The broken texts are an empty text, an array, a negative pid, a pid as a string, a port
    // above 65535, an address that is no IP, format 2, and a port entry that is no string. The
    // last two are a non-loopback address without a token and a relative token path.
    const QList<QByteArray> broken{
        "",
        "[]",
        edited("\"pid\": 4242", "\"pid\": -1"),
        edited("\"pid\": 4242", "\"pid\": \"4242\""),
        edited("\"apiPort\": 8089", "\"apiPort\": 70000"),
        edited("\"127.0.0.1\"", "\"localhost; rm -rf /\""),
        edited("\"format\": 1", "\"format\": 2"),
        edited("\"device 188:0\"", "42"),
        // Beyond loopback the token is needed; only an absolute path to it is followed.
        edited("\"127.0.0.1\"", "\"192.0.2.7\""),
        edited("\"tokenFile\": \"\"", "\"tokenFile\": \"../token\""),
    };
    for (const QByteArray& text : broken)
        EXPECT_FALSE(ParseInstanceFile(text)) << text.toStdString();
}
