/*
 * Runs the program against the emulated generator behind a real ser2net on the loopback, once for
 * each server mode from the instantiations: a raw byte stream and Telnet COM-port control. SetUp
 * skips when the ser2net program cannot be found or the emulator cannot open, starts the server on
 * the emulator's pseudo-terminal, points the program's attach port at the server's address through
 * the port map, then starts the program and waits for the link. The tests cover the status poll
 * and a Take, a logo down and back on one connection, and a server restart recovered by the
 * program's re-open loop. A separate suite, run only with COM-port control, reads the
 * pseudo-terminal's settings to check the line the client set.
 */
#include "control/ControlPanel.h"
#include "image/BitmapFile.h"
#include "image/BitmapWriter.h"
#include "image/LogoDownload.h"
#include "image/LogoLoader.h"
#include "image/LogoUpload.h"
#include "link/NetworkPort.h"
#include "support/EmulatedDeviceFixture.h"
#include "support/Ser2NetServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace hdv;
using test::Ser2NetServer;

namespace {

/// The whole program against the emulated logo generator behind the real ser2net on the loopback: the
/// program's port 16 is the terminal server's network port, the server's serial device the emulator's
/// pseudo-terminal. Once as a raw byte stream, once with the Telnet COM-port control.
class TerminalServer : public ::testing::TestWithParam<Ser2NetServer::Mode>,
                       protected test::EmulatedDeviceFixture {
protected:
    // An empty program path means ser2net was not found, so the suite skips rather than fails.
    void SetUp() override {
        if (Ser2NetServer::program().isEmpty())
            GTEST_SKIP() << Ser2NetServer::kMissing;
        QString reason;
        if (!openDevice(5, reason))
            GTEST_SKIP() << reason.toStdString();
        // The server serves the emulator's pseudo-terminal in the mode this instance was built
        // with.
        ASSERT_TRUE(server.start(GetParam(), device.slavePath(), reason)) << reason.toStdString();
        // Mapping the attach port to the server's address makes the program's port open a network
        // connection instead of a serial device.
        portMap.attach(PortMap::kAttachPort, server.url());
        store.set(QStringLiteral("QX_Model"), QStringLiteral("5"));
        start();
        // A failed open leaves its reason in the error caption, which is printed with the failure.
        ASSERT_TRUE(port.isOpen()) << form().error.lblErrMsg.caption.toStdString();
        ASSERT_TRUE(tickUntil([&] { return link().ready(); }));
    }

    Ser2NetServer server;
};

/// Moderate colours in blocks, as the luma/chroma pairs carry them.
std::vector<std::uint8_t> TestPicture(int width, int height) {
    std::vector<std::uint8_t> bgr;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Two colours alternate every 8 columns and every 4 rows; channels are pushed blue,
            // green, red.
            const bool light = (x / 8 + y / 4) % 2 == 0;
            bgr.push_back(light ? 180 : 60);
            bgr.push_back(light ? 120 : 160);
            bgr.push_back(light ? 70 : 90);
        }
    }
    return bgr;
}

} // namespace

TEST_P(TerminalServer, StatusPollAndTakeReachTheDeviceAndItsAnswersComeBack) {
    device.clearReceived();
    ASSERT_TRUE(tickUntil([&] { return eventCount<ClockReport>() > 0; }, 400))
        << device.received().constData();
    const QByteArray polled = device.received();
    EXPECT_TRUE(polled.contains("ARC    BGS    ") && polled.contains("ARS    ")) << polled.constData();
    EXPECT_EQ(form().link.txtCom.backColour, colours::Green);
    EXPECT_EQ(form().link.lblFirmware.caption, QStringLiteral("Firmware: DO001D emulated firmware 1.00"));

    device.clearReceived();
    program->handle([&] { program->panel().optTAKE_Click(); });
    ASSERT_TRUE(tickUntil([&] { return generator->state().onAir; }));
    form().panel.optTAKE.backColour = colours::ButtonFace;
    ASSERT_TRUE(tickUntil([&] { return form().panel.optTAKE.backColour == colours::Green; }, 400))
        << "the device's own report shows the logo on air";
    EXPECT_EQ(device.received().count("ATT    "), 1);
    // Both modem lines are expected raised on the network port after the poll and the Take.
    EXPECT_TRUE(port.dtr());
    EXPECT_TRUE(port.rts());
}

/// What only the Telnet COM-port control does: a raw port leaves the server's line as it is configured.
using TerminalServerLineControl = TerminalServer;

