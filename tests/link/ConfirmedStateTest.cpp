/*
 * Checks how ConfirmedState turns device reports, which DeviceEvents parses, into readings that
 * carry a confirmation state and a time. It also checks how the link's open, close and silence
 * signals from LinkSession move those readings to unknown. The fixture wires DeviceEvents,
 * LinkSession and a VirtualTime into one ConfirmedState and collects every outcome it emits. Tests
 * drive the clock by hand and read the state after each report, tick or link change. A change
 * starts with expect and ends through a later report, a tick past its deadline or a link loss.
 */
#include "link/ConfirmedState.h"

#include "app/program/DeviceStateJson.h"
#include "core/form/MainForm.h"
#include "core/state/SharedState.h"
#include "core/time/VirtualTime.h"
#include "link/DeviceEvents.h"
#include "link/LinkSession.h"

#include <gtest/gtest.h>
#include <limits>

using namespace hdv;
using namespace std::chrono_literals;

namespace {

class ConfirmedStateTest : public ::testing::Test {
protected:
    // The outcome connection is made before anything else, because a change started without a link
    // emits its outcome at once inside expect. Opening the port and marking a reply gives every
    // test a live link from the start.
    ConfirmedStateTest() {
        QObject::connect(&device, &ConfirmedState::outcome,
                         [this](const ChangeOutcome& o) { outcomes << o; });
        link.portOpened();
        link.replyArrived();
    }
    void report(const QByteArray& line) { events.ParseReply(line); }
    /// A TAKE ON went out: the device is to report TAKE on.
    void expectTakeOn() {
        // Any nonzero reading satisfies the change, and the device has 5000 ms to report it.
        device.expect(
            DeviceValue::Take, [](const QVariant& v) { return v.toInt() != 0; }, 5000ms);
    }
    Confirmation takeState() const { return device.reading(DeviceValue::Take).confirmation; }

    SharedState shared;
    MainForm form = DesignMainForm();
    VirtualTime time;
    DeviceEvents events;
    // Members are built in declaration order, so form and shared must come before link, and
    // events, link and time before device.
    LinkSession link{form.link, shared};
    ConfirmedState device{events, link, time};
    QList<ChangeOutcome> outcomes;
};

} // namespace

TEST_F(ConfirmedStateTest, AReportConfirmsItsValuesWithTheirTime) {
    EXPECT_EQ(takeState(), Confirmation::Unknown);
    EXPECT_FALSE(device.reading(DeviceValue::Take).everReported());
    report("Logo3,255,100,050,128,128,1,19,");
    EXPECT_TRUE(device.confirmedOnAir());
    EXPECT_EQ(device.confirmedNumber(DeviceValue::Slot), 3);
    // The field keeps the text as reported, leading zero included, rather than a number.
    EXPECT_EQ(device.reading(DeviceValue::Mix).value.toString(), QStringLiteral("050"));
    EXPECT_EQ(device.reading(DeviceValue::VideoMode).confirmedAt, time.now());
    report("DO001D FW 2.14\r");
    EXPECT_EQ(device.reading(DeviceValue::Firmware).value.toString(), QStringLiteral("DO001D FW 2.14"));
    // A report cut short confirms the fields it carries and nothing else.
    time.advance(1000);
    report("Logo2,10,");
    EXPECT_EQ(device.confirmedNumber(DeviceValue::Slot), 2);
    // Take was not in the short line, so its time stays at the first report, 1000 ms back.
    EXPECT_EQ(device.reading(DeviceValue::Take).confirmedAt, time.now().addMSecs(-1000));
    // The line is outside input: a figure beyond any slot saturates instead of overflowing.
    report("Logo1e300,");
    // 1e300 does not fit in 32 bits, so the slot reads as the largest int32 value.
    EXPECT_EQ(device.confirmedNumber(DeviceValue::Slot), std::numeric_limits<std::int32_t>::max());
}

TEST_F(ConfirmedStateTest, ALinkThatClosesOrFallsSilentMakesEveryValueUnknownButKeepsTheLastReport) {
    // Both kinds of loss run through the same steps, starting from a port reopened by the previous
    // round.
    for (const auto& loss : {std::function<void()>([this] { link.portClosed({QStringLiteral("gone")}); }),
                             std::function<void()>([this] { link.silent(20); })}) {
        link.portOpened();
        report("Logo3,255,100,50,128,128,1,19,");
        ASSERT_EQ(takeState(), Confirmation::Confirmed);
        // The transmitter re-opens the port after a status request: the device is still heard from.
        link.portOpened();
        EXPECT_EQ(takeState(), Confirmation::Confirmed);
        time.advance(40000);
        loss();
        EXPECT_EQ(takeState(), Confirmation::Unknown);
        EXPECT_FALSE(device.confirmedOnAir());
        EXPECT_EQ(device.reading(DeviceValue::Take).value.toInt(), 1) << "the stale value stays readable";
        // The reading was confirmed 40000 ms before the loss, which gives an age of 40 seconds.
        EXPECT_EQ(device.ageSeconds(DeviceValue::Take), 40);
        // Heard again, the values stay unknown until the device reports them.
        link.portOpened();
        link.replyArrived();
        EXPECT_EQ(takeState(), Confirmation::Unknown);
    }
}

