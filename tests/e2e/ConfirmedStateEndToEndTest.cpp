/*
 * End-to-end tests of what the program reports about the device. They cover the on-air tally
 * derived from ConfirmedState, and the message log's action entries, which record who sent each
 * command and whether the device confirmed it. SetUp opens the emulated device at model 5, starts
 * the program and waits for the link. The tests then drive panel actions or requests and advance
 * virtual time until the expected tally or log lines appear.
 */
#include "control/AirActions.h"
#include "control/ControlPanel.h"
#include "control/OnAirTally.h"
#include "core/messages/MessageLog.h"
#include "link/ConfirmedState.h"
#include "support/EmulatedDeviceFixture.h"

#include <gtest/gtest.h>

using namespace hdv;

namespace {

/// What the program tells about the device, against the emulated device through the program's own
/// composition: only what the device confirmed, and what was done by whom.
class ConfirmedStateEndToEnd : public ::testing::Test, protected test::EmulatedDeviceFixture {
protected:
    // A skip here skips the test body as well, so no test runs without a device.
    void SetUp() override {
        QString reason;
        if (!openDevice(5, reason))
            GTEST_SKIP() << reason.toStdString();
        store.set(QStringLiteral("QX_Model"), QStringLiteral("5"));
        start();
        ASSERT_TRUE(tickUntil([&] { return link().ready(); }));
    }
    // Builds the tally afresh from the current device state at each call.
    OnAirTally tally() { return OnAirTally::Of(vistrel().deviceState()); }
    /// The message log's actions, as "title: text (source)".
    QStringList actions() {
        QStringList lines;
        for (const LoggedMessage& m : vistrel().messages().entries())
            if (m.kind == MessageKind::Action)
                lines << m.title + QStringLiteral(": ") + m.text + QStringLiteral(" (") +
                             ActionSourceName(*m.source) + QLatin1Char(')');
        return lines;
    }
};

} // namespace

TEST_F(ConfirmedStateEndToEnd, TheTallyFollowsTheDeviceThroughTakeAndItsDisappearance) {
    // Before any status arrives the tally is Unknown; only the device's report turns it to OffAir.
    EXPECT_EQ(tally().state, OnAirTally::State::Unknown);
    ASSERT_TRUE(tickUntil([&] { return tally().state == OnAirTally::State::OffAir; }, 400));

    vistrel().handle([&] { vistrel().panel().optTAKE_Click(); });
    // Right after the click the tally is only Pending: nothing claims on air until the device
    // confirms it.
    EXPECT_EQ(tally().state, OnAirTally::State::Pending);
    EXPECT_EQ(tally().headline, QStringLiteral("TAKE sent\u2026"));
    ASSERT_TRUE(tickUntil([&] { return tally().state == OnAirTally::State::OnAir; }, 400));
    EXPECT_EQ(tally().slot, 1);
    const QStringList done = actions();
    ASSERT_EQ(done.size(), 2) << done.join('\n').toStdString();
    EXPECT_EQ(done[0], QStringLiteral("TAKE ON: sent (operator)"));
    EXPECT_TRUE(done[1].startsWith(QStringLiteral("TAKE ON: logo 1 on air confirmed by the device after ")))
        << done[1].toStdString();

    // The device vanishes with the logo on air: within the supervision time nothing claims ON AIR, and
    // every value it reported is kept only as stale.
    device.close();
    ASSERT_TRUE(tickUntil([&] { return tally().state == OnAirTally::State::Unknown; }, 20 * 40 + 80));
    EXPECT_EQ(tally().headline, QStringLiteral("UNKNOWN: no link"));
    const ConfirmedState& state = vistrel().deviceState();
    for (const DeviceValue value : {DeviceValue::Take, DeviceValue::Slot, DeviceValue::Mix, DeviceValue::Fade,
                                    DeviceValue::VideoMode, DeviceValue::Firmware}) {
        EXPECT_EQ(state.reading(value).confirmation, Confirmation::Unknown)
            << ConfirmedState::Name(value).toStdString();
        // Each value is now Unknown but still marked as once reported, so stale values can be told
        // apart from values never seen.
        EXPECT_TRUE(state.reading(value).everReported()) << ConfirmedState::Name(value).toStdString();
    }
}

