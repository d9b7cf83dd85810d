/*
 * Tests the logo upload: asking the operator, requesting the logo, receiving a monochrome or HD
 * reply through the real ReplyReceiver, converting samples to colours and saving a BMP. The
 * fixture extends TransferRig with a PortManager, the receiver and the LogoUpload under test. Each
 * 25 ms virtual tick runs the receiver's reply tick and then the upload's advance, while bytes fed
 * to the port reach the receiver at once through readyRead. consumers() routes what the receiver
 * sorts out: reply lines to a list, the monochrome stream to ProcessQxUpload, HD chunks to
 * CollectHdChunk and the HD end to Upload_YUV_2_RGB. Save paths are queued in advance as the
 * operator's file answers.
 */
#include "TransferRig.h"
#include "core/settings/MemorySettingsStore.h"
#include "image/BitmapWriter.h"
#include "image/LogoUpload.h"
#include "link/PortManager.h"
#include "link/ReplyReceiver.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace hdv;
using namespace hdv::test;

namespace {

// Records each requested operation and ignores its payload, so a test can see what a step asked
// for with no device behind it.
struct RecordingCommands final : CommandRequests {
    void request(Operation operation, QByteArray) override { operations << operation; }
    bool canSend() const override { return true; }
    QList<Operation> operations;
};

// An unreadable or missing file reads as empty, so checks on it fail instead of throwing.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads four bytes little-endian, walking from the highest byte down: 01 00 00 00 gives 1.
std::uint32_t U32(const QByteArray& bytes, int at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | std::uint8_t(bytes[at + i]);
    return v;
}

/// The words an HD device stores for a width x height image: the size in the first two words, then a
/// pattern of valid luma/chroma samples (16..240, never 0 or 255).
QByteArray HdWords(int width, int height) {
    // Each word becomes two bytes, so a 16 x 16 image is 512 bytes; the size words replace the
    // first two pixel words. For i = 2 the word is 256 * 90 + 42.
    QByteArray words;
    for (int i = 0; i < width * height; ++i) {
        int word = 256 * (16 + (i * 37) % 220) + (20 + (i * 11) % 200);
        if (i == 0)
            word = width - 1;
        if (i == 1)
            word = height - 1;
        words += char(word & 0xFF);
        words += char(word >> 8);
    }
    return words;
}

// The seven-byte marker, the words, then a 0xFF end byte.
QByteArray HdStream(const QByteArray& words) {
    return QByteArray("BGLOGO:") + words + char(0xFF);
}

/// The upload with the real receiver in front of it, as the window wires them.
class UploadTest : public ::testing::Test, protected TransferRig {
protected:
    UploadTest() {
        onTick = [this] {
            receiver.replyTick();
            upload.advance();
        };
        // Fed bytes reach the receiver without waiting for a tick; the HD tests rely on conversion
        // happening inside feed.
        QObject::connect(&port, &SerialPort::readyRead, [this] { receiver.portReadyRead(); });
        ask.okAnswers = {true};
    }
    ReplyConsumers consumers() {
        ReplyConsumers c;
        c.parseReply = [this](const QByteArray& line) { lines << line; };
        c.standardUpload = [this](const QByteArray& stream) { upload.ProcessQxUpload(stream); };
        c.hdChunk = [this](const QByteArray& chunk) { upload.CollectHdChunk(chunk); };
        c.hdUploadEnded = [this] { upload.Upload_YUV_2_RGB(); };
        return c;
    }
    // The returned path answers the next save dialog.
    QString saveTo(const QString& name) {
        const QString path = dir.filePath(name);
        ask.fileAnswers << path;
        return path;
    }
    void ticks(int n) { time.advanceTicks(n); }
    QString status() const { return form.link.lblUpLoadStatus.caption; }

    MemorySettingsStore store;
    Settings settings{store};
    RecordingCommands commands;
    std::unique_ptr<Timer> comInit = time.createTimer(QStringLiteral("tmrComInit"), 100);
    PortManager ports{state, session, form.menus, form.link, port, errors, settings, *comInit, commands};
    ReplyReceiver receiver{model, session, form.link, form.menus, form.transfer,
                           port,  ports,   commands,  errors,     consumers()};
    LogoUpload upload{
        state,
        model,
        session,
        LogoUpload::FormParts{form.link.lblUpLoadStatus, form.transfer.ProgressBar1, form.panel.NEGATE},
        errors,
        ask,
        images,
        commands,
        receiver,
        download,
        port,
        time};
    QList<QByteArray> lines;
};

} // namespace

