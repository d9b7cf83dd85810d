/*
 * Checks that a PNG cut off mid-data is refused with the program's own message, and that the
 * decoder's warning ends up inside that message instead of on standard error. A Qt message handler
 * records everything that would otherwise print. The test also checks that DecoderWarnings
 * captures only warnings raised on its own thread.
 */
#include "image/DecoderWarnings.h"
#include "image/BitmapFile.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

using namespace hdv;

namespace {

// Filled by recordPrinted. PrintedMessages clears it when it is constructed, so each test sees
// only its own output.
QStringList g_printed;

void recordPrinted(QtMsgType, const QMessageLogContext&, const QString& message) {
    g_printed << message;
}

/// Stands in for standard error while a test runs.
struct PrintedMessages {
    // Installs the recorder and keeps the previous handler so the destructor can put it back, even
    // when an assertion fails early.
    PrintedMessages() : previous(qInstallMessageHandler(recordPrinted)) { g_printed.clear(); }
    ~PrintedMessages() { qInstallMessageHandler(previous); }
    QtMessageHandler previous;
};

} // namespace

TEST(DecoderWarnings, ACutPictureIsRefusedInTheProgramsWordsWithNothingPrintedBare) {
    // Noise, so that half the file ends inside the pixel data.
    QImage picture(64, 64, QImage::Format_RGB32);
    // A linear congruential step gives each pixel its own value, so the PNG stays large and
    // cutting it in half lands inside the compressed pixels.
    quint32 noise = 12345;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, noise = noise * 1103515245u + 12345u);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Keeps only the first half of the encoded bytes, so the file's header is valid but its data
    // ends early.
    file.write(png.left(png.size() / 2));
    file.close();

    const PrintedMessages printed;
    BitmapImage image;
    QString error;
    EXPECT_FALSE(LoadBitmapImage(path, image, error, {0, 0, 0}));
    EXPECT_TRUE(error.startsWith(QLatin1String("The picture cannot be read"))) << error.toStdString();
    // The decoder's own reason is kept in the message shown to the operator.
    EXPECT_TRUE(error.contains(QLatin1String("libpng")))
        << "the decoder's own reason is kept: " << error.toStdString();
    // Nothing may reach the recorder while loading, because the capture took the decoder's
    // warnings.
    EXPECT_TRUE(g_printed.isEmpty()) << g_printed.join(QLatin1Char('\n')).toStdString();

    // Only this thread's decoding is captured: another thread's warning at the same time still prints.
    {
        DecoderWarnings capture;
        // Joining before the check ensures the other thread's warning has been raised while the
        // capture is active.
        std::thread([] { qWarning("from another thread"); }).join();
        EXPECT_TRUE(capture.text().isEmpty());
    }
    // The other thread's warning went through the recorder, showing the capture did not take it.
    EXPECT_EQ(g_printed, QStringList{QStringLiteral("from another thread")});
}
