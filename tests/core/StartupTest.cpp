/*
 * Tests the load step that runs at program start. RunLoadStep reads every setting through Settings
 * into SharedState, the DeviceModel and the designed MainForm. It calls StartupHooks to list
 * ports, open the port, load slot bitmaps, apply a control set and hand over the schedule columns.
 * Each test primes a memory store, runs load() once, and then checks the stored texts, the form,
 * the state and the order of the hook calls. ParseSkipComPort is tested on its own against
 * command-line texts.
 */
#include "core/settings/MemorySettingsStore.h"
#include "core/startup/CommandLine.h"
#include "core/startup/LoadStep.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace hdv;

namespace {

// Records each hook call as a line of text, in order. StartCom reads the port number through
// state, so state must point at the fixture's state before the load step runs.
struct RecordingHooks final : StartupHooks {
    void ListComPorts() override { calls << QStringLiteral("ListComPorts"); }
    void StartCom() override { calls << QStringLiteral("StartCom %1").arg(state->ComPortNumber); }
    void loadSlotBitmap(int slot) override { calls << QStringLiteral("load %1").arg(slot); }
    void applyControlSet(bool hd) override {
        calls << (hd ? QStringLiteral("HD set") : QStringLiteral("QX set"));
    }
    // Keeps the six schedule column texts handed over, so tests can inspect them.
    void scheduleColumnsRead(const std::array<QString, 6>& columns) override { schedule = columns; }
    QStringList calls;
    std::array<QString, 6> schedule;
    SharedState* state = nullptr;
};

class Startup : public ::testing::Test {
protected:
    // Points the hooks at the fixture's state and builds the context from the fixture members.
    // Tests set store and options first and then call this once; it returns RunLoadStep's result.
    bool load() {
        hooks.state = &state;
        StartupContext context{
            state,    model, {form.window, form.menus, form.link, form.strip, form.panel, form.transfer},
            settings, hooks, options};
        return RunLoadStep(context);
    }
    QString stored(const char* key) const {
        // An absent key shows as "<absent>", so a stored empty string can be told apart from a key
        // that was never written.
        return store.value(QString::fromLatin1(key)).value_or(QStringLiteral("<absent>"));
    }

    MemorySettingsStore store;
    Settings settings{store};
    SharedState state;
    DeviceModel model;
    MainForm form = DesignMainForm();
    RecordingHooks hooks;
    StartOptions options;
};

} // namespace