TEST_F(UploadTest, StartAsksWithTheModelWordAndRequestsTheLogo) {
    struct Case {
        const char* name;
        int model;
        bool hd;
        bool ok;
        QString word;
    };
    // Models 4 and 15 both use the ZO4 word; only the HD flag selects RORU.
    for (const Case& c : {Case{"HD", 5, true, true, QStringLiteral("RORU")},
                          Case{"monochrome", 4, false, true, QStringLiteral("ZO4")},
                          Case{"cancelled", 15, false, false, QStringLiteral("ZO4")}}) {
        SCOPED_TRACE(c.name);
        // State from the previous case is reset so each case is judged on its own.
        session.endUploads();
        receiver.ReplyCountdown = 0;
        commands.operations.clear();
        ask.questions.clear();
        model.setModelNumber(c.model);
        model.setHdFlag(c.hd);
        // Primed to 77 so the HD case can show that starting an upload resets the count to 0.
        session.countHdUploadBytes(77);
        ask.okAnswers = {c.ok};
        upload.mnuUpLoadLogo_Click();
        ASSERT_EQ(ask.questions.size(), 1);
        EXPECT_EQ(ask.questions.first(),
                  qMakePair(QStringLiteral("Logo Upload"),
                            QStringLiteral("Recovered logos are subject to conversion losses.\r\n") + c.word +
                                QStringLiteral(" logo will be OFF during upload.")));
        // Compared as a std::vector: Qt 6.4's comparison of two empty lists passes null to memcmp.
        EXPECT_EQ(std::vector<Operation>(commands.operations.begin(), commands.operations.end()),
                  c.ok ? std::vector<Operation>{Operation::RetrieveLogo} : std::vector<Operation>{});
        EXPECT_EQ(session.uploading(LinkSession::Upload::Hd), c.ok && c.hd);
        EXPECT_EQ(session.uploading(LinkSession::Upload::Standard), c.ok && !c.hd);
        if (c.ok) {
            EXPECT_EQ(receiver.ReplyCountdown, LogoUpload::kUploadWaitTicks);
            EXPECT_EQ(status(), QStringLiteral("Waiting for Reply"));
        }
        if (c.ok && c.hd) {
            EXPECT_EQ(session.hdUploadBytes(), 0);
        }
    }
}

// The single-slot model is refused with an error frame; a held transfer is refused through the
// status line, before any question or request.
TEST_F(UploadTest, SingleSlotModelAndARunningTransferAreRefusedWithoutAQuestion) {
    model.setModelNumber(1);
    model.setHdFlag(false);
    upload.mnuUpLoadLogo_Click();
    EXPECT_EQ(errorText(), QStringLiteral("The ZO-1 does not support this operation."));
    EXPECT_EQ(errorTitle(), QStringLiteral("ZO-1: No Can Do"));

    model.setModelNumber(4);
    // The line stays held while this holder lives, up to the end of the test.
    const auto transfer = session.pauseForTransfer(); // a download holds the line
    upload.mnuUpLoadLogo_Click();
    EXPECT_EQ(status(), QStringLiteral("A transfer is already running."));
    EXPECT_TRUE(ask.questions.isEmpty());
    EXPECT_TRUE(commands.operations.isEmpty());
    EXPECT_FALSE(session.uploading(LinkSession::Upload::Standard));
}

