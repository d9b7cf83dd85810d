#include "schedule/ClockWindow.h"
#include "schedule/DeviceClock.h"
#include "schedule/ScheduleEditor.h"
#include "schedule/ScheduleTable.h"
#include "schedule/TimingUpload.h"
#include "support/EmulatedDeviceFixture.h"

#include <gtest/gtest.h>

using namespace hdv;

namespace {

/// "    BGC", twelve digits, "0", the weekday and a space, four 255 bytes and four spaces.
constexpr qsizetype kTimeCommandLength = 7 + 12 + 3 + 4 + 4;

/// The program with the schedule editor's logic against the emulated logo generator on a pseudo-terminal.
/// Program timers run in virtual time, and the device's clock runs from the same virtual time, so the clock
/// it was set to can be compared to the millisecond.
class ScheduleEndToEnd : public ::testing::Test, protected test::EmulatedDeviceFixture {
protected:
    void SetUp() override {
        QString reason;
        if (!openDevice(emu::DeviceState::kHdModel, reason))
            GTEST_SKIP() << reason.toStdString();
        time.setNow(QDateTime(QDate(2026, 12, 4), QTime(14, 0, 0)));
        generator->setClock([this] { return time.now(); });
        store.set(QStringLiteral("QX_Model"), QStringLiteral("5"));
        start();
        ASSERT_TRUE(tickUntil([&] { return link().ready(); }));
    }
    bool frameShows(const char* text) const {
        return program->form().error.lblErrMsg.caption.contains(QLatin1String(text));
    }
};

} // namespace

TEST_F(ScheduleEndToEnd, TableEditedInTheEditorIsStoredByTheDeviceAsTheEditorLeftIt) {
    ScheduleTable& table = program->schedule();
    {
        ScheduleEditor editor(program->state(), deviceModel(), table, program->settings(), ask, time, time);
        editor.Form_Load();
        const auto slide = [&editor](int k, int v) {
            editor.form().VScroll1[std::size_t(k)].value = v;
            editor.VScroll1_Change(k);
        };
        // Entry 0: 1:00:00 to 2:00:00, one minute on in two, logo 3, Monday to Friday.
        editor.Option1_Click(0);
        slide(0, 240);
        slide(3, 480);
        slide(2, 8);
        slide(1, 4);
        for (int press = 0; press < 3; ++press)
            editor.txtLogo_MouseDown(0);
        for (int day = 1; day <= 5; ++day)
            editor.Command1_Click(day);
        // Entry 7: the last step of the day pushes End to 24:00:00; two hours on raise Repeat with them.
        editor.Option1_Click(7);
        slide(0, 5759);
        slide(1, 480);
        editor.txtLogo_MouseDown(7);
        editor.Command2_Click(7);
        // Entry 19: End Off turns Start Off.
        editor.Option1_Click(19);
        slide(0, 100);
        slide(3, -1);
        editor.txtLogo_MouseDown(19);
        editor.Command1_Click(19 * 7);
        editor.mnuExit_Click();
    }
    ASSERT_EQ(store.value(QStringLiteral("S_Start")), settings::S_Start.fallback()) << "nothing was saved";

    device.clearReceived();
    const qsizetype stored = eventCount<TimingStored>();
    program->handle([&] { program->timingUpload().mnu_send_timing_schedule_Click(); });
    ASSERT_TRUE(tickUntil([&] { return eventCount<TimingStored>() > stored; }))
        << device.received().size() << " bytes arrived";
    EXPECT_EQ(device.received().count("     BGT"), 1);

    for (int i = 0; i < ScheduleTable::kEntries; ++i) {
        const ScheduleEntry& e = table[i];
        const emu::TimingEntry& stored = generator->state().timing[std::size_t(i)];
        EXPECT_EQ(stored, (emu::TimingEntry{e.Start, e.End, e.TOn, e.Repeat, e.Logo, e.dayMask()}))
            << "entry " << i << ": the device has start " << stored.start << " end " << stored.end << " on "
            << stored.timeOn << " repeat " << stored.repeat << " logo " << stored.logo << " days "
            << stored.days;
    }
    EXPECT_EQ(generator->state().timing[0], (emu::TimingEntry{240, 480, 4, 8, 3, 62}));
    EXPECT_EQ(generator->state().timing[7], (emu::TimingEntry{5759, 5760, 480, 480, 1, 127}));
    EXPECT_EQ(generator->state().timing[19], (emu::TimingEntry{-1, -1, 0, 0, 1, 1}));
    EXPECT_EQ(generator->state().timing[1], (emu::TimingEntry{-1, 0, 0, 0, 0, 0}))
        << "untouched entries stay Off";
}

TEST_F(ScheduleEndToEnd, ClockWindowSetsTheDeviceToThePcTimeLessTheOffset) {
    const struct {
        QDateTime pc;
        int offset;
    } cases[] = {
        {QDateTime(QDate(2026, 12, 4), QTime(14, 30, 7)), 5},
        // Within the offset of midnight the date moves back with the time.
        {QDateTime(QDate(2027, 1, 1), QTime(0, 0, 3)), 5},
        {QDateTime(QDate(2026, 6, 30), QTime(23, 59, 45)), -30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pc.toString(Qt::ISODate).toStdString());
        program->setWindowHooks({[&c](ClockWindow& w) {
                                     w.form().HS_Clock_adjust.value = c.offset;
                                     w.HS_Clock_adjust_Change();
                                     w.btn_OK_Click();
                                 },
                                 {},
                                 {}});
        program->form().error.lblErrMsg.caption.clear();
        device.clearReceived();
        time.setNow(c.pc);
        const qsizetype set = eventCount<ClockSet>();
        program->handle([&] { program->deviceClock().mnu_send_time_date_Click(); });
        EXPECT_TRUE(frameShows("Time set with New offset."));
        // The device takes the time while the PC clock still reads the instant it was sent at.
        ASSERT_TRUE(lineUntil([&] {
            const qsizetype at = device.received().indexOf("    BGC");
            return at >= 0 && device.received().size() >= at + kTimeCommandLength;
        }));
        EXPECT_EQ(generator->deviceTime(), c.pc.addSecs(-c.offset));
        EXPECT_EQ(program->state().ClockAdjust, c.offset);
        ASSERT_TRUE(tickUntil([&] { return eventCount<ClockSet>() > set; }));
    }

    // The trim buttons move the running device clock at once, while the window stays open; EXIT sets no time.
    const qint64 before = generator->state().clockOffsetMs;
    program->setWindowHooks({[](ClockWindow& w) {
                                 w.btn_sooner_Click();
                                 w.btn_sooner_Click();
                                 w.btn_later_Click();
                                 w.btn_Exit_Click();
                             },
                             {},
                             {}});
    device.clearReceived();
    program->handle([&] { program->deviceClock().mnu_send_time_date_Click(); });
    ASSERT_TRUE(lineUntil([&] { return device.received().count("    ASO") == 3; }));
    lineUntil([&] { return generator->state().clockOffsetMs == before + 1000; });
    EXPECT_EQ(generator->state().clockOffsetMs, before + 1000);
    EXPECT_FALSE(device.received().contains("BGC")) << "EXIT sets no time";
    EXPECT_TRUE(frameShows("Time Not Changed"));
}
