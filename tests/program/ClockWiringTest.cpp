#include "core/messages/MessageLog.h"
#include "support/ProgramFixture.h"

#include <gtest/gtest.h>

using namespace hdv;
using hdv::test::ProgramFixture;

namespace {

class ClockWiring : public ::testing::Test, protected ProgramFixture {
protected:
    void SetUp() override {
        port.present = {1};
        store.set(QStringLiteral("ComPort"), QStringLiteral("1"));
        time.setNow(QDateTime(QDate(2026, 12, 4), QTime(14, 30, 0)));
        start();
        ticks(100); // the link is ready
    }
};

} // namespace

// The status poll's time reply reaches the drift label beside the window's clock, and a drift beyond the
// limit is noted in the window.
TEST_F(ClockWiring, TheDevicesTimeReplyShowsTheDriftAndWarns) {
    port.feed("Time=" + time.now().addSecs(-5).toString(QStringLiteral("HH:mm:ss")).toLatin1() +
              " FOT 0 PPS 25\r");
    ticks(3);
    const MainForm& f = vistrel().form();
    EXPECT_TRUE(f.link.lblClockDrift.caption.startsWith(QStringLiteral("Device clock 5.")))
        << f.link.lblClockDrift.caption.toStdString();
    EXPECT_TRUE(f.link.lblClockDrift.caption.endsWith(QStringLiteral("slow")));
    EXPECT_TRUE(f.error.frameError.visible);
    EXPECT_TRUE(f.error.lblErrMsg.caption.contains(QStringLiteral("Send Time and Date")))
        << f.error.lblErrMsg.caption.toStdString();
}

// A note of the clock check is logged as a note, not as an error; a device confirmation as a task done.
TEST_F(ClockWiring, NotesAndConfirmationsAreLoggedByTheirKind) {
    port.feed("Time=" + time.now().addSecs(-5).toString(QStringLiteral("HH:mm:ss")).toLatin1() +
              " FOT 0 PPS 25\r");
    ticks(3);
    port.feed("BGCLK clock set\r");
    ticks(3);
    vistrel().logNote(QStringLiteral("Port access"), QStringLiteral("join the dialout group"));
    const QList<LoggedMessage>& log = vistrel().messages().entries();
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log[0].kind, MessageKind::Note) << log[0].text.toStdString();
    EXPECT_EQ(log[1].kind, MessageKind::TaskDone) << log[1].text.toStdString();
    EXPECT_EQ(log[2].kind, MessageKind::Note);
}
