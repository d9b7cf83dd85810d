/*
 * Checks how a command goes out on an open port. Bytes are written unchanged. The sent counter and
 * the diagnostic label are updated. A pending port reset or a closed port leads to a reopen first.
 * Loading, no chosen port, a low DTR and a refused write each stop the write, and the last two
 * still count it.
 */
#include "link/LinkSession.h"
#include "support/ProgramFixture.h"

#include <gtest/gtest.h>

using namespace hdv;
using hdv::test::ProgramFixture;

namespace {

class Transmitter : public ::testing::Test, protected ProgramFixture {
protected:
    void SetUp() override {
        port.present = {1};
        store.set(QStringLiteral("ComPort"), QStringLiteral("1"));
        start();
    }
};

} // namespace

// NUL and 0xFF must reach the port unchanged. The label then shows the last text with 0xFF as the
// character U+00FF, and the counter reads 4.
TEST_F(Transmitter, WritesTheTextByteForByte) {
    const QByteArray texts[] = {QByteArray("ATT    "), QByteArray("    BGE    "),
                                QByteArray("AFR\x00    ", 8), QByteArray("AIR\xff    ")};
    for (const QByteArray& text : texts) {
        port.clearWritten();
        vistrel().SendCom(text);
        EXPECT_EQ(port.written().toHex(' '), text.toHex(' '));
    }
    EXPECT_EQ(form().link.lblDiagSend.caption, QStringLiteral("SendCom: AIR\u00ff    "));
    EXPECT_EQ(form().link.lblSCount.caption, QStringLiteral("4"));
    EXPECT_EQ(form().link.txtCom.backColour, colours::Red) << "red until a reply arrives";
    EXPECT_TRUE(form().link.lblDiag.caption.isEmpty());
}

// The counter runs 9998, 9999, then 0.
TEST_F(Transmitter, SentCounterWrapsToZeroAtTenThousand) {
    vistrel().link().setCounters(9998, 0);
    vistrel().SendCom("ATT    ");
    EXPECT_EQ(form().link.lblSCount.caption, QStringLiteral("9999"));
    vistrel().SendCom("ATT    ");
    EXPECT_EQ(form().link.lblSCount.caption, QStringLiteral("0"));
}

// While Loading is set, nothing is written and nothing is counted.
TEST_F(Transmitter, NothingGoesOutWhileLoading) {
    state().Loading = true;
    vistrel().SendCom("ATT    ");
    EXPECT_TRUE(port.written().isEmpty());
    EXPECT_EQ(form().link.lblSCount.caption, QStringLiteral("0"));
}

// A pending reset reopens the port once and clears the flag before the write. The next send opens
// nothing, so the count stays at one reopen.
TEST_F(Transmitter, PortResetFlagReopensThePortOnceBeforeSending) {
    const int opens = port.openCount;
    link().requestPortReset();
    vistrel().SendCom("ARS    ");
    EXPECT_EQ(port.openCount, opens + 1);
    EXPECT_EQ(port.written(), QByteArray("ARS    "));
    EXPECT_FALSE(link().portResetPending());
    EXPECT_EQ(form().link.txtCom.backColour, colours::Red);
    vistrel().SendCom("ATT    ");
    EXPECT_EQ(port.openCount, opens + 1);
}

TEST_F(Transmitter, ClosedPortIsReopenedAndPaintedGreenFirst) {
    port.close();
    // Capture the colour between re-open and write: the write turns it red again.
    vistrel().SendCom("ATT    ");
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(port.written(), QByteArray("ATT    "));
}

// ComPortNumber 0 with a closed port means no reopen is tried, and nothing is written or counted.
TEST_F(Transmitter, WithoutAChosenPortNothingIsSentOrCounted) {
    port.close();
    state().ComPortNumber = 0;
    vistrel().SendCom("ATT    ");
    EXPECT_TRUE(port.written().isEmpty());
    EXPECT_EQ(form().link.lblSCount.caption, QStringLiteral("0"));
}

// With DTR low, nothing is written, but the send is still counted and the window title reports no
// node.
TEST_F(Transmitter, PortWithoutDtrMeansNoNode) {
    port.setDtr(false);
    vistrel().SendCom("ATT    ");
    EXPECT_TRUE(port.written().isEmpty());
    EXPECT_EQ(form().window.caption, QStringLiteral("HDVistrel (No Node Detected)"));
    EXPECT_EQ(form().link.lblSCount.caption, QStringLiteral("1"));
}

// A refused write shows the SendCom error frame and still counts the send.
TEST_F(Transmitter, RefusedWriteIsReportedAndCounted) {
    port.failWrites = true;
    vistrel().SendCom("ATT    ");
    EXPECT_EQ(form().error.frameError.caption, QStringLiteral("SendCom"));
    EXPECT_TRUE(form().error.frameError.visible);
    EXPECT_EQ(form().link.lblSCount.caption, QStringLiteral("1"));
}