TEST_F(UploadTest, MonochromeFieldsAreMergedInvertedIntoTheSlotAndSavedAsAOneBitFile) {
    model.setModelNumber(4);
    model.setHdFlag(false);
    state.SelectedLogo = 3;
    QByteArray data(2048, '\0');
    // Bytes from index 1 on follow i * 13 + 1 and differ from their neighbours; index 0 stays 0
    // and so inverts to 0xFF.
    for (int i = 1; i < 2048; ++i)
        data[i] = char(i * 13 + 1);
    const QString path = saveTo(QStringLiteral("uploaded.bmp"));
    upload.mnuUpLoadLogo_Click();
    port.feed("R" + QByteArray("SD") + data); // exactly 2051 bytes
    ticks(LogoUpload::kUploadWaitTicks);

    // The store is 64 rows of 32 bytes. The first field's 1024 bytes fill even rows from 62 down
    // to 0 (data[32] is row 60, at 1920), and the second fills odd rows from 63 down to 1, so its
    // last 32 bytes land in row 1, at 32; every byte is inverted.
    const ImageState::LogoBytes& store = images.LogoStore[3];
    EXPECT_EQ(store[1984], 0xFF) << "the first byte is row 62's first, inverted";
    EXPECT_EQ(store[1920], std::uint8_t(data[32]) ^ 0xFF) << "row 60";
    EXPECT_EQ(store[2016], std::uint8_t(data[1024]) ^ 0xFF) << "the second field begins with row 63";
    EXPECT_EQ(store[32 + 5], std::uint8_t(data[2047 - 31 + 5]) ^ 0xFF) << "row 1 closes the second field";

    const QByteArray file = ReadAll(path);
    // 14 + 40 header bytes, an 8-byte palette and 2048 pixel bytes make 2110; the offset is 62,
    // the size 256 x 64, the palette black then white.
    ASSERT_EQ(file.size(), 2110);
    EXPECT_EQ(file.left(2), QByteArray("BM"));
    EXPECT_EQ(U32(file, 2), 2110u);
    EXPECT_EQ(U32(file, 10), 62u);
    EXPECT_EQ(U32(file, 18), 256u);
    EXPECT_EQ(U32(file, 22), 64u);
    EXPECT_EQ(file.mid(54, 8), QByteArray("\0\0\0\0\xFF\xFF\xFF\0", 8));
    // Byte 2046 is pixel byte 1984, where the store holds 0xFF; the saved file has 0x00 there,
    // while the negative view keeps the stored value.
    EXPECT_EQ(std::uint8_t(file[2046]), 0x00);
    EXPECT_EQ(status(), QStringLiteral("Done"));
    EXPECT_EQ(upload.saveMode(), LogoUpload::SaveMode::None);
    EXPECT_FALSE(session.uploading(LinkSession::Upload::Standard));

    BitmapImage image;
    QString error;
    ASSERT_TRUE(LoadBitmapImage(path, image, error)) << error.toStdString();
    EXPECT_EQ(image.headers.bitCount, 1);

    const QByteArray negative = OneBitLogoBitmap(store, true);
    EXPECT_EQ(std::uint8_t(negative[2046]), 0xFF) << "the negative view writes the stored bytes";
}

TEST_F(UploadTest, ShortOrUnmarkedMonochromeReplyStoresNothing) {
    model.setModelNumber(4);
    model.setHdFlag(false);
    state.SelectedLogo = 2;
    images.LogoStore[2].fill(0x5A);
    ask.fileAnswers << dir.filePath(QStringLiteral("never.bmp"));
    // The first reply lacks the SD marker after its first byte; the second has it at offset 10
    // instead. Both are 2052 bytes long.
    for (const QByteArray& reply :
         {QByteArray(2051, 'x'), QByteArray(10, 'y') + "SD" + QByteArray(2040, 'z')}) {
        // The upload is begun before each reply so the check shows ProcessQxUpload itself ends it.
        session.beginUpload(LinkSession::Upload::Standard);
        upload.ProcessQxUpload(reply);
        EXPECT_FALSE(session.uploading(LinkSession::Upload::Standard));
    }
    EXPECT_EQ(images.LogoStore[2][0], 0x5A);
    EXPECT_EQ(ask.fileAnswers.size(), 1) << "no save dialog";
}

