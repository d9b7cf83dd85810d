#include "core/files/WholeFile.h"
#include "faults/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace hdv::test {
namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A disk that fills during the write: the call says so, names the file, and the old file stays as it was,
// with no scratch file left beside it. The sizes straddle Qt's 16 KiB write buffer, so both the direct
// write and the final flush meet the full disk.
TEST(WholeFile, AFullDiskLeavesThePreviousFileWholeAndSaysSo) {
    for (const qsizetype size : {qsizetype(8192), qsizetype(16384), qsizetype(100000)}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.bmp"));
        const QByteArray previous(3000, 'p');
        QString error;
        ASSERT_TRUE(WriteWholeFile(path, previous, error)) << error.toStdString();

        bool written = true;
        {
            FileSizeLimit full(4096);
            written = WriteWholeFile(path, QByteArray(size, 'n'), error);
        }
        EXPECT_FALSE(written) << size;
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        EXPECT_EQ(ReadAll(path), previous) << size;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.bmp")}) << size;
    }
}

TEST(WholeFile, AFullDiskLeavesNoFileWhereThereWasNone) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.words"));
    QString error;
    FileSizeLimit full(4096);
    EXPECT_FALSE(WriteWholeFile(path, QByteArray(16384, 'n'), error));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

} // namespace
} // namespace hdv::test