TEST_F(ConfirmedStateEndToEnd, EveryAirCommandIsConfirmedByANormalDeviceAndNotBySilenceOrGarbage) {
    ASSERT_TRUE(tickUntil([&] { return tally().state == OnAirTally::State::OffAir; }, 400));
    // Eight commands, each run against three device behaviours. Every command must log a sent
    // entry and then an outcome, confirmed or not confirmed.
    const struct {
        const char* title;
        std::function<void(Vistrel&)> act;
    } commands[] = {
        {"TAKE ON", [](Vistrel& v) { v.request(Operation::TakeOn); }},
        {"Logo 3", [](Vistrel& v) { v.panel().optLOGO_Click(3); }},
        {"Fade 40",
         [](Vistrel& v) {
             v.form().panel.hscrFade.value = 40;
             v.panel().hscrFade_Change();
         }},
        {"Mix 30",
         [](Vistrel& v) {
             v.form().panel.hscrMix.value = 30;
             v.panel().hscrMix_Change();
         }},
        {"Intensity 80",
         [](Vistrel& v) {
             v.form().panel.hscrIntensity.value = 80;
             v.panel().hscrIntensity_Change();
         }},
        {"Horizontal position 20 %",
         [](Vistrel& v) {
             v.form().panel.txtHPOS.text = QStringLiteral("20");
             v.panel().txtHPOS_KeyUp();
         }},
        {"Video standard PAL", [](Vistrel& v) { v.panel().NTSC_PAL_Click(1); }},
        {"TAKE OFF", [](Vistrel& v) { v.request(Operation::TakeOff); }},
    };
    const struct {
        emu::LogoGenerator::Misbehaviour device;
        const char* outcome;
    } devices[] = {
        {emu::LogoGenerator::Misbehaviour::None, "confirmed by the device after"},
        {emu::LogoGenerator::Misbehaviour::Silent, "not confirmed"},
        {emu::LogoGenerator::Misbehaviour::Garbage, "not confirmed"},
    };
    for (const auto& d : devices) {
        generator->setMisbehaviour(d.device);
        // Each pass selects slot 3 afresh: the strip sends nothing for the slot it already shows.
        state().SelectedLogo = 1;
        for (const auto& c : commands) {
            SCOPED_TRACE(std::string(c.title) + " / " + d.outcome);
            // Clearing the log before each command makes the first two actions belong to that
            // command.
            vistrel().messages().clear();
            vistrel().handle([&] { c.act(vistrel()); });
            ASSERT_TRUE(tickUntil([&] { return actions().size() >= 2; }, 400))
                << actions().join('\n').toStdString();
            const QStringList done = actions();
            EXPECT_EQ(done[0], QStringLiteral("%1: sent (operator)").arg(QLatin1String(c.title)));
            EXPECT_TRUE(done[1].startsWith(QLatin1String(c.title) + QStringLiteral(": ")) &&
                        done[1].contains(QLatin1String(d.outcome)))
                << done[1].toStdString();
        }
        // With a silent or garbage device, the tally must not end up OnAir.
        if (d.device != emu::LogoGenerator::Misbehaviour::None) {
            EXPECT_NE(tally().state, OnAirTally::State::OnAir);
        }
    }
}

TEST_F(ConfirmedStateEndToEnd, TheSchedulersAndTheOperatorsActionsAreToldApart) {
    {
        // The guard marks requests made while it lives as the scheduler's; after the block,
        // requests are the operator's again.
        auto scheduled = vistrel().airActions().actingFor(ActionSource::Scheduler);
        vistrel().request(Operation::TakeOn);
    }
    vistrel().request(Operation::TakeOff);
    ASSERT_TRUE(tickUntil([&] { return actions().size() >= 4; }, 400)) << actions().join('\n').toStdString();
    const QStringList done = actions();
    EXPECT_EQ(done[0], QStringLiteral("TAKE ON: sent (scheduler)"));
    EXPECT_TRUE(done.contains(QStringLiteral("TAKE OFF: sent (operator)"))) << done.join('\n').toStdString();
    // TAKE OFF arriving before TAKE ON was confirmed closes the earlier action as replaced, still
    // credited to the scheduler.
    EXPECT_TRUE(
        done.contains(QStringLiteral("TAKE ON: not confirmed: a later command replaced it (scheduler)")))
        << done.join('\n').toStdString();
    EXPECT_TRUE(std::any_of(done.begin(), done.end(), [](const QString& line) {
        return line.startsWith(QStringLiteral("TAKE OFF: TAKE off confirmed by the device after"));
    })) << done.join('\n').toStdString();
}
