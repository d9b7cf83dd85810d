/*
 * Tests that starting the program joins its modules, each check seen from outside through window
 * controls, the fake port's traffic or the message frame. Each test puts settings in the store,
 * calls startLinked, and then either drives menus and clicks inside vistrel().handle or feeds
 * device replies to the port and runs ticks. The scheduler tests rely on the 25 ms timer and the
 * 500 ms scheduler pass, so 20 ticks make one pass.
 */
#include "control/ControlPanel.h"
#include "control/Diagnostics.h"
#include "control/ModelSelection.h"
#include "core/settings/SettingKeys.h"
#include "image/BitmapFile.h"
#include "image/BitmapWriter.h"
#include "schedule/DeviceClock.h"
#include "schedule/DstSetup.h"
#include "schedule/GpiSetup.h"
#include "schedule/ScheduleEditor.h"
#include "schedule/ScheduleTable.h"
#include "schedule/TakeScheduler.h"
#include "support/ProgramFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace hdv::test {
namespace {

/// The hooks the program's composition makes between its modules, each seen from outside by what goes
/// missing when the hook is left empty. The long journeys (download, upload, the terminal's log, the
/// device's identity) are guarded by the end-to-end tests against the emulated device.
class CompositionWiring : public ::testing::Test, protected ProgramFixture {
protected:
    /// Starts on port 1 and runs until the link is ready.
    void startLinked() {
        // Port 1 is both the only present port and the stored choice, so the program opens it at
        // start.
        port.present = {1};
        store.set(QStringLiteral("ComPort"), QStringLiteral("1"));
        options.otherInstanceRunning = true;
        start();
        ticks(90);
        ASSERT_TRUE(link().ready());
    }

    // Writes a 4 by 4 true-colour bitmap, 3 bytes per pixel all set to 128, and returns its path;
    // a failed save fails the test but the path is still returned.
    QString bitmap(const QString& name) {
        const std::vector<std::uint8_t> grey(4 * 4 * 3, 128);
        const QString path = dir.filePath(name);
        QString error;
        EXPECT_TRUE(SaveWholeFile(path, TrueColourBitmap(4, 4, grey), error)) << error.toStdString();
        return path;
    }

    // The preview's redraw counter; tests compare it before and after an action.
    int redraws() const { return program->form().strip.picPicture1.redrawGeneration; }

