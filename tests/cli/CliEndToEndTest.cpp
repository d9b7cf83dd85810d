/*
 * Runs the command-line tool against the emulated device and sets it beside the program's own
 * windows doing the same operation. Each Case pairs a tool command with a lambda that clicks or
 * types in the window through ProgramFixture, and expectSameAsWindow is handed each case; the
 * tests then check the resulting device state and stored settings. initial holds the settings a
 * window run starts from, and it must be moved whenever a run stores a new value. Other tests
 * check status output as text and JSON, raw byte sends, that runs store nothing extra, and that a
 * locked panel refuses panel commands.
 */
#include "cli/CliHarness.h"

#include "control/ControlPanel.h"
#include "control/Terminal.h"
#include "schedule/ClockWindow.h"
#include "schedule/DeviceClock.h"
#include "schedule/DstSetup.h"
#include "schedule/GpiSetup.h"
#include "schedule/TimingUpload.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace hdv;
using namespace hdv::test;

using CliAgainstDevice = ToolAgainstDevice;

TEST_F(CliAgainstDevice, LiveControlSendsWhatThePanelSendsAndStoresWhatThePanelStores) {
    // Sliders and text boxes are driven by setting the form's value first and then calling the
    // change or key-up handler, as a user's edit would fire it.
    const Case cases[] = {
        {{"take", "toggle"}, [](ProgramFixture& w) { w.vistrel().panel().optTAKE_Click(); }},
        {{"take", "on"}, [](ProgramFixture& w) { w.vistrel().mnuDiagSub_Click(2); }},
        {{"take", "off"}, [](ProgramFixture& w) { w.vistrel().mnuDiagSub_Click(1); }},
        {{"fade", "50"},
         [](ProgramFixture& w) {
             w.form().panel.hscrFade.value = 50;
             w.vistrel().panel().hscrFade_Change();
         }},
        {{"mix", "30"},
         [](ProgramFixture& w) {
             w.form().panel.hscrMix.value = 30;
             w.vistrel().panel().hscrMix_Change();
         }},
        {{"intensity", "0"},
         [](ProgramFixture& w) {
             w.form().panel.hscrIntensity.value = 0;
             w.vistrel().panel().hscrIntensity_Change();
         }},
        {{"position", "100", "0"},
         [](ProgramFixture& w) {
             // Position needs two edits, each followed by its own key-up handler, to match the
             // tool's single command carrying both values.
             w.form().panel.txtHPOS.text = QStringLiteral("100");
             w.vistrel().panel().txtHPOS_KeyUp();
             w.form().panel.txtVPOS.text = QStringLiteral("0");
             w.vistrel().panel().txtVPOS_KeyUp();
         }},
        {{"on-time", "60"},
         [](ProgramFixture& w) {
             // The slider holds a position, not the tool's value: here position 4 is paired with
             // 60, and 240 with 1:00:00.
             w.form().panel.hscrTimeOn.value = 4;
             w.vistrel().panel().hscrTimeOn_Change();
         }},
        {{"cycle-time", "1:00:00"},
         [](ProgramFixture& w) {
             w.form().panel.hscrTimeInt.value = 240;
             w.vistrel().panel().hscrTimeInt_Change();
         }},
    };
    for (const Case& c : cases)
        expectSameAsWindow(c);
    // The cases run in order against one bench. The TAKE cases go toggle, on, off, and the stored
    // fade stays the 50 of its own case.
    EXPECT_TRUE(bench.generator.state().onAir == false) << "take off came last of the TAKE commands";
    EXPECT_EQ(bench.stored().value(QStringLiteral("Slider-FADE")), QStringLiteral("50"));
}

TEST_F(CliAgainstDevice, SelectionAndStandardFollowTheStripAndTheStandardButtons) {
    const Case cases[] = {
        {{"select-logo", "3"}, [](ProgramFixture& w) { w.vistrel().panel().optLOGO_Click(3); }},
        {{"standard", "pal"}, [](ProgramFixture& w) { w.vistrel().panel().NTSC_PAL_Click(1); }},
    };
    // Only the selection case runs here, so the device state can be changed before the standard
    // case.
    expectSameAsWindow(cases[0]);
    EXPECT_EQ(bench.generator.state().slot, 3);
    EXPECT_EQ(bench.stored().value(QStringLiteral("LogoSelect")), QStringLiteral("3"));
    // The run stored LogoSelect 3, so the baseline the window starts from is moved to match before
    // the next comparison.
    initial.insert(QStringLiteral("LogoSelect"), QStringLiteral("3"));
    // The strip ignores a click on its current slot; the tool still brings the device there.
    bench.generator.state().slot = 1;
    // Cleared so that received() holds only the next run's bytes.
    bench.device.clearReceived();
    const ToolRun again = bench.run({"--no-confirm", "select-logo", "3"});
    EXPECT_EQ(again.code, 0) << again.err.toStdString();
    // Exactly one selection command: the slot padded to two digits, followed by the same four
    // spaces that end each command seen in these tests.
    EXPECT_EQ(bench.device.received(), QByteArray("AJ03    "));
    EXPECT_EQ(bench.generator.state().slot, 3);
    expectSameAsWindow(cases[1]);

    // The HD model set for the bench has slots 1 to 4, so 5 is refused with exit code 2 and a
    // message giving the range.
    const ToolRun beyond = bench.run({"select-logo", "5"});
    EXPECT_EQ(beyond.code, 2) << "the HD model has four slots";
    EXPECT_TRUE(beyond.err.contains(QStringLiteral("1 to 4"))) << beyond.err.toStdString();
}

