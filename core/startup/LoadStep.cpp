/*
 * Runs the main window's start-up. RunLoadStep lays out the logo strip, picks the initial slot,
 * fills the recent-file menu and works out the skip port and the port in use. It calls the port
 * hooks and then Form_SetUp, which reads the remaining settings in a fixed order and applies them
 * to the shared state and the form parts. Every value comes through Settings, so a key read for
 * the first time has its default stored. Loading stays set until Form_SetUp has finished.
 */
#include "core/startup/LoadStep.h"

#include "core/Operation.h"
#include "core/settings/StartupRepairs.h"
#include "core/settings/ValueRules.h"
#include "core/startup/CommandLine.h"

#include <QStringList>
#include <algorithm>

namespace hdv {
namespace {

namespace keys = settings;

// A stored slot from 1 to 15 becomes SelectedLogo; otherwise the SelectedLogo already in the state
// is kept.
void selectInitialSlot(StartupContext& c) {
    StartupForm& f = c.form;
    const QString stored = c.settings.read(keys::LogoSelect);
    // An empty text skips the parse, which would otherwise give slot 0.
    if (!stored.isEmpty()) {
        const int slot = rules::Number16(stored);
        // A slot outside the strip would otherwise abort the whole start-up; keep the default slot instead.
        if (slot >= 1 && slot <= 15) {
            f.strip.optLOGO[slot].value = true;
            f.menus.mnuLogoSel[slot].checked = true;
            c.state.SelectedLogo = slot;
        }
    }
    // The checked and visible marks are applied again here, so that a kept default slot is shown
    // just like a stored one.
    const int slot = c.state.SelectedLogo;
    f.menus.mnuLogoSel[slot].checked = true;
    f.strip.optLOGO[slot].value = true;
    f.strip.picPicture1.visible = false;
    f.strip.picPicture2[slot].visible = true;
    f.menus.mnuDownloadLogotoRam.enabled = false;
    f.strip.RORU_mode.visible = false;
    // Both time sliders start at 100 before their labels refresh. Form_SetUp may replace these
    // values later through setSlider.
    f.panel.hscrTimeOn.value = 100;
    f.panel.hscrTimeInt.value = 100;
    c.hooks.refreshTimeLabels();
    f.strip.picPicture2[slot].imagePath.clear();
}

void readRecentFiles(StartupContext& c) {
    // Menu entry n-1 shows key n. An empty default means an unset key stores an empty path, which
    // hides and disables its entry.
    for (int n = keys::kRecentFileCount; n >= 1; --n) {
        const QString path = c.settings.read(keys::FileSelectKey(n), QString());
        MenuItem& entry = c.form.menus.mnuRecentFile[n - 1];
        entry.visible = !path.isEmpty();
        entry.enabled = !path.isEmpty();
        entry.caption = path;
    }
}

// The port is chosen in up to three steps, each replacing the last: the stored ComPort, then a
// successful OtherPort attachment, then the command-line override. With an override, OtherPort is
// not attached at all. For example, ComPort "3" with OtherPort attached as 9 gives 9.
void choosePort(StartupContext& c) {
    const QString stored = c.settings.read(keys::ComPort);
    int number = stored.isEmpty() ? 0 : rules::Number16(stored);
    const QString other = c.settings.read(keys::OtherPort);
    QString error;
    const int otherNumber = !other.isEmpty() && c.options.attachPort && !c.options.portOverride
                                ? c.options.attachPort(other, error)
                                : 0;
    // A zero result with an empty error is silent; only a reason set by attachPort is reported.
    if (otherNumber != 0) {
        number = otherNumber;
        c.form.menus.mnuCOMother.checked = true;
    } else if (!error.isEmpty()) {
        c.hooks.storedPortRefused(error);
    }
    if (c.options.portOverride)
        number = *c.options.portOverride;
    c.state.ComPortNumber = static_cast<std::int16_t>(number);
    // Port 0 means none: the port menu and the port text box are left untouched.
    if (number == 0)
        return;
    // Entries are matched by their tag text against the decimal number, and every visible match is
    // checked.
    for (MenuItem& entry : c.form.menus.mnuCOMsel) {
        if (entry.visible && entry.tag == QString::number(number))
            entry.checked = true;
    }
    c.form.link.txtCom.text = QString::number(number);
}

} // namespace

bool RunLoadStep(StartupContext& c) {
    SharedState& s = c.state;
    StartupForm& f = c.form;
    s.Loading = true;
    c.model.setModelName(QStringLiteral("RORU"));
    // This is decided before anything else and is returned unchanged at the end.
    const bool startSplash = !c.options.otherInstanceRunning;
    s.LastScheduleIndex = 19;
    // Slots 1 to 7 are laid out in columns 1470 apart that wrap every four slots. For slot 2 the
    // column is 1470, giving an option left of 1650, a shape left of 2010 and a label left of
    // 1560. Slot 5 wraps back to column 0.
    for (int n = 1; n <= 7; ++n) {
        const int column = ((n - 1) % 4) * 1470;
        f.strip.optLOGO[n].geometry.left = column + 180;
        f.strip.optLOGO[n].geometry.top = 405;
        f.strip.Shape1[n].geometry.left = column + 540;
        f.strip.Shape1[n].geometry.top = 270;
        f.strip.lblLogoName[n].geometry.left = column + 90;
        f.strip.lblLogoName[n].geometry.top = 645;
    }
    selectInitialSlot(c);
    readRecentFiles(c);
    // The skip port is set in the state before ListComPorts and StartCom are called.
    s.SkipComPort = ParseSkipComPort(c.options.commandLine);
    f.window.geometry.height = kWindowHeightNormal;
    c.hooks.ListComPorts();
    choosePort(c);
    c.hooks.StartCom();
    // The height is reset after the port hooks; Form_SetUp may then raise it for the reply view.
    f.window.geometry.height = kWindowHeightNormal;
    Form_SetUp(c);
    // The reply receiver is created with the window and nothing is read during the load: it holds no
    // partial reply to forget here.
    s.Loading = false;
    c.hooks.refreshPreview();
    f.link.lblDiag.caption = QStringLiteral("No Reply");
    f.strip.fraLogoSelect.geometry.height = 65;
    f.menus.MnuSyncSlider.visible = false;
    return startSplash;
}

namespace {

void readSchedule(StartupContext& c) {
    // The daylight-saving setup reads its rules itself when it runs; reading them here stores their defaults
    // on a first start, as every key the start-up reads is stored.
    c.settings.read(keys::DST_SpringDate);
    c.settings.read(keys::DST_FallDate);
    // Each column is repaired first, with a too-short column written back as its default. The hook
    // then gets the six columns in the S_Start to S_Days order it documents.
    const std::array<QString, 6> columns{repairs::ReadScheduleColumn(c.settings, keys::S_Start),
                                         repairs::ReadScheduleColumn(c.settings, keys::S_End),
                                         repairs::ReadScheduleColumn(c.settings, keys::S_ON),
                                         repairs::ReadScheduleColumn(c.settings, keys::S_OFF),
                                         repairs::ReadScheduleColumn(c.settings, keys::S_Logo),
                                         repairs::ReadScheduleColumn(c.settings, keys::S_Days)};
    c.hooks.scheduleColumnsRead(columns);
}

// A stored 0, or any code not in the known list, falls back to model 1. The menu check uses index
// 0 for a stored 0 and the resulting model otherwise, so an unknown code such as 9 checks entry 1.
void readModel(StartupContext& c) {
    MenuBarForm& m = c.form.menus;
    const int stored = c.settings.readNumber(keys::QX_Model);
    int model = stored;
    const bool known = stored == 1 || stored == 3 || stored == 4 || stored == 5 || stored == 7 ||
                       stored == 15 || stored == 31;
    if (stored == 0 || !known)
        model = 1;
    c.model.setModelNumber(model);
    c.model.setHdFlag(model == DeviceModel::kHdModel);
    for (MenuItem& entry : m.mnuSetQXx)
        entry.checked = false;
    m.mnuSetQXx[stored == 0 ? 0 : model].checked = true;
    c.hooks.applyControlSet(model == DeviceModel::kHdModel);
    // Slots beyond slotLimit are hidden. With a stored 0, slot 1 is forced visible and checked
    // whatever the limit is.
    const int limit = c.model.slotLimit();
    for (int n = 1; n <= 15; ++n)
        m.mnuLogoSel[n].visible = n <= limit;
    if (stored == 0) {
        m.mnuLogoSel[1].visible = true;
        m.mnuLogoSel[1].checked = true;
    }
}

void walkEnables(StartupContext& c) {
    // Enables_A holds words and Enables_B holds their flags, matched position by position.
    const QStringList words = c.settings.read(keys::Enables_A).split(QLatin1Char(','));
    const QStringList flags = c.settings.read(keys::Enables_B).split(QLatin1Char(','));
    // Only items followed by a comma in both lists take part.
    const qsizetype pairs = std::min(words.size(), flags.size()) - 1;
    // For example, A "DIAG,7," and B "1,0," each split into three items, so pairs is 2. DIAG with
    // flag 1 shows the two diagnostic entries, and 7 hides model 7's menu entry. An empty list
    // splits into one item and gives no pairs.
    for (qsizetype i = 0; i < pairs; ++i) {
        const QString word = words.at(i).toUpper();
        const QString flag = flags.at(i).toUpper();
        if (word == QLatin1String("DIAG")) {
            if (flag == QLatin1String("1")) {
                c.form.menus.mnuDiagSub[int(Operation::FactoryReset)].visible = true;
                c.form.menus.mnuDiagSub[int(Operation::SetModel)].visible = true;
            }
            continue;
        }
        // A model word hides its entry whatever its flag. Model 5 is not in this list, so its
        // entry is never hidden here.
        static const int models[] = {1, 3, 4, 7, 15, 31};
        for (int model : models) {
            if (word == QString::number(model))
                c.form.menus.mnuSetQXx[model].visible = false;
        }
    }
}

void applyPanelLock(StartupContext& c) {
    StartupForm& f = c.form;
    // Any text other than FALSE locks the panel; an unlocked panel leaves every control as it was.
    const bool locked = c.settings.readFalseTest(keys::PanelLock);
    c.state.PanelLocked = locked;
    f.menus.mnuPanelLock.checked = locked;
    if (!locked)
        return;
    // This uses SelectedLogo as it stands now. readBitmapPaths runs later and may select another
    // slot, which is not disabled here.
    f.strip.picPicture2[c.state.SelectedLogo].enabled = false;
    for (TextBox* box : {&f.panel.txtVPOS, &f.panel.txtHPOS})
        box->enabled = false;
    for (ScrollBar* bar : {&f.panel.hscrTimeInt, &f.panel.hscrTimeOn, &f.panel.hscrIntensity,
                           &f.panel.hscrMix, &f.panel.hscrFade})
        bar->enabled = false;
    f.panel.optTAKE.enabled = false;
    f.panel.NEGATE.enabled = false;
}

/// Applies a stored slider value only when the slider accepts it; anything else leaves the slider as it was.
void setSlider(ScrollBar& bar, int value) {
    if (value >= bar.min && value <= bar.max)
        bar.value = value;
}

// Transparent is read first, so its repair, which writes -1 to glColor_1_Key, happens before that
// key is read. Index 1 then reads -1 and clamps it to 0. The caption shows only indices 1 to 3.
void readColours(StartupContext& c) {
    SharedState& s = c.state;
    s.ColourKey[0] = repairs::ReadColourKeyTransparent(c.settings);
    s.ColourKey[1] = repairs::ReadColourKeyComponent(c.settings, keys::glColor_1_Key);
    s.ColourKey[2] = repairs::ReadColourKeyComponent(c.settings, keys::glColor_2_Key);
    s.ColourKey[3] = repairs::ReadColourKeyComponent(c.settings, keys::glColor_3_Key);
    c.form.menus.mnu_Transparent.caption = QStringLiteral("Color Key R,G,B = (%1,%2,%3)")
                                               .arg(s.ColourKey[1])
                                               .arg(s.ColourKey[2])
                                               .arg(s.ColourKey[3]);
}

void readBitmapPaths(StartupContext& c) {
    // Slots are walked from slotLimit down, skipping any beyond the size of LogoBitmapPath. A path
    // longer than six characters selects its slot and loads the bitmap, so the lowest such slot
    // ends up as SelectedLogo.
    for (int n = c.model.slotLimit(); n >= 1; --n) {
        if (n >= int(c.state.LogoBitmapPath.size()))
            continue;
        c.state.LogoBitmapPath[n] = c.settings.read(keys::BmpPathKey(n), QString());
        if (c.state.LogoBitmapPath[n].size() > 6) {
            c.state.SelectedLogo = n;
            c.hooks.loadSlotBitmap(n);
        }
    }
}

} // namespace

void Form_SetUp(StartupContext& c) {
    SharedState& s = c.state;
    StartupForm& f = c.form;
    f.menus.mnu_GPI_Setup.enabled = false;
    f.menus.mnu_GPI_Setup.caption = QStringLiteral("GPI Setup Mode 0");
    f.transfer.btn_download.backColour = colours::Red;
    f.link.lblCopyRight.caption.clear();
    f.strip.RORU_mode.visible = false;
    f.strip.lblImgSize.visible = false;

    // The control set is applied once, with the stored model (readModel).
    f.link.lblFirmware.caption = QStringLiteral("Firmware:") + QString(19, QLatin1Char(' '));
    readSchedule(c);

    // Each display mode is on only when its stored text is TRUE.
    s.ShowIntensity = c.settings.readTrueTest(keys::ShowInt);
    s.ShowMix = c.settings.readTrueTest(keys::ShowMix);
    s.ShowFade = c.settings.readTrueTest(keys::ShowFade);
    f.menus.mnuShowMode[0].checked = s.ShowIntensity;
    f.menus.mnuShowMode[1].checked = s.ShowMix;
    f.menus.mnuShowMode[2].checked = s.ShowFade;

    const bool showReply = c.settings.readTrueTest(keys::ShowReply);
    f.menus.mnuDiagSub[int(Operation::ShowReplies)].checked = showReply;
    // With replies shown, the height only grows, so a window that is already taller keeps its
    // height.
    if (showReply)
        f.window.geometry.height = std::max(f.window.geometry.height, kWindowHeightWithReplies);
    else
        f.window.geometry.height = kWindowHeightNormal;

    readModel(c);

    f.menus.mnuDiag.visible = false;
    const bool diagTools = c.settings.readTrueTest(keys::DiagTools);
    f.menus.mnuDiagTools.visible = diagTools;
    // The Diag menu itself stays hidden until the operator asks for it, so the entry starts unchecked.
    f.menus.mnuDiagTools.checked = false;
    f.link.lblSCount.visible = diagTools;
    f.link.lblCount.visible = diagTools;
    f.panel.lblDemo.visible = false;
    // The diagnostic entries are hidden before walkEnables runs, because walkEnables may only show
    // them; the reset must come first.
    f.menus.mnuDiagSub[int(Operation::FactoryReset)].visible = false;
    f.menus.mnuDiagSub[int(Operation::SetModel)].visible = false;
    walkEnables(c);

    s.SchedulerRunning = c.settings.readTrueTest(keys::ScheduleOn);
    // The scheduler timer follows the stored state as soon as it is read.
    c.hooks.setSchedulerTimer(s.SchedulerRunning);
    f.menus.mnuScheduleOnOff.checked = s.SchedulerRunning;
    f.panel.lblRunning.visible = s.SchedulerRunning;

    // Any text other than FALSE locks the schedule.
    s.ScheduleLocked = c.settings.readFalseTest(keys::Locked);
    f.menus.mnuScheduleEdit[1].checked = s.ScheduleLocked;
    applyPanelLock(c);
    // The value is not used here; the read stores its default on a first start.
    c.settings.read(keys::Simulate);
    readColours(c);

    // All logo buttons are hidden, then the hook shows those that the model set by readModel
    // offers.
    for (int n = 1; n <= 15; ++n)
        f.strip.optLOGO[n].visible = false;
    c.hooks.showModelLogoButtons();
    const int standard = c.settings.readNumber16(keys::NTSC_PAL);
    // Only 0 or 1 select a standard; any other number leaves both options as they were.
    if (standard == 0 || standard == 1) {
        f.panel.NTSC_PAL[standard].value = true;
        f.panel.NTSC_PAL[1 - standard].value = false;
    }

    // This runs after readModel because slotLimit depends on the model chosen there.
    readBitmapPaths(c);

    // A stored value outside a slider's min to max leaves the slider unchanged. For example, the
    // time sliders keep the 100 set by the load step.
    setSlider(f.panel.hscrIntensity, c.settings.readNumber16(keys::SliderINT));
    setSlider(f.panel.hscrMix, c.settings.readNumber16(keys::SliderMIX));
    setSlider(f.panel.hscrFade, c.settings.readNumber16(keys::SliderFADE));
    setSlider(f.panel.hscrTimeInt, c.settings.readNumber16(keys::TimeInt));
    setSlider(f.panel.hscrTimeOn, c.settings.readNumber16(keys::TimeOn));

    // A repaired "0" becomes 192. These components are not clamped, unlike the colour key.
    s.OneBitColour[0] = repairs::ReadOneBitComponent(c.settings, keys::one_bit_RD);
    s.OneBitColour[1] = repairs::ReadOneBitComponent(c.settings, keys::one_bit_GR);
    s.OneBitColour[2] = repairs::ReadOneBitComponent(c.settings, keys::one_bit_BL);
    f.menus.mnu_set_1bit_color.caption = QStringLiteral("Set 1 bit Color (R,G,B = %1,%2,%3)")
                                             .arg(s.OneBitColour[0])
                                             .arg(s.OneBitColour[1])
                                             .arg(s.OneBitColour[2]);

    // The GPI setup reads its mode and type again whenever its window opens; the caption shows them now.
    const int gpiType = c.settings.readNumber(keys::GPI_Type);
    const int gpiMode = c.settings.readNumber(keys::GPI_Mode);
    // The stored mode and type are shown counted from 1. Widening to qint64 keeps the +1 from
    // overflowing when readNumber has saturated at the int32 maximum.
    f.menus.mnu_GPI_Setup.caption =
        QStringLiteral("GPI Setup: Mode= %1: Ctrl= %2").arg(qint64(gpiMode) + 1).arg(qint64(gpiType) + 1);

    s.SyncAdjust = c.settings.readNumber(keys::gsync_adjust);
    s.ClockAdjust = c.settings.readNumber(keys::gclock_adjust);

    f.menus.MnuClockSlider.checked = false;
    s.SyncSliderShown = false;
    f.menus.MnuSyncSlider.checked = false;
    // The sync slider menu is shown unless the stored text is FALSE; both slider menus start
    // unchecked either way.
    if (c.settings.readFalseTest(keys::Option_Slider)) {
        s.SyncSliderShown = true;
        f.menus.MnuSyncSlider.visible = true;
    } else {
        f.menus.MnuSyncSlider.visible = false;
    }
}

} // namespace hdv
