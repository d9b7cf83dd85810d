/*
 * Tests the device clock: the time-and-date command built for each result the clock window can
 * close with, the note shown afterwards, the window's offset slider and trim buttons, the menu
 * flow that opens the window only over a ready link, and the clock trimmer menu toggle. The static
 * builders are checked on their own. The fixture wires a DeviceClock to a fake port, a scripted
 * operator, virtual time fixed on a Friday at 14:30:07, and two callbacks: one collects every sent
 * text and one stands in for showing the window. Tests drive the menu through sendTimeAndDate,
 * which stores the operator's actions so the window callback can run them while the window is
 * open.
 */
#include "schedule/DeviceClock.h"
#include "core/settings/MemorySettingsStore.h"
#include "core/time/VirtualTime.h"
#include "support/FakeSerialPort.h"
#include "support/ScriptedOperator.h"

#include <gtest/gtest.h>

using namespace hdv;

namespace {

// Ends every expected time command, after the weekday and a space.
const QByteArray kTail = QByteArray(4, char(0xFF)) + "    ";

// The digits are seconds, minutes, hours, day, month and two-digit year, two wide each, and the
// weekday counts Sunday as 00; the fixture's Friday 14:30:07 gives "073014041226" with "05".
QByteArray timeCommand(const char* digits, const char* weekday) {
    return QByteArray("    BGC") + digits + weekday + ' ' + kTail;
}

QDateTime at(int year, int month, int day, int h, int m, int s) {
    return QDateTime(QDate(year, month, day), QTime(h, m, s));
}

class DeviceClockTest : public ::testing::Test {
protected:
    // Port 1 must be present and open and the link ready, or the menu refuses to open the window
    // (see NothingWithoutAReadyLink).
    DeviceClockTest() {
        port.present = {1};
        port.open(1);
        link.setReady(true);
    }

    /// Runs "Send Time and Date" with the operator's actions in the clock window.
    void sendTimeAndDate(std::function<void(ClockWindow&)> inWindow) {
        // Stored before the click because the window callback runs it from inside
        // mnu_send_time_date_Click.
        showWindow = std::move(inWindow);
        clock.mnu_send_time_date_Click();
    }

    SharedState state;
    MainForm form = DesignMainForm();
    MemorySettingsStore store;
    Settings settings{store};
    ErrorFrame errors{form.error};
    test::FakeSerialPort port;
    test::ScriptedOperator ask;
    // A Friday, so the expected weekday in every fixture test is 05.
    VirtualTime time{at(2026, 12, 4, 14, 30, 7)};
    QList<QByteArray> sent;
    std::function<void(ClockWindow&)> showWindow;
    int windowsShown = 0;
    // Members are built in declaration order, so link and clock must stay below every member they
    // are given.
    LinkSession link{form.link, state};
    DeviceClock clock{state,
                      link,
                      form.menus,
                      settings,
                      errors,
                      port,
                      ask,
                      time,
                      [this](const QByteArray& text) { sent << text; },
                      [this](ClockWindow& window) {
                          // Counts openings so a test can prove the window never appeared; an
                          // empty action models closing through the window frame.
                          ++windowsShown;
                          if (showWindow)
                              showWindow(window);
                      }};
};

} // namespace

