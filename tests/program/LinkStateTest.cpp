/*
 * Follows the link session's state through opening, a command, a reply, silence, a vanished port
 * and a transfer pause. Every stateChanged emission is recorded as a state with its reason. After
 * every program change, the fixture compares the port box colour with the colour for the current
 * state and counts each mismatch. Tests assert the current state, an ordered subsequence of the
 * recorded changes, or the last change with its port error text.
 */
#include "link/LinkSession.h"
#include "support/ProgramFixture.h"

#include <gtest/gtest.h>

using namespace hdv;
using hdv::test::ProgramFixture;

namespace {

// One recorded emission. Equality is defaulted, so the port error text and the silent seconds of
// the reason must both match.
struct Change {
    LinkState state;
    LinkReason reason;
    bool operator==(const Change&) const = default;
};

// Lets gtest print a Change in failure output as its state name, port error and silent seconds.
void PrintTo(const Change& change, std::ostream* out) {
    *out << LinkStateName(change.state).toStdString() << " (" << change.reason.portError.toStdString() << ", "
         << change.reason.silentSeconds << " s)";
}

/// The link's state as the program learns it, recorded from the session's change signal. After every
/// handler and tick the port box must show the state's colour: nothing else paints it.
class LinkStateTest : public ::testing::Test, protected ProgramFixture {
protected:
    // The connections are made only after start(), so any state set during start-up is not in
    // `changes`.
    void startOn(int number) {
        store.set(QStringLiteral("ComPort"), QString::number(number));
        start();
        QObject::connect(&vistrel().link(), &LinkSession::stateChanged,
                         [this](LinkState state, const LinkReason& reason) {
                             changes.append({state, reason});
                         });
        // Checked on every Vistrel::changed, so a handler that leaves a stale colour counts once
        // per change.
        QObject::connect(&vistrel(), &Vistrel::changed, [this] {
            if (form().link.txtCom.backColour != PortBoxColour(vistrel().link().state()))
                ++colourMismatches;
        });
    }
    LinkState state() const { return program->link().state(); }

    /// True when `expected` appears in `changes` in order, other changes allowed in between.
    bool passedThrough(const QList<Change>& expected) const {
        // This is a greedy match. For example, expected {A,B} against changes {A,C,B} advances
        // next to 2, so it is true.
        qsizetype next = 0;
        for (const Change& change : changes)
            if (next < expected.size() && change == expected[next])
                ++next;
        return next == expected.size();
    }

    QList<Change> changes;
    int colourMismatches = 0;
};

} // namespace

// A status request after initialisation moves the link to AwaitingReply, and the parsed reply
// moves it to Answered.
TEST_F(LinkStateTest, ASilentDeviceTakesTheLinkFromAnsweredToNoReplyToClosedAndBack) {
    port.present = {2};
    startOn(2);
    EXPECT_EQ(state(), LinkState::Opened);
    ticks(90); // initialised: replies are read from now on
    vistrel().SendCom("ATT    ");
    EXPECT_EQ(state(), LinkState::AwaitingReply);
    port.feed("Logo1,255,40,150,0,0,0,51,\r");
    ticks(3);
    EXPECT_EQ(state(), LinkState::Answered);

    ticks(1300); // silence from here on
    // Each reason carries the silence in seconds: NoReply after 20, Closed after 30. The port is
    // then reopened and a request is awaiting reply again.
    EXPECT_TRUE(passedThrough({{LinkState::Answered, {}},
                               {LinkState::NoReply, {QString(), 20}},
                               {LinkState::Closed, {QString(), 30}},
                               {LinkState::Opened, {}},
                               {LinkState::AwaitingReply, {}}}))
        << ::testing::PrintToString(changes);
    EXPECT_EQ(colourMismatches, 0);
}

// Port 5 is absent at start, so the link is Closed with the system's error text. The retry after
// 41 ticks opens it once present. A vanished port closes it with the read error and 0 silent
// seconds.
TEST_F(LinkStateTest, AClosedLinkCarriesThePortsReason) {
    startOn(5); // not present
    EXPECT_EQ(state(), LinkState::Closed);
    EXPECT_EQ(program->link().reason().portError, QStringLiteral("No such file or directory"));

    port.present = {5};
    ticks(41);
    EXPECT_EQ(state(), LinkState::Opened);
    port.vanish();
    EXPECT_EQ(changes.last(),
              (Change{LinkState::Closed, {QStringLiteral("Resource temporarily unavailable"), 0}}));
    EXPECT_EQ(colourMismatches, 0);
}

// Port 0 means no port is chosen. No state change is ever emitted, and the box keeps the window
// background.
TEST_F(LinkStateTest, NoPortChosenLeavesTheLinkUnopened) {
    startOn(0);
    ticks(100);
    EXPECT_EQ(state(), LinkState::Unopened);
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(form().link.txtCom.backColour, colours::WindowBackground);
}

// The pause object blocks every write for as long as it lives. Both the TakeOn request and 200
// ticks of polling write nothing. Once it leaves scope, the same request goes out at once as "AT1
// ".
TEST_F(LinkStateTest, ATransferHoldsTheLineForBuilderAndSchedulerUntilItsPauseEnds) {
    port.present = {2};
    startOn(2);
    ticks(90);
    LinkSession& link = vistrel().link();
    ASSERT_TRUE(link.canSend());
    port.clearWritten();
    {
        auto pause = link.pauseForTransfer();
        EXPECT_TRUE(link.transferring());
        EXPECT_FALSE(link.canSend());
        vistrel().request(Operation::TakeOn);
        ticks(200); // nor does the status poll go out
        EXPECT_TRUE(port.written().isEmpty()) << port.written().toStdString();
    }
    EXPECT_FALSE(link.transferring());
    EXPECT_TRUE(link.canSend());
    vistrel().request(Operation::TakeOn);
    EXPECT_EQ(port.written(), QByteArray("AT1    "));
}
