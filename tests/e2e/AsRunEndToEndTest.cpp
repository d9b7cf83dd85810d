/*
 * End-to-end test against the emulated device at model 5. After a logo file is opened and
 * downloaded to the device, the as-run log file for the fixture clock's date must contain the
 * download command. It must also hold one summary line per pixel line, giving its byte count and
 * CRC instead of the pixel data itself.
 */
#include "core/files/WholeFile.h"
#include "image/BitmapWriter.h"
#include "image/LogoDownload.h"
#include "image/LogoLoader.h"
#include "link/AsRunLog.h"
#include "support/EmulatedDeviceFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hdv;

namespace {

class AsRunEndToEnd : public ::testing::Test, protected test::EmulatedDeviceFixture {};

} // namespace

TEST_F(AsRunEndToEnd, AnHdDownloadIsLoggedAsItsCommandsAndOneSummaryPerPixelLine) {
    QString reason;
    // Skipped, with the reason printed, when the emulated device cannot be opened.
    if (!openDevice(5, reason))
        GTEST_SKIP() << reason.toStdString();
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("as-run"));
    options.asRunFolder = folder;
    // A fixed port name makes the log lines predictable for the pattern below.
    options.portName = [](int) { return QStringLiteral("/dev/pts/test"); };
    store.set(QStringLiteral("QX_Model"), QStringLiteral("5"));
    start();
    ASSERT_TRUE(tickUntil([&] { return link().ready(); }));

    constexpr int kWidth = 16;
    constexpr int kHeight = 6;
    // A 16 by 6 picture of one colour, so each summary should report 32 bytes, twice the width.
    const std::vector<std::uint8_t> picture(std::size_t(kWidth * kHeight * 3), 0x80);
    const QString path = dir.filePath(QStringLiteral("logo.bmp"));
    QString error;
    ASSERT_TRUE(SaveWholeFile(path, TrueColourBitmap(kWidth, kHeight, picture), error))
        << error.toStdString();
    ask.fileAnswers = {path};
    program->handle([&] { program->loader().mnuOpenLogoFile_Click(); });
    ask.okAnswers = {true};
    runTransfer([&] { program->download().mnuDownloadLogotoRam_Click(); });
    ASSERT_TRUE(tickUntil([&] { return generator->state().images.count(1) == 1; }));
    program->Form_Unload();

    QFile file(QDir(folder).filePath(AsRunLog::FileNameFor(time.now().date())));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QStringList lines =
        QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QRegularExpression summary(
        QStringLiteral(
            "^\\S+ \\S+ /dev/pts/test # pixel line (\\d+) of     BGW, %1 bytes, CRC-16 [0-9A-F]{4}$")
            .arg(kWidth * 2));
    QList<int> numbers;
    bool commandLogged = false;
    for (const QString& line : lines) {
        if (const QRegularExpressionMatch match = summary.match(line); match.hasMatch())
            numbers << match.captured(1).toInt();
        else
            EXPECT_LT(line.size(), 120) << "a pixel line written out: " << line.toStdString();
        commandLogged = commandLogged || line.endsWith(QStringLiteral("/dev/pts/test >     BGW"));
    }
    EXPECT_TRUE(commandLogged) << lines.join('\n').toStdString();
    // There must be exactly one summary per pixel line, numbered 1 to 6 in order.
    EXPECT_EQ(numbers, (QList<int>{1, 2, 3, 4, 5, 6})) << lines.join('\n').toStdString();
}
