#include "core/settings/MemorySettingsStore.h"
#include "core/time/VirtualTime.h"
#include "link/ReplyReceiver.h"
#include "support/FakeSerialPort.h"

#include <gtest/gtest.h>

namespace hdv::test {
namespace {

struct NoCommands final : CommandRequests {
    void request(Operation, QByteArray) override {}
    bool canSend() const override { return true; }
};

/// The receiver on a ready link, fed by a fake port.
struct Receiver {
    Receiver() {
        port.present = {1};
        port.open(1);
        session.setReady(true);
        ReplyConsumers consumers;
        consumers.parseReply = [this](const QByteArray& line) { lines << line; };
        receiver = std::make_unique<ReplyReceiver>(model, session, form.link, form.menus, form.transfer, port,
                                                   ports, commands, errors, consumers);
    }
    void tick() { receiver->replyTick(); }

    SharedState state;
    DeviceModel model;
    MainForm form = DesignMainForm();
    MemorySettingsStore store;
    Settings settings{store};
    ErrorFrame errors{form.error};
    FakeSerialPort port;
    VirtualTime time;
    std::unique_ptr<Timer> comInit = time.createTimer(QStringLiteral("tmrComInit"), 100);
    NoCommands commands;
    LinkSession session{form.link, state};
    PortManager ports{state, session, form.menus, form.link, port, errors, settings, *comInit, commands};
    std::unique_ptr<ReplyReceiver> receiver;
    QList<QByteArray> lines;
};

// A device (or line noise) that never leaves a quiet gap: at about 13 MB/s the buffer grew without end.
// One second of such a flood here.
// What waits for completion stays bounded, the operator hears of it once, and once the line pauses the
// next reply is read as usual.
TEST(ReplyFlood, AFloodWithoutPausesKeepsTheReplyBufferBoundedAndTheLinkWorking) {
    Receiver r;
    const QByteArray noise(330000, '\x5a'); // what 13 MB/s brings in one 25 ms tick
    qsizetype largest = 0;
    for (int tick = 0; tick < 40; ++tick) {
        r.port.feed(noise);
        r.receiver->portReadyRead();
        r.tick();
        largest = std::max(largest, r.receiver->replyBuffer().size());
    }
    EXPECT_LE(largest, 2 * ReplyReceiver::kLongestReply);
    EXPECT_EQ(r.form.error.lblErrMsg.caption.count(QStringLiteral("without a pause")), 1)
        << r.form.error.lblErrMsg.caption.toStdString();
    EXPECT_TRUE(r.port.isOpen());

    // The flood stops: what was kept of it completes, and a reply after it is read.
    for (int tick = 0; tick < 4; ++tick)
        r.tick();
    r.lines.clear();
    r.port.feed("QX-15 v1.2 rev A\r");
    r.receiver->portReadyRead();
    for (int tick = 0; tick < 4; ++tick)
        r.tick();
    EXPECT_EQ(r.lines, QList<QByteArray>{"QX-15 v1.2 rev A"});
}

} // namespace
} // namespace hdv::test