    QTemporaryDir dir;
};

TEST_F(CompositionWiring, StartUpHandsWhatItReadsToTheModules) {
    // Model 5 is the HD model, whose control set hides the intensity scroll bar.
    store.set(QStringLiteral("QX_Model"), QStringLiteral("5"));
    store.set(settings::BmpPathKey(2), bitmap(QStringLiteral("two.bmp")));
    // One comma-ended start value per schedule entry: 240 for the first, -1 for the rest.
    QString starts = QStringLiteral("240,");
    for (int i = 1; i < settings::kScheduleEntries; ++i)
        starts += QStringLiteral("-1,");
    store.set(QStringLiteral("S_Start"), starts);
    startLinked();

    EXPECT_FALSE(form().panel.hscrIntensity.visible) << "the HD control set";
    for (int slot = 1; slot <= 4; ++slot)
        EXPECT_TRUE(form().strip.optLOGO[std::size_t(slot)].visible) << "the strip's buttons, slot " << slot;
    EXPECT_EQ(form().strip.lblLogoName[2].caption, QStringLiteral("two.bmp")) << "each slot's last bitmap";
    EXPECT_FALSE(form().panel.lblOnTime.caption.isEmpty()) << "the blink time labels";
    EXPECT_GT(redraws(), 0) << "the preview";
    EXPECT_EQ(vistrel().schedule()[0].Start, 240) << "the stored schedule";
}

TEST_F(CompositionWiring, TheLoadStepColoursTheSelectedSlotsPreview) {
    store.set(QStringLiteral("LogoSelect"), QStringLiteral("2"));
    startLinked();
    // The preview keeps its design colours until it is first drawn.
    EXPECT_EQ(form().strip.picPicture2[2].backColour, Colour(0xFF0000));
}

TEST_F(CompositionWiring, AStoredRunningSchedulerTicksFromStartAndEachPassIsRendered) {
    store.set(QStringLiteral("ScheduleOn"), QStringLiteral("True"));
    startLinked();
    int renders = 0;
    // Connected after start, so only the renders of the ticks below are counted.
    QObject::connect(program.get(), &Vistrel::changed, [&] { ++renders; });
    ticks(20);
    // Twenty ticks of the 25 ms timer and one pass of the 500 ms scheduler.
    EXPECT_EQ(renders, 21);
}

TEST_F(CompositionWiring, APendingPortResetReopensThePortBeforeTheNextCommand) {
    startLinked();
    const int opens = port.openCount;
    // Only requested here; the reopen is expected when the next command goes out, as one more open
    // before its bytes.
    link().requestPortReset();
    vistrel().SendCom("ATT    ");
    EXPECT_EQ(port.openCount, opens + 1);
    EXPECT_TRUE(port.written().endsWith("ATT    "));
}

TEST_F(CompositionWiring, PanelAndBuilderRedrawThePreview) {
    startLinked();
    int before = redraws();
    vistrel().handle([&] {
        // The value is set on the control first and its change handler then runs inside handle, as
        // an operator's drag would.
        form().panel.hscrMix.value = 40;
        vistrel().panel().hscrMix_Change();
    });
    EXPECT_GT(redraws(), before) << "the mix level";
    before = redraws();
    vistrel().handle([&] { vistrel().panel().mnuShowMode_Click(0); });
    EXPECT_GT(redraws(), before) << "the intensity show mode";
}

TEST_F(CompositionWiring, ClickingAStripSlotShowsItsBitmap) {
    const QString two = bitmap(QStringLiteral("two.bmp"));
    const QString three = bitmap(QStringLiteral("three.bmp"));
    store.set(settings::BmpPathKey(2), two);
    store.set(settings::BmpPathKey(3), three);
    startLinked();
    // Going back to slot 2 after slot 3 shows each click loads its own slot's file, not just
    // whatever was shown first.
    for (const auto& [slot, path] : {std::pair{2, two}, std::pair{3, three}, std::pair{2, two}}) {
        // The init-capture copies slot, since C++17 lambdas cannot capture a structured binding
        // directly.
        vistrel().handle([&, slot = slot] { vistrel().panel().optLOGO_Click(slot); });
        EXPECT_EQ(form().strip.picPicture1.imagePath, path) << "slot " << slot;
    }
}

TEST_F(CompositionWiring, AModelWithMoreSlotsShowsMoreStripButtons) {
    // The strip shows the page of four that holds the selected slot, up to the model's slot limit.
    store.set(QStringLiteral("QX_Model"), QStringLiteral("1"));
    store.set(QStringLiteral("LogoSelect"), QStringLiteral("1"));
    startLinked();
    // Model 1 hides the fourth button; choosing model 15 from the menu must bring it back.
    ASSERT_FALSE(form().strip.optLOGO[4].visible);
    vistrel().handle([&] { vistrel().models().mnuSetQXx_Click(15); });
    EXPECT_TRUE(form().strip.optLOGO[4].visible);
}

TEST_F(CompositionWiring, TheDiagMenusLogoItemStartsTheDownload) {
    store.set(QStringLiteral("QX_Model"), QStringLiteral("5"));
    store.set(settings::BmpPathKey(1), bitmap(QStringLiteral("one.bmp")));
    store.set(QStringLiteral("LogoSelect"), QStringLiteral("1"));
    startLinked();
    // Cleared so that only the download's traffic is searched.
    port.clearWritten();
    vistrel().mnuDiagSub_Click(int(Operation::BeginLogoLoad));
    EXPECT_TRUE(port.written().contains("    BGW")) << port.written().toStdString();
}

TEST_F(CompositionWiring, TheDiagMenusLogoRetrievalStartsAFreshCollection) {
    // The HD stream of a width x height logo: the size words, then samples that are neither 0 nor 255.
    auto stream = [](int width, int height) {
        QByteArray words = QByteArray("BGLOGO:");
        for (int i = 0; i < width * height; ++i) {
            // Word 0 holds width - 1 and word 1 height - 1, each written low byte first; width 6
            // gives the bytes 5 and 0.
            const int word = i == 0 ? width - 1 : i == 1 ? height - 1 : 0x5040 + i % 64;
            words += char(word & 0xFF);
            words += char(word >> 8);
        }
        return words;
    };
    store.set(QStringLiteral("QX_Model"), QStringLiteral("5"));
    startLinked();
    vistrel().handle([&] { vistrel().mnuDiagSub_Click(int(Operation::RetrieveLogo)); });
    // 300 bytes is the prefix and part of the 512 bytes of words a 16 by 16 logo needs, so this
    // stream is unfinished.
    port.feed(stream(16, 16).left(300)); // the operator asks again while this one still arrives
    vistrel().handle([&] { vistrel().mnuDiagSub_Click(int(Operation::RetrieveLogo)); });
    const QString path = dir.filePath(QStringLiteral("retrieved.bmp"));
    // The answer to the save dialog that a completed retrieval opens.
    ask.fileAnswers << path;
    // A full 6 by 20 stream, 240 bytes of words after the prefix, followed by a 0xFF byte.
    port.feed(stream(6, 20) + char(0xFF));

    BitmapImage image;
    QString error;
    ASSERT_TRUE(LoadBitmapImage(path, image, error)) << error.toStdString();
    // A width of 6 shows the second request restarted the collection instead of appending to the
    // 16 by 16 bytes.
    EXPECT_EQ(image.headers.width, 6) << "only the second stream counts";
    EXPECT_EQ(image.headers.height, 20);
}

TEST_F(CompositionWiring, MenuEntriesShowTheirWindowsThroughTheWindowLayer) {
    startLinked();
    int clock = 0, gpi = 0, editor = 0;
    // Hooks in order: clock, GPI and schedule editor; each count of one shows that window passed
    // through the layer once.
    vistrel().setWindowHooks(
        {[&](ClockWindow&) { ++clock; }, [&](GpiWindow&) { ++gpi; }, [&](ScheduleEditor&) { ++editor; }});
    vistrel().handle([&] { vistrel().deviceClock().mnu_send_time_date_Click(); });
    vistrel().handle([&] { vistrel().gpi().mnu_GPI_Setup_Click(); });
    vistrel().handle([&] { vistrel().scheduleMenu().mnuScheduleEdit_Click(0); });
    EXPECT_EQ(clock, 1);
    EXPECT_EQ(gpi, 1);
    EXPECT_EQ(editor, 1);
}

TEST_F(CompositionWiring, TheScheduleEditorKeepsUnsavedChangesWhereTheStartOptionsSay) {
    QTemporaryDir dir;
    options.scheduleRecoveryFile = dir.filePath(QStringLiteral("unsaved-schedule.json"));
    startLinked();
    // Edits the first logo field, then advances the clock by the editor's timer period so its
    // timer runs while unsaved changes exist.
    vistrel().setWindowHooks({{}, {}, [&](ScheduleEditor& editor) {
                                  editor.txtLogo_Do(0);
                                  time.advance(ScheduleEditor::kTimerMilliseconds);
                              }});
    vistrel().handle([&] { vistrel().scheduleMenu().mnuScheduleEdit_Click(0); });
    EXPECT_TRUE(QFile::exists(options.scheduleRecoveryFile));
}

TEST_F(CompositionWiring, TheDevicesSettingsReportSelectsItsSlotOnTheStrip) {
    store.set(QStringLiteral("QX_Model"), QStringLiteral("15"));
    store.set(QStringLiteral("LogoSelect"), QStringLiteral("1"));
    startLinked();
    // A settings report naming logo 3; model 15 is set so that slot 3 exists on the strip.
    port.feed("Logo3,255,40,150,0,0,0,51,\r");
    ticks(3);
    EXPECT_EQ(state().SelectedLogo, 3);
    EXPECT_TRUE(form().strip.optLOGO[3].value);
}

TEST_F(CompositionWiring, TheDeviceNamingItselfTheHdModelSelectsIt) {
    store.set(QStringLiteral("QX_Model"), QStringLiteral("15"));
    startLinked();
    ASSERT_TRUE(form().panel.hscrIntensity.visible);
    // The device's identity reply; model 15 was stored, so a switch to 5 can only come from this
    // reply.
    port.feed("RORU HD logo generator\r");
    ticks(3);
    EXPECT_EQ(deviceModel().modelNumber(), 5);
    EXPECT_FALSE(form().panel.hscrIntensity.visible) << "the HD control set";
}

TEST_F(CompositionWiring, DaylightSavingSetupComparesTheRulesWithThePcsZone) {
    // Stored rules that no zone follows: both the prompt and the frame say where they part.
    time.setNow(QDateTime(QDate(2026, 6, 1), QTime(12, 0), QTimeZone(QByteArrayLiteral("Europe/Berlin"))));
    startLinked();
    const QString plainPrompt = DstSetup::Prompt(QStringLiteral("spring"));
    // Two empty answers accept both prompts, so the stored rules are sent.
    ask.dataAnswers = {QString(), QString()}; // OK on both: the stored rules are sent
    vistrel().handle([&] { vistrel().dst().mnu_dst_setup_Click(); });
    ASSERT_FALSE(ask.dataQuestions.isEmpty());
    EXPECT_NE(ask.dataQuestions.first(), plainPrompt) << "the prompt carries the differences";
    EXPECT_TRUE(form().error.frameError.visible) << "and so does a note once the rules were sent";
}

TEST_F(CompositionWiring, TheSchedulersLogoPassMovesTheStripToItsSlot) {
    store.set(QStringLiteral("QX_Model"), QStringLiteral("15"));
    store.set(QStringLiteral("LogoSelect"), QStringLiteral("1"));
    store.set(QStringLiteral("ScheduleOn"), QStringLiteral("True"));
    time.setNow(QDateTime(QDate(2026, 1, 5), QTime(9, 58, 30)));
    startLinked();
    ScheduleEntry& entry = vistrel().schedule()[0];
    entry.Start = 0; // all day, every other 8 steps
    entry.End = 5760;
    entry.TOn = 4;
    entry.Repeat = 8;
    entry.Logo = 2;
    entry.setDayMask(127);
    // 40 ticks of 25 ms make one second, two scheduler passes, enough for the entry's on step to
    // select logo 2.
    ticks(40);
    EXPECT_EQ(state().SelectedLogo, 2);
    EXPECT_TRUE(form().strip.optLOGO[2].value);
}

TEST_F(CompositionWiring, TheRunningSchedulerColoursTheOpenEditorsRows) {
    store.set(QStringLiteral("ScheduleOn"), QStringLiteral("True"));
    time.setNow(QDateTime(QDate(2026, 1, 5), QTime(10, 0, 10)));
    startLinked();
    ScheduleEntry& entry = vistrel().schedule()[0];
    entry.Start = 0;
    entry.End = 5760;
    entry.TOn = 4;
    entry.Repeat = 8;
    entry.Logo = 1;
    entry.setDayMask(127);
    Colour onWhileOpen = 0;
    vistrel().setWindowHooks({{}, {}, [&](ScheduleEditor& editor) {
                                  // Ticks run inside the hook, so the colour is read while the
                                  // editor is open.
                                  ticks(40);
                                  onWhileOpen = editor.form().txtTON[0].backColour;
                              }});
    vistrel().handle([&] { vistrel().scheduleMenu().mnuScheduleEdit_Click(0); });
    EXPECT_EQ(onWhileOpen, colours::Rgb(255, 255, 0)) << "yellow while the entry is on";
}

TEST_F(CompositionWiring, TheSchedulerSaysSoWhenTheClockJumps) {
    store.set(QStringLiteral("ScheduleOn"), QStringLiteral("True"));
    time.setNow(QDateTime(QDate(2026, 1, 5), QTime(10, 0, 10)));
    startLinked();
    // Dismisses any start-up note, so the frame's later visibility comes only from the jump.
    vistrel().cmdErrOK_Click();
    ASSERT_FALSE(form().error.frameError.visible);
    // Two hours forward at once, far from a normal pass's step.
    time.setNow(time.now().addSecs(2 * 3600));
    ticks(20); // one pass of the scheduler; the frame stays up for 25 ticks
    EXPECT_TRUE(form().error.frameError.visible);
    EXPECT_EQ(form().error.frameError.caption, QStringLiteral("Note!"));
}

} // namespace
} // namespace hdv::test