TEST_F(Startup, FirstStartOnAnEmptyStoreLeavesEveryKeyItReadsWithItsDefault) {
    EXPECT_TRUE(load());
    const std::pair<const char*, const char*> expected[] = {
        {"ComPort", ""},
        {"LogoSelect", "1"},
        {"DST_SpringDate", "3,0,8"},
        {"DST_FallDate", "11,0,1"},
        {"ShowInt", "True"},
        {"ShowMix", "False"},
        {"ShowFade", "False"},
        {"ShowReply", "False"},
        {"QX_Model", "5"},
        {"DiagTools", "False"},
        {"Enables_A", "0,"},
        {"Enables_B", "0,"},
        {"ScheduleOn", "False"},
        {"Locked", "False"},
        {"PanelLock", "False"},
        {"Simulate", "False"},
        {"Transparent", "-1"},
        {"glColor_1_Key", "-1"},
        {"glColor_2_Key", "-1"},
        {"glColor_3_Key", "-1"},
        {"NTSC_PAL", "0"},
        {"Slider-INT", "100"},
        {"Slider-MIX", "100"},
        {"Slider-FADE", "100"},
        {"TimeInt", "100"},
        {"TimeOn", "100"},
        {"one_bit_RD", "192"},
        {"one_bit_GR", "192"},
        {"one_bit_BL", "192"},
        {"GPI_Type", "0"},
        {"GPI_Mode", "0"},
        {"gsync_adjust", "0"},
        {"gclock_adjust", "0"},
        {"Option_Slider", "False"},
        {"BMPpath1", ""},
        {"BMPpath4", ""},
        {"FileSelect1", ""},
        {"FileSelect8", ""},
        {"S_Start", "-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,"},
        {"S_Days", "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"},
    };
    // Every key read on an empty store must have been written back with its default text.
    for (const auto& [key, text] : expected)
        EXPECT_EQ(stored(key), QString::fromLatin1(text)) << key;
    EXPECT_EQ(stored("BMPpath5"), QStringLiteral("<absent>")) << "only the model's slots are read";
    // The colour-key defaults of -1 end up as 0 in every component, while the one-bit colour takes
    // 192 for each.
    EXPECT_EQ(state.ColourKey, (std::array<std::int32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(state.OneBitColour, (std::array<std::int32_t, 3>{192, 192, 192}));
    EXPECT_EQ(form.menus.mnu_Transparent.caption, QStringLiteral("Color Key R,G,B = (0,0,0)"));
    EXPECT_EQ(form.menus.mnu_set_1bit_color.caption, QStringLiteral("Set 1 bit Color (R,G,B = 192,192,192)"));
    EXPECT_EQ(form.menus.mnu_GPI_Setup.caption, QStringLiteral("GPI Setup: Mode= 1: Ctrl= 1"));
    EXPECT_EQ(form.link.lblFirmware.caption, QStringLiteral("Firmware:                   "));
    EXPECT_EQ(form.link.lblDiag.caption, QStringLiteral("No Reply"));
    EXPECT_FALSE(state.Loading);
    EXPECT_EQ(state.ComPortNumber, 0);
    EXPECT_EQ(model.modelNumber(), 5);
    // With no stored port the port number is 0. The hooks run in this order: list ports, open the
    // port, apply the control set.
    EXPECT_EQ(hooks.calls, (QStringList{"ListComPorts", "StartCom 0", "HD set"}));
}

TEST_F(Startup, StoredTextsAreInterpretedAndRepaired) {
    // ShowInt accepts "true " with a trailing space. PanelLock goes by FalseTest, so any text that
    // is not a spelling of false, here "no", locks the panel and disables its controls.
    store.set(QStringLiteral("ShowInt"), QStringLiteral("true "));
    store.set(QStringLiteral("PanelLock"), QStringLiteral("no"));
    // A too-short S_Days is replaced by the twenty-zero default, both in the store and in what the
    // schedule hook receives. The shorter S_Start passes through unchanged.
    store.set(QStringLiteral("S_Days"), QStringLiteral("1,2,"));
    store.set(QStringLiteral("S_Start"),
              QStringLiteral("0,60,120,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,"));
    // Transparent 300 gives a first colour-key component of 255, yet the stored text stays "300".
    // glColor_2_Key is read as its leading number, 12.
    store.set(QStringLiteral("Transparent"), QStringLiteral("300"));
    store.set(QStringLiteral("glColor_2_Key"), QStringLiteral("12abc"));
    store.set(QStringLiteral("Slider-FADE"), QStringLiteral("500")); // out of the slider's range: left alone
    store.set(QStringLiteral("Slider-MIX"), QStringLiteral("40"));
    load();
    EXPECT_TRUE(state.ShowIntensity);
    EXPECT_TRUE(form.menus.mnuShowMode[0].checked);
    EXPECT_TRUE(state.PanelLocked);
    EXPECT_TRUE(form.menus.mnuPanelLock.checked);
    EXPECT_FALSE(form.panel.hscrFade.enabled);
    EXPECT_FALSE(form.panel.optTAKE.enabled);
    EXPECT_FALSE(form.panel.txtHPOS.enabled);
    EXPECT_EQ(stored("S_Days"), QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"));
    EXPECT_EQ(hooks.schedule[5], QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"));
    EXPECT_EQ(hooks.schedule[0], QStringLiteral("0,60,120,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,"));
    EXPECT_EQ(state.ColourKey[0], 255);
    EXPECT_EQ(state.ColourKey[2], 12);
    EXPECT_EQ(stored("Transparent"), QStringLiteral("300"));
    EXPECT_EQ(form.panel.hscrFade.value, 99);
    EXPECT_EQ(form.panel.hscrMix.value, 40);
}

TEST_F(Startup, SlotBitmapsLoadFromTheHighestSlotDownAndTheLowestEndsSelected) {
    store.set(QStringLiteral("LogoSelect"), QStringLiteral("3"));
    store.set(QStringLiteral("BMPpath2"), QStringLiteral("/logos/two.bmp"));
    store.set(QStringLiteral("BMPpath4"), QStringLiteral("/logos/four.bmp"));
    load();
    // Only paths longer than six characters count. Slots load from the model's highest slot
    // downward, and the last one loaded, slot 2, ends up selected over the stored 3.
    EXPECT_EQ(hooks.calls.filter(QStringLiteral("load")), (QStringList{"load 4", "load 2"}));
    EXPECT_EQ(state.SelectedLogo, 2);
    EXPECT_EQ(state.LogoBitmapPath[4], QStringLiteral("/logos/four.bmp"));
}

TEST_F(Startup, WithoutSlotBitmapsTheStoredSlotStaysSelected) {
    store.set(QStringLiteral("LogoSelect"), QStringLiteral("3"));
    store.set(QStringLiteral("BMPpath1"), QStringLiteral("short")); // six characters or fewer do not count
    load();
    // With no bitmap loaded, the stored slot 3 is kept and shown in the menu, on the strip button
    // and in its picture.
    EXPECT_EQ(state.SelectedLogo, 3);
    EXPECT_TRUE(form.menus.mnuLogoSel[3].checked);
    EXPECT_TRUE(form.strip.optLOGO[3].value);
    EXPECT_TRUE(form.strip.picPicture2[3].visible);
}

TEST_F(Startup, SlotOutsideTheStripKeepsTheDefaultSlot) {
    // 99 lies outside the strip's slots, so the default slot 1 stays selected and loading still
    // completes.
    store.set(QStringLiteral("LogoSelect"), QStringLiteral("99"));
    load();
    EXPECT_EQ(state.SelectedLogo, 1);
    EXPECT_FALSE(state.Loading);
}

TEST_F(Startup, SyncSliderOptionRaisesTheFlagButTheEntryEndsHidden) {
    store.set(QStringLiteral("Option_Slider"), QStringLiteral("True"));
    load();
    EXPECT_TRUE(state.SyncSliderShown);
    // The stored option sets the flag, but the menu entry is left hidden regardless.
    EXPECT_FALSE(form.menus.MnuSyncSlider.visible);
}

TEST_F(Startup, AutomaticModelShowsOnlyTheFirstLogo) {
    // Model 0 is taken as model number 1: only the first logo entry is visible, and the non-HD
    // control set is applied.
    store.set(QStringLiteral("QX_Model"), QStringLiteral("0"));
    load();
    EXPECT_EQ(model.modelNumber(), 1);
    EXPECT_TRUE(form.menus.mnuSetQXx[0].checked);
    EXPECT_TRUE(form.menus.mnuLogoSel[1].visible);
    EXPECT_TRUE(form.menus.mnuLogoSel[1].checked);
    EXPECT_FALSE(form.menus.mnuLogoSel[2].visible);
    EXPECT_TRUE(hooks.calls.contains(QStringLiteral("QX set")));
}

TEST_F(Startup, EnableListsShowFactoryItemsAndHideModels) {
    // With these lists, diagnostic items 20 and 21 become visible, and each model number in
    // Enables_A hides that model's entry.
    store.set(QStringLiteral("Enables_A"), QStringLiteral("diag,3,31,other,15"));
    store.set(QStringLiteral("Enables_B"), QStringLiteral("1,0,1,1,1,"));
    load();
    EXPECT_TRUE(form.menus.mnuDiagSub[20].visible);
    EXPECT_TRUE(form.menus.mnuDiagSub[21].visible);
    EXPECT_FALSE(form.menus.mnuSetQXx[3].visible);
    EXPECT_FALSE(form.menus.mnuSetQXx[31].visible);
    EXPECT_TRUE(form.menus.mnuSetQXx[15].visible) << "the last word has no comma after it";
}

TEST_F(Startup, RecentFilesFillTheirEntries) {
    store.set(QStringLiteral("FileSelect3"), QStringLiteral("/logos/station.bmp"));
    load();
    // FileSelect3 fills recent-file entry 2, so each key's number is one above its entry index.
    // Entries with nothing stored stay hidden.
    EXPECT_TRUE(form.menus.mnuRecentFile[2].visible);
    EXPECT_TRUE(form.menus.mnuRecentFile[2].enabled);
    EXPECT_EQ(form.menus.mnuRecentFile[2].caption, QStringLiteral("/logos/station.bmp"));
    EXPECT_FALSE(form.menus.mnuRecentFile[0].visible);
}

TEST_F(Startup, PortChosenOnTheCommandLineWinsForThisRunOnly) {
    // The command-line port overrides the stored 3 for the link and its text box, but it is never
    // written back. With another instance running, load() returns false.
    store.set(QStringLiteral("ComPort"), QStringLiteral("3"));
    options.portOverride = 16;
    options.otherInstanceRunning = true;
    EXPECT_FALSE(load()) << "no splash when another instance was brought forward";
    EXPECT_EQ(state.ComPortNumber, 16);
    EXPECT_EQ(form.link.txtCom.text, QStringLiteral("16"));
    EXPECT_EQ(stored("ComPort"), QStringLiteral("3"));
    EXPECT_TRUE(hooks.calls.contains(QStringLiteral("StartCom 16")));
}

TEST(CommandLine, SkipComSwitch) {
    // The port number follows SKIPCOM in any letter case, after optional spaces. -1 means there is
    // no switch or no character after it, while a non-digit right after SKIPCOM gives 0.
    const std::pair<const char*, int> cases[] = {
        {"SKIPCOM3", 3}, {"skipcom 3", 3}, {"/x SkipCom   7 more", 7}, {"SKIPCOM", -1}, {"", -1},
        {"other", -1},   {"SKIPCOMx", 0},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(ParseSkipComPort(QString::fromLatin1(line)), expected) << line;
}
