#include "control/ControlPanel.h"
#include "control/Diagnostics.h"
#include "control/ModelSelection.h"
#include "core/settings/SettingKeys.h"
#include "image/BitmapWriter.h"
#include "schedule/DeviceClock.h"
#include "schedule/GpiSetup.h"
#include "schedule/ScheduleEditor.h"
#include "schedule/ScheduleTable.h"
#include "schedule/TakeScheduler.h"
#include "support/ProgramFixture.h"

#include <QTemporaryDir>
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
        port.present = {1};
        store.set(QStringLiteral("ComPort"), QStringLiteral("1"));
        options.otherInstanceRunning = true;
        start();
        ticks(90);
        ASSERT_TRUE(state().LinkReady);
    }

    QString bitmap(const QString& name) {
        const std::vector<std::uint8_t> grey(4 * 4 * 3, 128);
        const QString path = dir.filePath(name);
        QString error;
        EXPECT_TRUE(SaveWholeFile(path, TrueColourBitmap(4, 4, grey), error)) << error.toStdString();
        return path;
    }

    int redraws() const { return program->form().strip.picPicture1.redrawGeneration; }

    QTemporaryDir dir;
};

TEST_F(CompositionWiring, StartUpHandsWhatItReadsToTheModules) {
    store.set(QStringLiteral("QX_Model"), QStringLiteral("5"));
    store.set(keys::BmpPathKey(2), bitmap(QStringLiteral("two.bmp")));
    QString starts = QStringLiteral("240,");
    for (int i = 1; i < keys::kScheduleEntries; ++i)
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

TEST_F(CompositionWiring, AStoredRunningSchedulerTicksFromStartAndEachPassIsRendered) {
    store.set(QStringLiteral("ScheduleOn"), QStringLiteral("True"));
    startLinked();
    int renders = 0;
    QObject::connect(program.get(), &Vistrel::changed, [&] { ++renders; });
    ticks(20);
    // Twenty ticks of the 25 ms timer and one pass of the 500 ms scheduler.
    EXPECT_EQ(renders, 21);
}

TEST_F(CompositionWiring, APendingPortResetReopensThePortBeforeTheNextCommand) {
    startLinked();
    const int opens = port.openCount;
    state().PortResetPending = true;
    vistrel().SendCom("ATT    ");
    EXPECT_EQ(port.openCount, opens + 1);
    EXPECT_TRUE(port.written().endsWith("ATT    "));
}

TEST_F(CompositionWiring, PanelAndBuilderRedrawThePreview) {
    startLinked();
    int before = redraws();
    vistrel().handle([&] {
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
    store.set(keys::BmpPathKey(2), two);
    store.set(keys::BmpPathKey(3), three);
    startLinked();
    for (const auto& [slot, path] : {std::pair{2, two}, std::pair{3, three}, std::pair{2, two}}) {
        vistrel().handle([&, slot = slot] { vistrel().panel().optLOGO_Click(slot); });
        EXPECT_EQ(form().strip.picPicture1.imagePath, path) << "slot " << slot;
    }
}

TEST_F(CompositionWiring, AModelWithMoreSlotsShowsMoreStripButtons) {
    store.set(QStringLiteral("QX_Model"), QStringLiteral("5"));
    startLinked();
    ASSERT_FALSE(form().strip.optLOGO[15].visible);
    vistrel().handle([&] { vistrel().models().mnuSetQXx_Click(15); });
    EXPECT_TRUE(form().strip.optLOGO[15].visible);
}

TEST_F(CompositionWiring, TheDiagMenusLogoItemStartsTheDownload) {
    store.set(QStringLiteral("QX_Model"), QStringLiteral("5"));
    store.set(keys::BmpPathKey(1), bitmap(QStringLiteral("one.bmp")));
    store.set(QStringLiteral("LogoSelect"), QStringLiteral("1"));
    startLinked();
    port.clearWritten();
    vistrel().mnuDiagSub_Click(int(Operation::BeginLogoLoad));
    EXPECT_TRUE(port.written().contains("    BGW")) << port.written().toStdString();
}

TEST_F(CompositionWiring, MenuEntriesShowTheirWindowsThroughTheWindowLayer) {
    startLinked();
    int clock = 0, gpi = 0, editor = 0;
    vistrel().setWindowHooks(
        {[&](ClockWindow&) { ++clock; }, [&](GpiWindow&) { ++gpi; }, [&](ScheduleEditor&) { ++editor; }});
    vistrel().handle([&] { vistrel().deviceClock().mnu_send_time_date_Click(); });
    vistrel().handle([&] { vistrel().gpi().mnu_GPI_Setup_Click(); });
    vistrel().handle([&] { vistrel().scheduleMenu().mnuScheduleEdit_Click(0); });
    EXPECT_EQ(clock, 1);
    EXPECT_EQ(gpi, 1);
    EXPECT_EQ(editor, 1);
}

} // namespace
} // namespace hdv::test
