#include "cli/CliHarness.h"
#include "faults/FileSizeLimit.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace hdv;
using namespace hdv::test;

namespace {

using CliFullDisk = ToolAgainstDevice;

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Replace(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The disk fills while the tool writes its output: it says so, exits 1, and the file that was there stays
// as it was (a converted 16 KiB file was cut to 8 KiB and reported written).
TEST_F(CliFullDisk, AFullDiskLeavesThePreviousOutputAndFailsTheCommand) {
    const QString logo = bench.bitmap(QStringLiteral("station.bmp"), 128, 64);
    const QString words = bench.scratch(QStringLiteral("station.words"));
    Replace(words, "the words of yesterday");
    ToolRun convert;
    {
        FileSizeLimit full(8192);
        convert = bench.run({"convert", logo, "-o", words}, false);
    }
    EXPECT_EQ(convert.code, 1) << convert.err.toStdString();
    EXPECT_TRUE(convert.err.contains(words)) << convert.err.toStdString();
    EXPECT_EQ(FileBytes(words), QByteArray("the words of yesterday"));

    ASSERT_EQ(bench.run({"send-logo", "--slot", "2", logo}).code, 0);
    const QString back = bench.scratch(QStringLiteral("back.bmp"));
    Replace(back, "the logo of yesterday");
    ToolRun get;
    {
        FileSizeLimit full(16384);
        get = bench.run({"get-logo", "--slot", "2", back});
    }
    EXPECT_EQ(get.code, 1) << get.err.toStdString();
    EXPECT_TRUE(get.err.contains(back)) << get.err.toStdString();
    EXPECT_EQ(FileBytes(back), QByteArray("the logo of yesterday"));
}

// An output that is a device is written through, never replaced by a file: a full one fails the command with
// the system's reason (it was replaced by a 64 KiB file and the run reported success).
TEST_F(CliFullDisk, AFullDeviceAsTheOutputFailsTheCommandAndStaysADevice) {
    const QString device = bench.scratch(QStringLiteral("full"));
    if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 7)) != 0)
        GTEST_SKIP() << "this user may not make device nodes";
    const ToolRun convert =
        bench.run({"convert", bench.bitmap(QStringLiteral("station.bmp"), 128, 64), "-o", device}, false);
    EXPECT_EQ(convert.code, 1) << convert.err.toStdString();
    EXPECT_TRUE(convert.err.contains(QStringLiteral("No space left on device"))) << convert.err.toStdString();
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(device).constData(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

} // namespace