TEST_F(CliAgainstDevice, ClockScheduleDstAndGpiGoOutAsTheirWindowsSendThem) {
    const Case cases[] = {
        {{"send-schedule"},
         [](ProgramFixture& w) { w.vistrel().timingUpload().mnu_send_timing_schedule_Click(); }},
        {{"set-time", "--clear"},
         [](ProgramFixture& w) {
             // The menu opens a clock window with no user in it, so the hook clicks Clear there.
             // The tool's --clear is paired with that click.
             Vistrel::WindowHooks hooks;
             hooks.showClock = [](ClockWindow& c) { c.btn_Clear_Click(); };
             w.vistrel().setWindowHooks(hooks);
             w.vistrel().deviceClock().mnu_send_time_date_Click();
         }},
        {{"dst", "3,0,2", "10,6,5"},
         [](ProgramFixture& w) {
             // The two queued answers are the same values the tool takes as arguments.
             w.ask.dataAnswers = {QStringLiteral("3,0,2"), QStringLiteral("10,6,5")};
             w.vistrel().dst().mnu_dst_setup_Click();
         }},
        {{"gpi", "4", "3"},
         [](ProgramFixture& w) {
             Vistrel::WindowHooks hooks;
             // The window's choices 3 and 2 are paired with the tool's 4 and 3, and the device
             // ends with GPI mode 3 and type 2.
             hooks.showGpi = [](GpiWindow& g) {
                 g.optSelectLogo_Click(3);
                 g.opt_GPI_Click(2);
                 g.Cmd_OK_Click();
             };
             w.vistrel().setWindowHooks(hooks);
             w.vistrel().gpi().mnu_GPI_Setup_Click();
         }},
    };
    for (const Case& c : cases)
        expectSameAsWindow(c);
    // Clearing sets the device clock to 1 January 2000.
    EXPECT_EQ(bench.generator.deviceTime().date(), QDate(2000, 1, 1));
    EXPECT_EQ(bench.generator.state().gpiMode, 3);
    EXPECT_EQ(bench.generator.state().gpiType, 2);
    EXPECT_EQ(bench.stored().value(QStringLiteral("DST_FallDate")), QStringLiteral("10,6,5"));
}

TEST_F(CliAgainstDevice, SetTimeAppliesTheOffsetForThisSettingOnlyAndWaitsForTheDevice) {
    // With a stored offset of 0, the 20 s the device runs ahead comes from the command alone, and
    // a stored -20 would show as a change.
    bench.store(QStringLiteral("gclock_adjust"), QStringLiteral("0"));
    const StoredValues before = bench.stored();
    const ToolRun run = bench.run({"set-time", "--offset", "-20"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("RORU Time Has Been Set."))) << run.err.toStdString();
    // A negative offset runs the logo events sooner: the device's clock goes ahead of the PC's.
    const qint64 ahead = QDateTime::currentDateTime().msecsTo(bench.generator.deviceTime());
    // 20 s ahead, with 2.5 s allowed for the time between setting the clock and reading it.
    EXPECT_NEAR(double(ahead), 20000.0, 2500.0);
    EXPECT_EQ(bench.stored(), before) << "only \"Save Offset\" stores the offset";
}

