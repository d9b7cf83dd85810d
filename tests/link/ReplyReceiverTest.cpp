/*
 * Checks ReplyReceiver using a FakeSerialPort, a VirtualTime timer, a real PortManager and
 * LinkSession, and a RecordingCommands that logs each requested operation. Bytes fed to the fake
 * port raise readyRead, which the fixture passes to portReadyRead. Tests call replyTick and
 * pollTick by hand, so every count of ticks is exact. The consumers record parsed lines, standard
 * uploads and HD chunks, so each test can see where the incoming bytes ended up.
 */
#include "link/ReplyReceiver.h"
#include "core/settings/MemorySettingsStore.h"
#include "core/time/VirtualTime.h"
#include "support/FakeSerialPort.h"

#include <gtest/gtest.h>

using namespace hdv;

namespace {

// Sending is always allowed, and each request's payload is ignored.
struct RecordingCommands final : CommandRequests {
    void request(Operation operation, QByteArray) override { operations << operation; }
    bool canSend() const override { return true; }
    QList<Operation> operations;
};

class ReplyReceiverTest : public ::testing::Test {
protected:
    ReplyReceiverTest() {
        // The port is opened and the session marked ready before the receiver is built, so it
        // starts on a live link.
        port.present = {1};
        port.open(1);
        session.setReady(true);
        ReplyConsumers consumers;
        consumers.parseReply = [this](const QByteArray& line) { lines << line; };
        consumers.standardUpload = [this](const QByteArray& stream) { uploads << stream; };
        consumers.hdChunk = [this](const QByteArray& chunk) { chunks << chunk; };
        receiver = std::make_unique<ReplyReceiver>(model, session, form.link, form.menus, form.transfer, port,
                                                   ports, commands, errors, consumers);
        QObject::connect(&port, &SerialPort::readyRead, [this] { receiver->portReadyRead(); });
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i)
            receiver->replyTick();
    }

    SharedState state;
    DeviceModel model;
    MainForm form = DesignMainForm();
    MemorySettingsStore store;
    Settings settings{store};
    ErrorFrame errors{form.error};
    test::FakeSerialPort port;
    VirtualTime time;
    std::unique_ptr<Timer> comInit = time.createTimer(QStringLiteral("tmrComInit"), 100);
    RecordingCommands commands;
    LinkSession session{form.link, state};
    // PortManager keeps references to members declared above it, so this order of declaration must
    // be kept.
    PortManager ports{state, session, form.menus, form.link, port, errors, settings, *comInit, commands};
    std::unique_ptr<ReplyReceiver> receiver;
    QList<QByteArray> lines;
    QList<QByteArray> uploads;
    QList<QByteArray> chunks;
};

} // namespace

TEST_F(ReplyReceiverTest, ReplyIsCompleteAfterTwoQuietTicksAndCutAtCarriageReturns) {
    // Cutting at each carriage return leaves the trailing "\n" as a line of its own.
    port.feed("QX-15 v1.2 rev A\r\n");
    ticks(1);
    EXPECT_TRUE(lines.isEmpty());
    ticks(1);
    EXPECT_EQ(lines, (QList<QByteArray>{"QX-15 v1.2 rev A", "\n"}));
    EXPECT_EQ(form.link.txtCom.backColour, colours::Green);
    EXPECT_TRUE(form.menus.mnuUpLoadLogo.enabled);
    // After a complete reply the port is purged once and PortManager's count of ticks since a
    // reply goes back to 0.
    EXPECT_EQ(port.purgeCount, 1);
    EXPECT_EQ(ports.ticksSinceReply(), 0);
}

TEST_F(ReplyReceiverTest, EmptyLinesBetweenCarriageReturnsArePassedToo) {
    // Two carriage returns in a row give an empty line, but the final carriage return adds no
    // empty line after "third".
    port.feed("first line\r\rthird\r");
    ticks(2);
    EXPECT_EQ(lines, (QList<QByteArray>{"first line", "", "third"}));
}

TEST_F(ReplyReceiverTest, ShortAnswersAreNeverParsed) {
    // Eight waiting bytes are too few, however many ticks pass; the three added later bring the
    // total to 11.
    port.feed("12345678");
    ticks(10);
    EXPECT_TRUE(lines.isEmpty()) << "fewer than 11 waiting bytes wake nothing";
    port.feed("abc");
    ticks(2);
    EXPECT_EQ(lines, QList<QByteArray>{"12345678abc"}) << "once 11 bytes wait, all of them form the reply";
}

TEST_F(ReplyReceiverTest, BannerRepliesWaitOneTickLonger) {
    // A reply containing "(C)" is still incomplete after two quiet ticks and is passed on at the
    // third.
    port.feed("(C) 2026 Banner text");
    ticks(2);
    EXPECT_TRUE(lines.isEmpty());
    ticks(1);
    EXPECT_EQ(lines.size(), 1);
}

