#include "image/LogoLoader.h"
#include "support/ProgramFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace hdv::test {
namespace {

/// Places where a bitmap's name may lead to something that is not a file: reading a FIFO would wait for a
/// writer for ever, so each must be refused as a missing file, at start-up and from the open dialog.
QStringList NonRegularFiles(const QTemporaryDir& dir) {
    const QString fifo = dir.filePath(QStringLiteral("pipe.bmp"));
    EXPECT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("folder.bmp"));
    QDir().mkpath(folder);
    const QString device = dir.filePath(QStringLiteral("device.bmp"));
    QFile::link(QStringLiteral("/dev/zero"), device);
    return {fifo, folder, device};
}

TEST(NonRegularFiles, AStoredBitmapThatIsNoRegularFileIsRefusedAtStartUp) {
    QTemporaryDir dir;
    for (const QString& path : NonRegularFiles(dir)) {
        ProgramFixture f;
        f.store.set(QStringLiteral("QX_Model"), QStringLiteral("5"));
        f.store.set(QStringLiteral("BMPpath1"), path);
        f.start();
        EXPECT_TRUE(f.form().error.lblErrMsg.caption.contains(path))
            << f.form().error.lblErrMsg.caption.toStdString();
        EXPECT_TRUE(f.form().strip.picPicture2[1].imagePath.isEmpty()) << path.toStdString();
    }
}

TEST(NonRegularFiles, ABitmapChosenInTheOpenDialogThatIsNoRegularFileIsRefused) {
    QTemporaryDir dir;
    for (const QString& path : NonRegularFiles(dir)) {
        ProgramFixture f;
        f.store.set(QStringLiteral("QX_Model"), QStringLiteral("5"));
        f.start();
        f.ask.fileAnswers << path;
        f.vistrel().handle([&] { f.vistrel().loader().mnuOpenLogoFile_Click(); });
        EXPECT_TRUE(f.form().error.lblErrMsg.caption.contains(path))
            << f.form().error.lblErrMsg.caption.toStdString();
        EXPECT_FALSE(f.store.value(QStringLiteral("BMPpath1")).value_or(QString()) == path);
    }
}

} // namespace
} // namespace hdv::test