TEST(DeviceClockCommand, TimeAndDateForEachResult) {
    struct Case {
        const char* name;
        const char* result;
        QDateTime now;
        int clockAdjust;
        std::optional<QByteArray> command;
    };
    const QDateTime friday = at(2026, 12, 4, 14, 30, 7);
    // With Y the offset is subtracted from the PC time: 14:30:07 minus 5 s is 14:30:02, hence
    // "02"; a negative offset adds, so 23:59:45 minus -30 s rolls into the next year with weekday
    // 05. N, T and U ignore the offset, even -5. C sends a fixed midnight with weekday 06 whatever
    // the time, and X or an empty result gives no command.
    const Case cases[] = {
        {"offset subtracted from the time", "Y", friday, 5, timeCommand("023014041226", "05")},
        {"original offset leaves the PC time", "N", friday, 5, timeCommand("073014041226", "05")},
        {"T and U leave the PC time", "T", friday, 5, timeCommand("073014041226", "05")},
        {"U", "U", friday, -5, timeCommand("073014041226", "05")},
        {"clear: midnight on Saturday 1 January 2000", "C", friday, 5, timeCommand("000000010100", "06")},
        {"exit sends nothing", "X", friday, 5, std::nullopt},
        {"an empty result sends nothing", "", friday, 5, std::nullopt},
        // The date comes from the same adjusted instant as the time, so an offset across midnight moves it
        // too.
        {"offset back across midnight", "Y", at(2026, 12, 5, 0, 0, 3), 5, timeCommand("585923041226", "05")},
        {"offset forward across the new year", "Y", at(2026, 12, 31, 23, 59, 45), -30,
         timeCommand("150000010127", "05")},
        {"Sunday is day 0", "N", at(2026, 12, 6, 9, 5, 1), 0, timeCommand("010509061226", "00")},
    };
    for (const Case& c : cases) {
        // Compared as spaced hex so a mismatch in the non-printing tail is readable in the failure
        // message.
        const auto command = DeviceClock::BuildTimeCommand(QLatin1String(c.result), c.now, c.clockAdjust);
        // ASSERT, not EXPECT, because the next line dereferences both optionals.
        ASSERT_EQ(command.has_value(), c.command.has_value()) << c.name;
        if (command) {
            EXPECT_EQ(command->toHex(' '), c.command->toHex(' ')) << c.name;
        }
    }
}

TEST(DeviceClockCommand, NotesAfterTheWindow) {
    // Only N and Y report a set time; C also sends a command (see
    // SendTimeAndDateByTheWindowsButtons) yet still reads Time Not Changed.
    EXPECT_EQ(DeviceClock::NoteFor(QStringLiteral("N")), QStringLiteral("Time set with original offset."));
    EXPECT_EQ(DeviceClock::NoteFor(QStringLiteral("Y")), QStringLiteral("Time set with New offset."));
    for (const char* other : {"C", "X", "T", "U", ""})
        EXPECT_EQ(DeviceClock::NoteFor(QLatin1String(other)), QStringLiteral("Time Not Changed")) << other;
}

TEST_F(DeviceClockTest, WindowLoadShowsTheOffsetControlsAndTheOffset) {
    state.ClockAdjust = -7;
    // Built with an empty trim sender, enough for a window whose trim buttons are never pressed.
    ClockWindow window(state, settings, {});
    // The offset controls start hidden; Form_Load is what shows them.
    EXPECT_FALSE(window.form().HS_Clock_adjust.visible);
    window.Form_Load();
    const ClockForm& f = window.form();
    for (bool shown : {f.Lbl_clockadj.visible, f.Label5.visible, f.HS_Clock_adjust.visible, f.Label1.visible,
                       f.Label2.visible, f.btn_Save.visible})
        EXPECT_TRUE(shown);
    // A negative offset reads as Sooner with its magnitude: -7 gives "Logo 7 sec Sooner".
    EXPECT_EQ(f.HS_Clock_adjust.value, -7);
    EXPECT_EQ(window.offset(), -7);
    EXPECT_EQ(f.Lbl_clockadj.caption, QStringLiteral("Logo 7 sec Sooner"));
    EXPECT_EQ(f.window.caption, QStringLiteral("RORU Clock Set"));
}

TEST_F(DeviceClockTest, SliderTextAndSaveOffset) {
    ClockWindow window(state, settings, {});
    window.Form_Load();
    // Zero reads None, negatives Sooner and positives Later, with both ends -30 and 30 accepted.
    const std::pair<int, const char*> texts[] = {
        {0, "None"}, {-30, "Logo 30 sec Sooner"}, {1, "Logo 1 sec Later"}, {30, "Logo 30 sec Later"}};
    for (const auto& [value, text] : texts) {
        window.form().HS_Clock_adjust.value = value;
        window.HS_Clock_adjust_Change();
        EXPECT_EQ(window.form().Lbl_clockadj.caption, QLatin1String(text));
        EXPECT_EQ(window.offset(), value);
    }
    // Moving the slider changes only the window's own offset; SharedState is touched at Save.
    EXPECT_EQ(state.ClockAdjust, 0) << "moving the slider keeps nothing yet";

    // Save copies the last offset, 30, into SharedState and into the gclock_adjust setting as
    // text, and the window stays open.
    window.btn_Save_Click();
    EXPECT_EQ(state.ClockAdjust, 30);
    EXPECT_EQ(store.value(QStringLiteral("gclock_adjust")), QStringLiteral("30"));
    EXPECT_FALSE(window.closed());
}