TEST_F(ReplyReceiverTest, StandardUploadNeedsAtLeast2051Bytes) {
    // The 2051-byte stream is handed to standardUpload, and the 2050-byte one is refused with the
    // short-stream status.
    for (int length : {2051, 2050}) {
        session.beginUpload(LinkSession::Upload::Standard);
        receiver->ReplyCountdown = 500;
        port.feed(QByteArray(length, 'x'));
        // 19 ticks and then 1 make 20, and by then the upload must be over whichever length was
        // sent.
        ticks(19);
        EXPECT_TRUE(uploads.isEmpty() || uploads.size() == 1);
        ticks(1);
        EXPECT_FALSE(session.uploading(LinkSession::Upload::Standard));
    }
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads.first().size(), 2051);
    EXPECT_EQ(form.link.lblUpLoadStatus.caption,
              QStringLiteral("Data stream too short: 2050 Bytes of 2052."));
    // Upload bytes never reach parseReply.
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(ReplyReceiverTest, HdUploadIsHandedOverInChunksUntilTheEndMarker) {
    int ended = 0;
    // The consumers are given in order: parseReply, standardUpload, hdChunk, then the end
    // callback; the first two are left empty here.
    receiver = std::make_unique<ReplyReceiver>(
        model, session, form.link, form.menus, form.transfer, port, ports, commands, errors,
        ReplyConsumers{{}, {}, [this](const QByteArray& chunk) { chunks << chunk; }, [&] { ++ended; }});
    session.beginUpload(LinkSession::Upload::Hd);
    QByteArray stream(300, 'p');
    // The closing 0xFF is the end marker, and feed handles it without any ticks.
    stream.append('\xff');
    port.feed(stream);
    EXPECT_FALSE(session.uploading(LinkSession::Upload::Hd));
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(session.hdUploadBytes(), 0);
    // More than one chunk shows the data is handed over in pieces, and their join equals the
    // stream including the marker.
    ASSERT_GE(chunks.size(), 2);
    QByteArray joined;
    for (const QByteArray& chunk : chunks)
        joined += chunk;
    EXPECT_EQ(joined, stream);
}

TEST_F(ReplyReceiverTest, StatusPollCyclesThroughBannerSettingsAndTime) {
    // Over 255 poll ticks the requests cycle through banner, settings and time, then begin again
    // with banner.
    for (int i = 0; i < 51 * 5; ++i)
        receiver->pollTick();
    EXPECT_EQ(commands.operations, (QList<Operation>{Operation::RetrieveBanner, Operation::RetrieveSettings,
                                                     Operation::RetrieveTime, Operation::RetrieveBanner}));
    commands.operations.clear();
    const auto poll = [this] {
        for (int i = 0; i < 51 * 4; ++i)
            receiver->pollTick();
    };
    for (const auto kind : {LinkSession::Upload::Standard, LinkSession::Upload::Hd}) {
        session.beginUpload(kind);
        poll();
        session.endUpload(kind);
    }
    session.setTerminalPaused(true);
    poll();
    session.setTerminalPaused(false);
    {
        // The pause lasts as long as this object exists and ends when the inner scope closes.
        const auto transfer = session.pauseForTransfer();
        poll();
    }
    EXPECT_TRUE(commands.operations.isEmpty())
        << "no poll while an upload, a transfer or the terminal holds the line";
}

TEST_F(ReplyReceiverTest, WriteFailureClosesThePortAndIsShown) {
    // A write failure closes the port and shows the transmit-buffer message.
    receiver->MSComm1_OnComm(PortEvent::WriteFailed, QString());
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(form.error.frameError.caption, QStringLiteral("Mscomm1_OnComm"));
    EXPECT_EQ(form.error.lblErrMsg.caption, QStringLiteral("Transmit Buffer Full"));
    // Reopening and dismissing the frame lets the next check tell whether a framing event shows
    // anything.
    port.open(1);
    errors.cmdErrOK_Click();
    receiver->MSComm1_OnComm(PortEvent::Framing, QString());
    EXPECT_FALSE(form.error.frameError.visible) << "other line events are not shown";
}

TEST_F(ReplyReceiverTest, UnansweredLogoRequestGivesTheLineBack) {
    session.beginUpload(LinkSession::Upload::Standard);
    // With 500 on the countdown, the upload is still waiting after 499 quiet ticks and gives up on
    // the 500th.
    receiver->ReplyCountdown = 500;
    ticks(499);
    EXPECT_TRUE(session.uploading(LinkSession::Upload::Standard));
    ticks(1);
    EXPECT_FALSE(session.uploading(LinkSession::Upload::Standard));
    EXPECT_EQ(form.link.lblUpLoadStatus.caption, QStringLiteral("No reply from the device."));
    // Once the upload has ended, 51 poll ticks bring the first banner request again.
    for (int i = 0; i < 51; ++i)
        receiver->pollTick();
    EXPECT_EQ(commands.operations, QList<Operation>{Operation::RetrieveBanner})
        << "the status poll runs again";
}