TEST_F(UploadTest, UploadTargetsTheCurrentSlotWithinTheModelsSlots) {
    struct Case {
        int model;
        int selected;
        int target;
    };
    QByteArray reply = "RSD" + QByteArray(2048, '\x0F');
    // Slot 0 becomes 1, and a selection past the model's slots falls back to its last: 4 for
    // models 4 and 5, 1 for model 1, while model 15 keeps 9. 0x0F inverted reads 0xF0.
    for (const Case c : {Case{4, 0, 1}, Case{4, 9, 4}, Case{15, 9, 9}, Case{1, 3, 1}, Case{5, 7, 4}}) {
        images.LogoStore.assign(ImageState::kSlots, ImageState::LogoBytes{});
        model.setModelNumber(c.model);
        state.SelectedLogo = c.selected;
        upload.ProcessQxUpload(reply);
        EXPECT_EQ(images.LogoStore[std::size_t(c.target)][0], 0xF0) << c.model << " / " << c.selected;
    }
}

TEST(UploadConversionTest, SamplesBecomeColoursWithTheGainAndTheKeyForZeroSamples) {
    struct Case {
        const char* name;
        std::array<std::uint8_t, 4> samples; // Cb, Y0, Cr, Y1
        std::array<std::uint8_t, 6> bgr;     // first pixel, second pixel
    };
    const std::array<std::uint8_t, 3> key{7, 8, 9};
    // A zero Cb keys the first pixel and a zero Cr the second; neutral chroma at Y 128 gives 148
    // and Y 100 gives 116, the second pixel is scaled by Y1 / Y0 (50 / 100 of 116 is 58), and high
    // samples stop at 255.
    const QList<Case> cases{
        {"grey", {128, 128, 128, 128}, {148, 148, 148, 148, 148, 148}},
        {"first keyed", {0, 100, 128, 100}, {7, 8, 9, 116, 116, 116}},
        {"second keyed", {128, 16, 0, 50}, {19, 19, 19, 7, 8, 9}},
        {"limited", {240, 235, 240, 235}, {255, 138, 255, 255, 138, 255}},
        {"second scaled by Y1 / Y0", {128, 100, 128, 50}, {116, 116, 116, 58, 58, 58}},
    };
    for (const Case& c : cases) {
        // A 2 x 2 image: the first group is the size, the second the case.
        const std::vector<std::uint8_t> samples{
            1, 0, 1, 0, c.samples[0], c.samples[1], c.samples[2], c.samples[3]};
        std::vector<std::uint8_t> rgb;
        LogoUpload::ConvertSamples(samples, 2, 2, key, rgb);
        ASSERT_EQ(rgb.size(), 12u);
        EXPECT_EQ(std::vector<std::uint8_t>(rgb.begin() + 6, rgb.end()),
                  std::vector<std::uint8_t>(c.bgr.begin(), c.bgr.end()))
            << c.name;
    }
}

TEST_F(UploadTest, HdStreamIsConvertedTheMomentItsEndByteArrivesIntoAValidBitmap) {
    const QString path = saveTo(QStringLiteral("hd.bmp"));
    upload.mnuUpLoadLogo_Click();
    // 120 words are 240 bytes; the file is 54 + 20 x 20 = 454 bytes with an image size field of
    // 400.
    const QByteArray words = HdWords(6, 20); // rows of 18 bytes: padded to 20 in the file
    port.feed(HdStream(words));

    EXPECT_FALSE(session.uploading(LinkSession::Upload::Hd));
    EXPECT_EQ(session.hdUploadBytes(), 0);
    const QByteArray file = ReadAll(path);
    ASSERT_FALSE(file.isEmpty()) << "no further reply or tick was needed";
    EXPECT_EQ(U32(file, 2), std::uint32_t(file.size()));
    EXPECT_EQ(file.size(), 54 + 20 * 20);
    EXPECT_EQ(U32(file, 34), 400u);
    BitmapImage image;
    QString error;
    ASSERT_TRUE(LoadBitmapImage(path, image, error)) << error.toStdString();
    EXPECT_EQ(image.headers.width, 6);
    EXPECT_EQ(image.headers.height, 20);
    EXPECT_EQ(image.headers.bitCount, 24);

    // The expected pixels come from the same bytes, the end byte included, converted here
    // directly.
    std::vector<std::uint8_t> samples(words.begin(), words.end());
    samples.push_back(255);
    std::vector<std::uint8_t> rgb;
    LogoUpload::ConvertSamples(samples, 6, 20, {0, 0, 0}, rgb);
    // The file stores rows bottom-up: file row y holds converted row 19 - y, followed by two zero
    // padding bytes.
    for (int y = 0; y < 20; ++y) {
        const QByteArray expected(reinterpret_cast<const char*>(rgb.data()) + (19 - y) * 18, 18);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(image.row(y)), 18), expected) << "file row " << y;
        EXPECT_EQ(file.mid(54 + y * 20 + 18, 2), QByteArray(2, '\0'));
    }
    EXPECT_EQ(status(), QStringLiteral("Done"));
    EXPECT_TRUE(lines.isEmpty()) << "no part of the stream was parsed as a reply";
}

