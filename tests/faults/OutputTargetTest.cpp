#include "core/files/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>

namespace hdv::test {
namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

mode_t KindOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

/// A character device in the scratch folder, as the system's null (1,3) or full (1,7) device; false where
/// this user may not make device nodes.
bool MakeDevice(const QString& path, unsigned minor) {
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, minor)) == 0;
}

// The replace-by-rename suits regular files only: a device, a pipe or a link named as the output stays what
// it is and takes the bytes, as cp would write them (a device was replaced by a 64 KiB file and the run
// reported success; run as root, that was the system's /dev/null).
TEST(OutputTarget, WhatIsNoRegularFileIsWrittenThroughAndStaysWhatItIs) {
    QTemporaryDir dir;
    const QByteArray bytes(70000, 'w');
    QString error;

    const QString null = dir.filePath(QStringLiteral("null"));
    const QString full = dir.filePath(QStringLiteral("full"));
    if (MakeDevice(null, 3) && MakeDevice(full, 7)) {
        EXPECT_TRUE(WriteWholeFile(null, bytes, error)) << error.toStdString();
        EXPECT_EQ(KindOf(null), S_IFCHR);
        EXPECT_FALSE(WriteWholeFile(full, bytes, error));
        EXPECT_TRUE(error.contains(full) && error.contains(QStringLiteral("No space left on device")))
            << error.toStdString();
        EXPECT_EQ(KindOf(full), S_IFCHR);
    } else {
        std::cout << "[ NOTE ] device nodes skipped: this user may not make them\n";
    }

    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray piped;
    std::thread reader([&] { piped = ReadAll(fifo); });
    EXPECT_TRUE(WriteWholeFile(fifo, bytes, error)) << error.toStdString();
    reader.join();
    EXPECT_EQ(piped.size(), bytes.size());
    EXPECT_EQ(KindOf(fifo), S_IFIFO);

    const QString target = dir.filePath(QStringLiteral("target.words"));
    const QString link = dir.filePath(QStringLiteral("link.words"));
    ASSERT_TRUE(QFile::link(target, link));
    for (const QByteArray& content : {QByteArray("first"), QByteArray("second")}) {
        EXPECT_TRUE(WriteWholeFile(link, content, error)) << error.toStdString();
        EXPECT_EQ(KindOf(link), S_IFLNK);
        EXPECT_EQ(ReadAll(target), content);
    }

    const QString folder = dir.filePath(QStringLiteral("folder.words"));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_FALSE(WriteWholeFile(folder, bytes, error));
    EXPECT_TRUE(error.contains(folder)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // No scratch file was left beside any of them.
    QStringList expected{QStringLiteral("folder.words"), QStringLiteral("link.words"), QStringLiteral("pipe"),
                         QStringLiteral("target.words")};
    if (QFileInfo::exists(null))
        expected << QStringLiteral("full") << QStringLiteral("null");
    expected.sort();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
              expected);
}

} // namespace
} // namespace hdv::test
