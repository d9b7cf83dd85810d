#include "control/CommandBuilder.h"
#include "core/settings/MemorySettingsStore.h"
#include "core/time/VirtualTime.h"
#include "emulator/DeviceEmulator.h"
#include "emulator/LogoGenerator.h"
#include "image/BitmapWriter.h"
#include "image/LogoDownload.h"
#include "image/LogoLoader.h"
#include "image/LogoUpload.h"
#include "image/PixelConversion.h"
#include "link/PortManager.h"
#include "link/PortMap.h"
#include "link/QtSerialPortAdapter.h"
#include "link/ReplyParser.h"
#include "link/ReplyReceiver.h"
#include "link/Transmitter.h"
#include "support/ScriptedOperator.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

using namespace hdv;

namespace {

/// A cooperative wait's step against a real line: the line's events run, then one virtual tick passes.
class LinePump final : public EventPump {
public:
    explicit LinePump(VirtualTime& time) : m_time(time) {}
    void pump() override {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        m_time.advanceTicks(1);
        if (afterTick)
            afterTick();
    }
    std::function<void()> afterTick;

private:
    VirtualTime& m_time;
};

/// The transfer modules wired as the main window wires them, with the real serial stack, against the
/// emulated logo generator on a pseudo-terminal. Program timers run in virtual time.
class LogoTransfer : public ::testing::Test {
protected:
    void start(int model) {
        if (!device.open())
            GTEST_SKIP() << "no pseudo-terminal: " << device.errorString().toStdString();
        generator = std::make_unique<emu::LogoGenerator>(model);
        device.setResponder(generator.get());
        portMap.attach(PortMap::kAttachPort, device.slavePath());
        ASSERT_TRUE(port.open(PortMap::kAttachPort).ok());
        port.setDtr(true);
        state.ModelNumber = model;
        state.HdFlag = model == 5;
        state.LinkReady = true;
        state.SelectedLogo = 1;
        tick->setHandler([this] {
            if (state.TransferCountdown > 0)
                --state.TransferCountdown;
            receiver.replyTick();
            ports.supervisionTick();
        });
        tick->setEnabled(true);
        QObject::connect(&port, &SerialPort::readyRead, [this] { receiver.portReadyRead(); });
        heartbeat.start(5); // bounds every wait for line events
    }

    bool tickUntil(const std::function<bool()>& condition, int maxTicks = 800) {
        for (int i = 0; i < maxTicks && !condition(); ++i)
            pump.pump();
        return condition();
    }

    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QString error;
        EXPECT_TRUE(SaveWholeFile(path, bytes, error)) << error.toStdString();
        return path;
    }

    ReplyConsumers consumers() {
        ReplyConsumers c;
        c.parseReply = [this](const QByteArray& line) { parser.ParseReply(line); };
        c.standardUpload = [this](const QByteArray& stream) { upload.ProcessQxUpload(stream); };
        c.hdChunk = [this](const QByteArray& chunk) { upload.CollectHdChunk(chunk); };
        c.hdUploadEnded = [this] { upload.Upload_YUV_2_RGB(); };
        return c;
    }

    QTemporaryDir dir;
    emu::DeviceEmulator device;
    std::unique_ptr<emu::LogoGenerator> generator;
    PortMap portMap;
    QtSerialPortAdapter port{portMap};
    VirtualTime time;
    LinePump pump{time};
    QTimer heartbeat;
    MemorySettingsStore store;
    Settings settings{store};
    SharedState state;
    MainForm form = DesignMainForm();
    ErrorFrame errors{form.error};
    test::ScriptedOperator ask;
    Transmitter transmitter{state, form, port, errors, [] {}};
    std::function<void(const QByteArray&)> sendCom = [this](const QByteArray& text) {
        transmitter.SendCom(text);
    };
    CommandBuilder commands{state, form, settings, errors, sendCom, {}};
    std::unique_ptr<Timer> tick = time.createTimer(QStringLiteral("tmr_Delay"), 25);
    std::unique_ptr<Timer> comInit = time.createTimer(QStringLiteral("tmrComInit"), 100);
    PortManager ports{state, form, port, errors, settings, *comInit, commands};
    ReplyParser parser{state, form, settings, errors, {}};
    ReplyReceiver receiver{state, form, port, ports, commands, errors, consumers()};
    ImageState images;
    std::vector<std::int32_t> pixels;
    LogoLoader loader{state, form, settings, errors, ask, images};
    PixelConversion conversion{state, form, errors, images};
    LogoDownload download{state,   form,   errors,     ask,
                          images,  pixels, conversion, port,
                          sendCom, pump,   time,       DownloadHooks{[this] { ports.replyReceived(); }}};
    LogoUpload upload{state, form, errors, ask, images, commands, receiver, download};
};

/// Moderate colours in blocks two pixels wide, as the luma/chroma pairs carry them.
std::vector<std::uint8_t> TestPicture(int width, int height) {
    static const int colours[][3] = {
        {200, 100, 50}, {60, 160, 90}, {120, 120, 200}, {180, 180, 70}, {90, 40, 140}};
    std::vector<std::uint8_t> bgr;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int* c = colours[(x / 8 + y / 4) % 5];
            bgr.push_back(std::uint8_t(c[2]));
            bgr.push_back(std::uint8_t(c[1]));
            bgr.push_back(std::uint8_t(c[0]));
        }
    }
    return bgr;
}

} // namespace