TEST_F(DeviceClockTest, TrimButtonsSendAtOnceAndKeepTheWindowOpen) {
    QList<QByteArray> trims;
    ClockWindow window(state, settings, [&](const QByteArray& text) { trims << text; });
    window.Form_Load();
    // Each button sends two texts at once through the window's own sender: sooner the ASO+ text,
    // later the ASO- text, each followed by six 0xFF bytes.
    window.btn_sooner_Click();
    window.btn_later_Click();
    const QByteArray six(6, char(0xFF));
    EXPECT_EQ(trims, (QList<QByteArray>{"    ASO+ ", six, "    ASO- ", six}));
    EXPECT_FALSE(window.closed());
    // Trimming never touches the stored offset.
    EXPECT_EQ(state.ClockAdjust, 0);
}

TEST_F(DeviceClockTest, SendTimeAndDateByTheWindowsButtons) {
    struct Case {
        const char* name;
        std::function<void(ClockWindow&)> inWindow;
        QList<QByteArray> sent;
        const char* note;
        int clockAdjust;
    };
    // OK after setting -30 adds 30 s, so 14:30:07 becomes 14:30:37 and the offset reaches
    // SharedState but not the store; Clear sends the fixed command yet notes no change; Exit and a
    // frame close send nothing.
    const Case cases[] = {
        {"set with an offset of -30: the device runs 30 s ahead",
         [](ClockWindow& w) {
             w.form().HS_Clock_adjust.value = -30;
             w.HS_Clock_adjust_Change();
             w.btn_OK_Click();
         },
         {timeCommand("373014041226", "05")},
         "Time set with New offset.",
         -30},
        {"clear",
         [](ClockWindow& w) { w.btn_Clear_Click(); },
         {timeCommand("000000010100", "06")},
         "Time Not Changed",
         0},
        {"exit", [](ClockWindow& w) { w.btn_Exit_Click(); }, {}, "Time Not Changed", 0},
        {"closed through the window frame counts as exit", [](ClockWindow&) {}, {}, "Time Not Changed", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset per case, since the fixture and its collected state outlive each loop pass.
        sent.clear();
        state.ClockAdjust = 0;
        form.error.frameError.visible = false;
        sendTimeAndDate(c.inWindow);
        EXPECT_EQ(sent, c.sent);
        // Every path ends with the Note! frame, even when nothing was sent.
        EXPECT_EQ(form.error.frameError.caption, QStringLiteral("Note!"));
        EXPECT_EQ(form.error.lblErrMsg.caption, QLatin1String(c.note));
        EXPECT_EQ(state.ClockAdjust, c.clockAdjust);
        EXPECT_EQ(store.contains(QStringLiteral("gclock_adjust")), false) << "only Save Offset stores it";
    }
}

TEST_F(DeviceClockTest, NothingWithoutAReadyLink) {
    // With the port open but the link not ready, the click does nothing: no window, no text, no
    // error frame and no beep.
    link.setReady(false);
    sendTimeAndDate([](ClockWindow& w) { w.btn_OK_Click(); });
    EXPECT_EQ(windowsShown, 0);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_FALSE(form.error.frameError.visible) << "a link still starting up is not reported";
    EXPECT_EQ(ask.beeps, 0);

    // With the port closed as well, the click beeps once and shows the missing-port message,
    // although the link is still not ready.
    port.close();
    sendTimeAndDate([](ClockWindow& w) { w.btn_OK_Click(); });
    EXPECT_EQ(windowsShown, 0);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(ask.beeps, 1);
    EXPECT_EQ(form.error.frameError.caption, QStringLiteral("Communication Error!"));
    EXPECT_EQ(form.error.lblErrMsg.caption, QStringLiteral("No Valid COM Port Selected"));
}

TEST_F(DeviceClockTest, ClockTrimmerMenuToggles) {
    // Each click flips the check mark and stores it as the text True or False under
    // g_clock_slider_visible.
    clock.MnuClockSlider_Click();
    EXPECT_TRUE(form.menus.MnuClockSlider.checked);
    EXPECT_EQ(store.value(QStringLiteral("g_clock_slider_visible")), QStringLiteral("True"));
    clock.MnuClockSlider_Click();
    EXPECT_FALSE(form.menus.MnuClockSlider.checked);
    EXPECT_EQ(store.value(QStringLiteral("g_clock_slider_visible")), QStringLiteral("False"));
}