TEST_F(CliAgainstDevice, StatusPrintsWhatTheDeviceReportedAsTextAndAsJson) {
    // The emulated device's state is set directly, and the status poll reports it back.
    emu::DeviceState& device = bench.generator.state();
    device.slot = 2;
    device.onAir = true;
    // The stored selection matches the device, so reading the status leaves nothing to store.
    bench.store(QStringLiteral("LogoSelect"), QStringLiteral("2"));
    const StoredValues before = bench.stored();

    const ToolRun text = bench.run({"status"});
    ASSERT_EQ(text.code, 0) << text.err.toStdString();
    // Three requests, each ending in four spaces, with the banner first.
    EXPECT_EQ(bench.device.received(), QByteArray("ARC    BGS    ARS    "))
        << "banner, then settings, as the poll";
    EXPECT_TRUE(text.out.contains(QStringLiteral("model:      RORU (5)\n"))) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains(QStringLiteral("firmware:   DO001D emulated firmware 1.00\n")));
    EXPECT_TRUE(text.out.contains(QStringLiteral("slot:       2\n")));
    EXPECT_TRUE(text.out.contains(QStringLiteral("take:       on\n")));

    const ToolRun json = bench.run({"status", "--json"});
    ASSERT_EQ(json.code, 0) << json.err.toStdString();
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out.toStdString();
    EXPECT_EQ(o.value(QStringLiteral("model")).toInt(), 5);
    EXPECT_EQ(o.value(QStringLiteral("slot")).toInt(), 2);
    EXPECT_EQ(o.value(QStringLiteral("take")).toBool(), true);
    EXPECT_EQ(o.value(QStringLiteral("videoMode")).toString(), QStringLiteral("HDTV 1080p/30 16:9 4:2:2"));
    EXPECT_EQ(o.value(QStringLiteral("hdVideo")).toBool(), true);
    // Only the presence of these keys is checked, not their values.
    for (const char* key : {"intensity", "fade", "fadeSeconds", "mix", "horizontal", "vertical", "firmware"})
        EXPECT_TRUE(o.contains(QLatin1String(key))) << key;
    EXPECT_EQ(bench.stored(), before) << "the device's report matched the window's state";

    // A slot beyond the selected model's four is reported as the device reports it; the window's own
    // selection stays where it was.
    device.slot = 9;
    // 9 is beyond the model's four slots, yet the tool neither clamps it nor stores it.
    const ToolRun beyond = bench.run({"status", "--json"});
    ASSERT_EQ(beyond.code, 0) << beyond.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(beyond.out.toUtf8()).object().value(QStringLiteral("slot")).toInt(), 9)
        << beyond.out.toStdString();
    EXPECT_EQ(bench.stored(), before);
}

TEST_F(CliAgainstDevice, RawSendsBytesAsTheTerminalDoesAndPrintsTheReply) {
    const ToolRun run = bench.run({"raw", "ARS"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // The window's terminal is opened from the menu and the same text typed with Enter, so the two
    // byte streams can be compared.
    const WindowRun window = RunInWindow(initial, [](ProgramFixture& w) {
        w.vistrel().mnuTerm_Click();
        w.vistrel().terminal().form().txtKbd.text = QStringLiteral("ARS");
        w.vistrel().terminal().txtKbd_KeyPress(Terminal::kEnter);
    });
    EXPECT_EQ(bench.device.received(), window.sent);
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("Logo1,"))) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("\\x0A"))) << "line ends are not reply content";

    bench.device.clearReceived();
    // The escapes for 00, ff and a backslash each become a single byte. 3 letters, 0x00, 0xFF, a
    // backslash and four spaces make the 10 bytes expected.
    const ToolRun binary = bench.run({"raw", "AFR\\x00\\xff\\\\"});
    ASSERT_EQ(binary.code, 0) << binary.err.toStdString();
    EXPECT_EQ(bench.device.received(), QByteArray("AFR\x00\xFF\\    ", 10));
    EXPECT_TRUE(binary.out.isEmpty()) << "the device does not answer a fade rate";
}

TEST_F(CliAgainstDevice, ARunStoresNothingTheWindowWouldNotStoreForTheSameOperation) {
    // A stored offset of 4 differs from the run's 9, so storing the offset would show as a change.
    bench.store(QStringLiteral("gclock_adjust"), QStringLiteral("4"));
    const StoredValues before = bench.stored();
    // Commands that change the device or take an override such as --model, none of which may
    // change a stored value.
    const QList<QStringList> commands{
        {"take", "toggle"},
        {"position", "10", "20"},
        {"raw", "ACI"},
        {"set-time", "--offset", "9"},
        {"--model", "3", "take", "on"},
        {"send-schedule"},
    };
    for (const QStringList& command : commands) {
        const ToolRun run = bench.run(command);
        EXPECT_EQ(run.code, 0) << command.join(' ').toStdString() << ": " << run.err.toStdString();
    }
    EXPECT_EQ(bench.stored(), before);
}

TEST_F(CliAgainstDevice, ALockedPanelRefusesPanelCommandsButNotTheStrip) {
    // With the lock stored as True, the three panel commands exit 1 naming the lock and nothing
    // reaches the device, while selecting a logo from the strip still succeeds.
    bench.store(QStringLiteral("PanelLock"), QStringLiteral("True"));
    bench.device.clearReceived();
    for (const QStringList& command :
         QList<QStringList>{{"take", "on"}, {"fade", "20"}, {"position", "1", "1"}}) {
        const ToolRun run = bench.run(command);
        EXPECT_EQ(run.code, 1) << command.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("locked"))) << run.err.toStdString();
    }
    EXPECT_TRUE(bench.device.received().isEmpty()) << bench.device.received().constData();
    EXPECT_EQ(bench.run({"select-logo", "2"}).code, 0);
}