TEST_F(LogoTransfer, HdLogoComesBackFromTheDeviceWithinTheConversionLosses) {
    start(5);
    constexpr int kWidth = 64;
    constexpr int kHeight = 24;
    const std::vector<std::uint8_t> picture = TestPicture(kWidth, kHeight);
    QString path = writeFile(QStringLiteral("station.bmp"), TrueColourBitmap(kWidth, kHeight, picture));
    ASSERT_EQ(loader.Read_File(path), 0) << form.error.lblErrMsg.caption.toStdString();

    ask.okAnswers = {true};
    download.mnuDownloadLogotoRam_Click();
    ASSERT_TRUE(tickUntil([&] {
        return form.error.lblErrMsg.caption.contains(QStringLiteral("downloaded and saved"));
    })) << form.error.lblErrMsg.caption.toStdString();
    EXPECT_TRUE(form.error.lblErrMsg.caption.contains(QStringLiteral("Image 1 is now erased.")));
    ASSERT_EQ(generator->state().images.count(1), 1u);
    EXPECT_EQ(generator->state().images.at(1).size(), 2 * kWidth * kHeight);
    EXPECT_FALSE(state.LinkPaused);

    const QString uploaded = dir.filePath(QStringLiteral("back.bmp"));
    ask.okAnswers = {true};
    ask.fileAnswers = {uploaded};
    upload.mnuUpLoadLogo_Click();
    ASSERT_TRUE(tickUntil([&] { return QFile::exists(uploaded); }))
        << form.link.lblUpLoadStatus.caption.toStdString();
    EXPECT_FALSE(state.HdUploadActive);

    BitmapImage image;
    QString error;
    ASSERT_TRUE(LoadBitmapImage(uploaded, image, error)) << error.toStdString();
    ASSERT_EQ(image.headers.width, kWidth);
    ASSERT_EQ(image.headers.height, kHeight);
    int worst = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The first two words of the top row carry the image's size, not colours.
            if (y == kHeight - 1 && x < 2)
                continue;
            for (int c = 0; c < 3; ++c) {
                const int original = picture[std::size_t(((kHeight - 1 - y) * kWidth + x) * 3 + c)];
                worst = std::max(worst, std::abs(int(image.row(y)[x * 3 + c]) - original));
            }
        }
    }
    EXPECT_LE(worst, 4);
}

TEST_F(LogoTransfer, MonochromeLogoComesBackBitForBit) {
    start(4);
    for (const int rows : {64, 32}) {
        SCOPED_TRACE(rows);
        // A one-bit file of the logo's own rows: black and white palette, 32 bytes a row, bottom row first.
        QByteArray file = OneBitLogoBitmap(ImageState::LogoBytes{}, true);
        QByteArray bits;
        for (int i = 0; i < rows * 32; ++i)
            bits += char((i * 29 + i / 32 * 3) & 0xFF);
        file.replace(62, bits.size(), bits);
        file.truncate(62 + bits.size());
        file[22] = char(rows);
        file[2] = char((62 + bits.size()) & 0xFF);
        file[3] = char((62 + bits.size()) >> 8);
        QString path = writeFile(QStringLiteral("mono%1.bmp").arg(rows), file);
        ASSERT_EQ(loader.Read_File(path), 0) << form.error.lblErrMsg.caption.toStdString();
        EXPECT_EQ(images.LogoHeight, rows);

        download.mnuDownloadLogotoRam_Click();
        EXPECT_FALSE(state.LinkPaused);
        ASSERT_TRUE(tickUntil([&] { return generator->state().images.count(1) == 1; }));

        const QString uploaded = dir.filePath(QStringLiteral("back%1.bmp").arg(rows));
        ask.okAnswers = {true};
        ask.fileAnswers = {uploaded};
        upload.mnuUpLoadLogo_Click();
        ASSERT_TRUE(tickUntil([&] { return QFile::exists(uploaded); }, 1200))
            << form.link.lblUpLoadStatus.caption.toStdString();

        QFile back(uploaded);
        ASSERT_TRUE(back.open(QIODevice::ReadOnly));
        const QByteArray returned = back.readAll();
        ASSERT_EQ(returned.size(), 2110);
        // A 32-row logo is the upper half of the device's 64 rows; the lower half comes back clear.
        const QByteArray upper = returned.mid(62 + (64 - rows) * 32);
        EXPECT_EQ(upper, bits);
        if (rows == 32) {
            EXPECT_EQ(returned.mid(62, 32 * 32), QByteArray(32 * 32, '\0'));
        }
        generator->state().images.clear();
    }
}

TEST_F(LogoTransfer, ClosingMidDownloadStillEndsTheImageAndTheDeviceListensAgain) {
    start(5);
    const std::vector<std::uint8_t> picture = TestPicture(128, 64);
    QString path = writeFile(QStringLiteral("large.bmp"), TrueColourBitmap(128, 64, picture));
    ASSERT_EQ(loader.Read_File(path), 0);
    device.clearReceived();
    pump.afterTick = [&] {
        if (device.received().size() > 2000)
            download.abortForShutdown();
    };
    download.PicToQX();
    pump.afterTick = nullptr;
    EXPECT_FALSE(download.busy());
    ASSERT_TRUE(tickUntil([&] {
        return form.error.lblErrMsg.caption.contains(QStringLiteral("transfer error"));
    })) << "the device ended its write mode and refused the short image";
    EXPECT_EQ(generator->state().images.count(1), 0u);
    const QString recognised = form.link.lblCount.caption;
    transmitter.SendCom("ARS    ");
    ASSERT_TRUE(tickUntil([&] { return form.link.lblCount.caption != recognised; }))
        << "settings reply parsed";
}