// The reply is read at 0, expect at 100 and the matching report at 500, so the change took 400 ms.
TEST_F(ConfirmedStateTest, AChangeIsPendingUntilTheDeviceReportsTheValueAskedFor) {
    report("Logo1,255,100,50,128,128,0,19,");
    time.advance(100);
    expectTakeOn();
    EXPECT_EQ(takeState(), Confirmation::Pending);
    // A report that was on its way before the command shows the old value: still pending.
    time.advance(300);
    // Take is still 0 here, which the predicate rejects, so no outcome is emitted.
    report("Logo1,255,100,50,128,128,0,19,");
    EXPECT_EQ(takeState(), Confirmation::Pending);
    EXPECT_TRUE(outcomes.isEmpty());
    time.advance(100);
    report("Logo1,255,100,50,128,128,1,19,");
    EXPECT_EQ(takeState(), Confirmation::Confirmed);
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_EQ(outcomes[0].result, ChangeOutcome::Result::Confirmed);
    EXPECT_EQ(outcomes[0].elapsed, 400ms);
}

// Each case starts a change and then lets the deadline pass one tick at a time. With another value
// reported, Take is confirmed as 0 and the change ends as Differs. With silence it ends not
// confirmed, and with a closed link it ends with no link.
TEST_F(ConfirmedStateTest, AChangeThatIsNotReportedInTimeEndsWithWhatTheDeviceSaid) {
    const struct {
        const char* name;
        std::function<void()> meanwhile;
        ChangeOutcome::Result result;
        Confirmation after;
    } cases[] = {
        {"silence", [] {}, ChangeOutcome::Result::NotConfirmed, Confirmation::Unknown},
        {"another value", [this] { report("Logo1,255,100,50,128,128,0,19,"); },
         ChangeOutcome::Result::Differs, Confirmation::Confirmed},
        {"the link closes", [this] { link.portClosed({}); }, ChangeOutcome::Result::NoLink,
         Confirmation::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        outcomes.clear();
        // The previous case may have closed the link, so each case reopens it.
        link.portOpened();
        link.replyArrived();
        expectTakeOn();
        c.meanwhile();
        // The loop stops at the first outcome, so the assertion below sees the ending outcome
        // alone. The 400 ticks only bound the wait.
        for (int tick = 0; tick < 400 && outcomes.isEmpty(); ++tick) {
            time.advanceTicks(1);
            device.tick();
        }
        ASSERT_EQ(outcomes.size(), 1);
        EXPECT_EQ(outcomes[0].result, c.result);
        EXPECT_EQ(takeState(), c.after);
        // Take is either unknown or confirmed as 0 in every case, so the device is never on air.
        EXPECT_FALSE(device.confirmedOnAir());
    }
}

TEST_F(ConfirmedStateTest, AChangeSentWithoutALinkEndsAtOnce) {
    link.portClosed({QStringLiteral("no device")});
    expectTakeOn();
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_EQ(outcomes[0].result, ChangeOutcome::Result::NoLink);
    EXPECT_EQ(takeState(), Confirmation::Unknown);
}

// Ages are whole seconds, rounded down. The slot was renewed 2600 ms before, giving 2. The
// firmware was reported 61250 + 2600 = 63850 ms before, giving 63. Take was reported 1500 + 63850
// = 65350 ms before, giving 65.
TEST_F(ConfirmedStateTest, ItsJsonGivesEachValueTheTimeAndAgeOfItsOwnReport) {
    // Three reports at three times; the last one, cut short, renews the slot and the field after it only.
    report("Logo3,255,100,050,128,128,1,19,");
    time.advance(1500);
    report("DO001D FW 2.14\r");
    time.advance(61250);
    report("Logo2,10,");
    time.advance(2600);

    const QJsonObject json = DeviceStateJson(device);
    for (int i = 0; i < kDeviceValueCount; ++i) {
        const DeviceValue value = DeviceValue(i);
        const DeviceReading& reading = device.reading(value);
        const QJsonObject o = json.value(ConfirmedState::Key(value)).toObject();
        SCOPED_TRACE(ConfirmedState::Key(value).toStdString());
        // A value never reported has no time in the JSON at all.
        if (!reading.everReported()) {
            EXPECT_FALSE(o.contains(QStringLiteral("confirmedAt")));
            continue;
        }
        EXPECT_EQ(o.value(QStringLiteral("confirmedAt")).toString(),
                  reading.confirmedAt.toString(Qt::ISODateWithMs));
        EXPECT_EQ(o.value(QStringLiteral("ageSeconds")).toInteger(), device.ageSeconds(value));
    }
    EXPECT_EQ(json[QStringLiteral("slot")][QStringLiteral("ageSeconds")].toInteger(), 2);
    EXPECT_EQ(json[QStringLiteral("firmware")][QStringLiteral("ageSeconds")].toInteger(), 63);
    EXPECT_EQ(json[QStringLiteral("take")][QStringLiteral("ageSeconds")].toInteger(), 65);
}