TEST_P(TerminalServerLineControl, SetsTheServersLineTo9600N81) {
    const NetworkPort& network = adapter.network();
    // A nonzero rate means the server has reported its line speed back through COM-port control.
    ASSERT_TRUE(lineUntil([&] { return network.telnet().serverBaudRate() != 0; }))
        << "agreed: " << network.telnet().comPortAgreed();
    EXPECT_EQ(network.telnet().serverBaudRate(), 9600u);

    // The server's device was configured as 19200,E,7,2: the client's settings replaced it.
    const int line =
        ::open(QFile::encodeName(device.slavePath()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(line, 0);
    termios settings{};
    ASSERT_EQ(::tcgetattr(line, &settings), 0);
    ::close(line);
    // 9600 baud, 8 data bits, no parity and one stop bit must have replaced the 19200,E,7,2 the
    // server started with.
    EXPECT_EQ(::cfgetospeed(&settings), speed_t(B9600));
    EXPECT_EQ(settings.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(settings.c_cflag & PARENB, tcflag_t(0));
    EXPECT_EQ(settings.c_cflag & CSTOPB, tcflag_t(0));
}

TEST_P(TerminalServer, SmallHdLogoGoesDownAndComesBack) {
    constexpr int kWidth = 32;
    constexpr int kHeight = 16;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("station.bmp"));
    QString error;
    ASSERT_TRUE(SaveWholeFile(path, TrueColourBitmap(kWidth, kHeight, TestPicture(kWidth, kHeight)), error));
    ask.fileAnswers = {path};
    // Opened through the menu command; an empty error caption below is the sign the logo loaded.
    program->handle([&] { program->loader().mnuOpenLogoFile_Click(); });
    ASSERT_TRUE(form().error.lblErrMsg.caption.isEmpty()) << form().error.lblErrMsg.caption.toStdString();

    // The opening count before both transfers; it must not change, as one connection carries both.
    const int opens = port.opens();
    ask.okAnswers = {true};
    runTransfer([&] { program->download().mnuDownloadLogotoRam_Click(); });
    ASSERT_TRUE(tickUntil([&] { return generator->state().images.count(1) == 1; }));
    // Two bytes per pixel: 32 x 16 gives 1024 stored bytes.
    EXPECT_EQ(generator->state().images.at(1).size(), 2 * kWidth * kHeight);

    const QString uploaded = dir.filePath(QStringLiteral("back.bmp"));
    ask.okAnswers = {true};
    ask.fileAnswers = {uploaded};
    program->handle([&] { program->upload().mnuUpLoadLogo_Click(); });
    ASSERT_TRUE(tickUntil([&] { return QFile::exists(uploaded); }))
        << form().link.lblUpLoadStatus.caption.toStdString();
    BitmapImage image;
    ASSERT_TRUE(LoadBitmapImage(uploaded, image, error)) << error.toStdString();
    EXPECT_EQ(image.headers.width, kWidth);
    EXPECT_EQ(image.headers.height, kHeight);
    EXPECT_EQ(port.opens(), opens) << "one connection carried both transfers";
}

TEST_P(TerminalServer, ServerThatRestartsMidSessionIsReconnectedAsAnUnpluggedAdapterIs) {
    const int opens = port.opens();
    // Stopping the server drops the connection while the program is polling.
    server.stop();
    ASSERT_TRUE(lineUntil([&] {
        program->SendCom("ATT    "); // a write to a dropped connection also tells
        return !port.isOpen();
    })) << "the dropped connection closes the port";
    EXPECT_FALSE(link().ready());
    EXPECT_EQ(form().link.txtCom.backColour, colours::Red);
    // While the server is away, the re-open loop tries every 41 ticks and says why it cannot connect.
    time.advanceTicks(90);
    // The error names the loopback address the program failed to reach.
    EXPECT_TRUE(form().error.lblErrMsg.caption.contains(QStringLiteral("127.0.0.1")))
        << form().error.lblErrMsg.caption.toStdString();
    // Failed connection attempts leave the opening count unchanged.
    EXPECT_EQ(port.opens(), opens);

    QString reason;
    ASSERT_TRUE(server.restart(reason)) << reason.toStdString();
    // Recovery needs both a new opening and a ready link, within 400 ticks of the server's return.
    ASSERT_TRUE(tickUntil([&] { return port.opens() > opens && link().ready(); }, 400));
    device.clearReceived();
    const qsizetype reports = eventCount<ClockReport>();
    ASSERT_TRUE(tickUntil([&] { return eventCount<ClockReport>() > reports; }, 400))
        << "the poll is answered again";
    // After the reconnect a Take must reach the device again.
    program->handle([&] { program->panel().optTAKE_Click(); });
    EXPECT_TRUE(tickUntil([&] { return generator->state().onAir; }));
}

// Names each instance by its mode, so reports read Modes/TerminalServer.X/Raw or .../Rfc2217.
INSTANTIATE_TEST_SUITE_P(Modes, TerminalServer,
                         ::testing::Values(Ser2NetServer::Mode::Raw, Ser2NetServer::Mode::Rfc2217),
                         [](const ::testing::TestParamInfo<Ser2NetServer::Mode>& info) {
                             return info.param == Ser2NetServer::Mode::Raw ? std::string("Raw")
                                                                           : std::string("Rfc2217");
                         });
INSTANTIATE_TEST_SUITE_P(Rfc2217, TerminalServerLineControl, ::testing::Values(Ser2NetServer::Mode::Rfc2217));