TEST_F(UploadTest, PausesShorterThanTheQuietTimeDoNotCutTheStream) {
    const QString path = saveTo(QStringLiteral("paused.bmp"));
    upload.mnuUpLoadLogo_Click();
    const QByteArray stream = HdStream(HdWords(16, 16));
    port.feed(stream.left(300));
    // One tick short of the quiet time, plus 50 supervision ticks, still leaves the HD upload
    // running.
    ticks(ReplyReceiver::kUploadQuietTicks - 1);
    for (int i = 0; i < 50; ++i)
        ports.supervisionTick();
    EXPECT_TRUE(session.uploading(LinkSession::Upload::Hd));
    // The rest of the stream, end byte included, completes the upload inside this feed.
    port.feed(stream.mid(300));
    EXPECT_EQ(upload.samples().size(), 0u) << "handed over and converted";
    EXPECT_FALSE(ReadAll(path).isEmpty());
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(ports.ticksSinceReply(), 0) << "the stream counts as a sign of life";
}

TEST_F(UploadTest, StreamsThatStopShortOrNeverComeEndTheUploadAndWriteNothing) {
    struct Case {
        const char* name;
        QByteArray bytes; // sent after the request
        QString error;
    };
    const QByteArray stream = HdStream(HdWords(16, 16));
    // 400 bytes less the seven-byte marker leave 393 of the 16 x 16 x 2 = 512 samples.
    const QList<Case> cases{
        {"broken off", stream.left(400),
         QStringLiteral("The logo stream ended after 393 of 512 samples; nothing is written.")},
        {"silent device", {}, QStringLiteral("The device sent no logo.")},
        {"no marker", QByteArray(300, 'q'), QStringLiteral("The device sent no logo.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Hidden again so each case's error frame is its own.
        form.error.frameError.visible = false;
        ask.okAnswers = {true};
        const QString path = saveTo(QStringLiteral("short.bmp"));
        upload.mnuUpLoadLogo_Click();
        if (!c.bytes.isEmpty())
            port.feed(c.bytes);
        ticks(LogoUpload::kUploadWaitTicks);
        EXPECT_FALSE(session.uploading(LinkSession::Upload::Hd)) << "the status poll may resume";
        EXPECT_EQ(errorText(), c.error);
        EXPECT_EQ(errorTitle(), QStringLiteral("Upload_YUV_2_RGB "));
        EXPECT_FALSE(QFile::exists(path));
        ask.fileAnswers.clear();
    }
}

TEST_F(UploadTest, JunkBeforeTheMarkerIsDropped) {
    const QString path = saveTo(QStringLiteral("junk.bmp"));
    upload.mnuUpLoadLogo_Click();
    // A reply line sent before the marker is dropped, and the image after it still decodes 16
    // wide.
    port.feed("Logo1,255,50,99,128,128,0,19,\r\n" + HdStream(HdWords(16, 16)));
    BitmapImage image;
    QString error;
    ASSERT_TRUE(LoadBitmapImage(path, image, error)) << error.toStdString();
    EXPECT_EQ(image.headers.width, 16);
}

TEST_F(UploadTest, StreamLongerThanTheLargestImageIsStoppedAndNothingIsWritten) {
    const QString path = saveTo(QStringLiteral("huge.bmp"));
    upload.mnuUpLoadLogo_Click();
    QByteArray words = HdWords(512, 512);
    // Pads the stream to 100 samples past kMaxSamples, so the upload stops during the feed.
    words += QByteArray(LogoUpload::kMaxSamples - words.size() + 100, '\x40');
    port.feed(HdStream(words));
    EXPECT_FALSE(session.uploading(LinkSession::Upload::Hd));
    EXPECT_TRUE(errorText().startsWith(QStringLiteral("The logo stream is longer than the largest image")));
    EXPECT_EQ(errorTitle(), QStringLiteral("Upload_YUV_2_RGB "));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(ask.fileAnswers.size(), 1) << "no save dialog";
}

TEST_F(UploadTest, SilentMonochromeUploadReleasesTheLink) {
    model.setModelNumber(4);
    model.setHdFlag(false);
    upload.mnuUpLoadLogo_Click();
    // The upload holds for one tick less than the wait and ends on the last one, with the receive
    // threshold back at its default.
    ticks(LogoUpload::kUploadWaitTicks - 1);
    EXPECT_TRUE(session.uploading(LinkSession::Upload::Standard));
    ticks(1);
    EXPECT_FALSE(session.uploading(LinkSession::Upload::Standard));
    EXPECT_EQ(status(), QStringLiteral("No reply from the device."));
    EXPECT_EQ(receiver.ReceiveThreshold, ReplyReceiver::kReceiveThreshold);
}

TEST_F(UploadTest, SavingWithoutANameOrToAnUnwritablePlaceWritesNothing) {
    images.LogoStore[1].fill(0x11);
    state.SelectedLogo = 1;
    model.setModelNumber(4);
    // An empty answer ends with "no file selected", no save mode and the progress bar hidden.
    ask.fileAnswers << QString();
    upload.ProcessQxUpload("RSD" + QByteArray(2048, '\0'));
    EXPECT_EQ(status(), QStringLiteral("no file selected"));
    EXPECT_EQ(upload.saveMode(), LogoUpload::SaveMode::None);
    EXPECT_FALSE(form.transfer.ProgressBar1.visible);

    // The folders do not exist, so the write fails, the error names the path and no file appears.
    const QString unwritable = dir.filePath(QStringLiteral("missing/folder/logo.bmp"));
    ask.fileAnswers << unwritable;
    upload.ProcessQxUpload("RSD" + QByteArray(2048, '\0'));
    EXPECT_EQ(errorTitle(), QStringLiteral("mnuSaveLogoDisk"));
    EXPECT_TRUE(errorText().contains(unwritable));
    EXPECT_FALSE(QFileInfo::exists(unwritable));
    EXPECT_EQ(upload.saveMode(), LogoUpload::SaveMode::None);
}

TEST_F(UploadTest, RepliesCompletedDuringATransferLeaveItsQueuedOutputAlone) {
    // With no driver buffer all 500 bytes count as queued, so a purge would show in bytesToWrite.
    port.driverBuffer = 0;
    port.write(QByteArray(500, 'L')); // a line of the download still on its way
    // Held in an optional so that reset() can end the transfer partway through the test.
    std::optional transfer(session.pauseForTransfer());
    port.feed("BGERA image 1 erased\r\n");
    ticks(2);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(port.purges, 0);
    EXPECT_GT(port.bytesToWrite(), 0);

    transfer.reset();
    port.feed("BGERA image 1 erased\r\n");
    ticks(2);
    EXPECT_EQ(port.purges, 1) << "outside a transfer the queues are purged as before";
}

TEST_F(UploadTest, EveryUploadEndsOnceAndSaysHowAndTheLineIsFreeAfterwards) {
    using End = LogoUpload::UploadEnd;
    struct Case {
        const char* name;
        int model;
        bool ok;
        std::function<void()> drive; // what happens after the request
        End end;
        QString status; // the status line at the end, when it tells
    };
    const QByteArray stream = HdStream(HdWords(16, 16));
    // Each row gives the model, the operator's answer, what happens after the request, and the one
    // end expected; getLogo returns true even when nothing is requested.
    const QList<Case> cases{
        {"no upload on the model", 1, true, [] {}, End::NothingRequested, {}},
        {"declined", 5, false, [] {}, End::NothingRequested, {}},
        {"HD logo saved", 5, true, [&] { port.feed(stream); }, End::Received, QStringLiteral("Done")},
        {"HD stream without its marker",
         5,
         true,
         [&] {
             port.feed(QByteArray(300, 'q'));
             ticks(LogoUpload::kUploadWaitTicks);
         },
         End::NoLogo,
         {}},
        {"silent monochrome device", 4, true, [&] { ticks(LogoUpload::kUploadWaitTicks); }, End::NoLogo,
         QStringLiteral("No reply from the device.")},
        {"monochrome stream too short", 4, true,
         [&] {
             port.feed(QByteArray(100, 'm'));
             ticks(LogoUpload::kUploadWaitTicks);
         },
         End::NoLogo, QStringLiteral("Data stream too short: 100 Bytes of 2052.")},
        // The receiver ends a stream only on an open port and a ready link; before, the line stayed held.
        {"port closed in the stream", 5, true,
         [&] {
             port.feed(stream.left(300));
             port.close();
             ticks(1);
         },
         End::NoLogo, QStringLiteral("The port closed during the upload.")},
        {"link never ready again", 5, true,
         [&] {
             session.setReady(false);
             // One tick past kUploadLimitMs at 25 ms per tick, while the link is not ready.
             ticks(int(LogoUpload::kUploadLimitMs / 25) + 1);
             session.setReady(true);
         },
         End::NoLogo,
         QStringLiteral("The upload did not end within %1 s.").arg(LogoUpload::kUploadLimitMs / 1000)},
    };
    QList<End> ends;
    // Collects every end reported, so a doubled or missing finished signal shows.
    QObject::connect(&upload, &LogoUpload::finished, [&ends](End end) { ends << end; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ends.clear();
        // Reopened each case, as one case closes the port.
        port.open(1);
        model.setModelNumber(c.model);
        model.setHdFlag(c.model == 5);
        ask.okAnswers = {c.ok};
        ask.fileAnswers = {dir.filePath(QStringLiteral("ends.bmp"))};
        EXPECT_TRUE(upload.getLogo());
        // While an upload runs, a second getLogo is refused and says so on the status line.
        if (upload.busy()) {
            EXPECT_FALSE(upload.getLogo()) << "a second upload is refused while one runs";
            EXPECT_EQ(status(), QStringLiteral("A transfer is already running."));
        }
        c.drive();
        EXPECT_EQ(ends, QList<End>{c.end}) << "once";
        EXPECT_FALSE(upload.busy());
        EXPECT_FALSE(session.uploading()) << "the status poll may resume";
        if (!c.status.isEmpty()) {
            EXPECT_EQ(status(), c.status);
        }
    }
}

TEST(BitmapWriterTest, TrueColourRowsArePaddedAndTheSizeFieldIsTheFileSize) {
    struct Case {
        int width;
        int height;
        int stride;
    };
    // Strides are width x 3 rounded up to 4: 6 becomes 8, 12 stays, 15 becomes 16, 390 becomes
    // 392.
    for (const Case c : {Case{2, 3, 8}, Case{4, 1, 12}, Case{5, 2, 16}, Case{130, 2, 392}}) {
        std::vector<std::uint8_t> rgb(std::size_t(c.width * c.height * 3));
        for (std::size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = std::uint8_t(i + 1);
        const QByteArray file = TrueColourBitmap(c.width, c.height, rgb);
        ASSERT_EQ(file.size(), 54 + c.stride * c.height) << c.width;
        // Checks the file size, the pixel offset 54, the 40-byte info header and the image size,
        // then that the header parser accepts the result.
        EXPECT_EQ(U32(file, 2), std::uint32_t(file.size()));
        EXPECT_EQ(U32(file, 10), 54u);
        EXPECT_EQ(U32(file, 14), 40u);
        EXPECT_EQ(U32(file, 34), std::uint32_t(c.stride * c.height));
        // The file's first row is the image's last.
        EXPECT_EQ(std::uint8_t(file[54]), rgb[std::size_t((c.height - 1) * c.width * 3)]);
        const BitmapHeaders headers = ParseBitmapHeaders(file, file.size());
        EXPECT_TRUE(BitmapRefusal(headers).isEmpty()) << BitmapRefusal(headers).toStdString();
    }
}
