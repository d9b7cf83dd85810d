/*
 * Builds the main window's state as designed: captions, visibility, slider ranges and twip
 * geometry for each area of MainForm, starting from the control defaults in Controls.h.
 * DesignMainForm fills the window, link, error and transfer areas itself. It hands the menu bar,
 * logo strip and control panel to three helpers, and each helper writes only its own sub-struct.
 * Three small factories set just the fields that differ from a control's defaults. The result is a
 * plain value: nothing here reads a file or talks to the device.
 */
#include "core/form/MainForm.h"

namespace hdv {
namespace {

// The tag stays empty and checked stays false; callers that need a tag set it afterwards, as the
// COM entries do.
MenuItem item(const QString& caption, bool visible = true, bool enabled = true) {
    MenuItem m;
    m.caption = caption;
    m.visible = visible;
    m.enabled = enabled;
    return m;
}

// Colours keep the button-face and button-text defaults; only caption, place and visibility are
// set.
Label label(const QString& caption, Geometry geometry, bool visible = true) {
    Label l;
    l.caption = caption;
    l.geometry = geometry;
    l.visible = visible;
    return l;
}

// smallChange stays at its default of 1, and the value is not checked against the range, so
// callers must pass one inside min..max.
ScrollBar scrollBar(int min, int max, int value, int largeChange, Geometry geometry) {
    ScrollBar s;
    s.min = min;
    s.max = max;
    s.value = value;
    s.largeChange = largeChange;
    s.geometry = geometry;
    return s;
}

// An ampersand in a caption marks the following letter as the menu access key, so "&File" shows as
// File with F as the key.
void designMenus(MenuBarForm& m) {
    m.mnuFile = item(QStringLiteral("&File"));
    m.mnuOpenLogoFile = item(QStringLiteral("&Open Logo File"));
    m.mnu_Erase_RORU_Logo = item(QStringLiteral("Erase Selected Logo From RORU"));
    m.mnuDownloadLogotoRam = item(QStringLiteral("Send Logo to RORU"));
    m.mnuUpLoadLogo = item(QStringLiteral("Get Logo From RORU"));
    m.mnuRecent = item(QStringLiteral("Recent Logo files"));
    // Every recent-file entry starts blank, hidden and disabled.
    for (MenuItem& recent : m.mnuRecentFile)
        recent = item(QString(), false, false);
    m.mnuFileDivider = item(QStringLiteral("-"));
    m.mnuExit = item(QStringLiteral("E&xit"));

    m.mnuCOM = item(QStringLiteral("&Com Select"));
    // Entry 0 is built but hidden by the visible flag i != 0. Each entry's tag holds its own index
    // as text, so entry 3 reads "COM&3" with tag "3" and access key 3. In entry 12, "COM&12", the
    // key is the 1.
    for (int i = 0; i < int(m.mnuCOMsel.size()); ++i) {
        m.mnuCOMsel[i] = item(QStringLiteral("COM&%1").arg(i), i != 0);
        m.mnuCOMsel[i].tag = QString::number(i);
    }
    m.mnuCOMother = item(QStringLiteral("Other Port\u2026"));
    m.mnuComSearch = item(QStringLiteral("Com Search"));
    m.mnuCOM_begin = item(QStringLiteral("Search for a Comm Port (takes 30 Sec)"));

    m.mnuZoom = item(QStringLiteral("&Zoom"));
    m.mnuPaintBrush = item(QStringLiteral("&PaintBrush"));

    m.mnuLogo = item(QStringLiteral("&Logo"));
    // All kSlotPlaces entries get a caption from their own index, for example entry 7 reads "Logo
    // 7". Only entry 0 is hidden here, so entries past kStripButtons are built visible too.
    for (int i = 0; i < int(m.mnuLogoSel.size()); ++i)
        m.mnuLogoSel[i] = item(QStringLiteral("Logo %1").arg(i), i != 0);
    // The order is intensity, mix, fade; code that indexes mnuShowMode depends on it.
    m.mnuShowMode = {item(QStringLiteral("Show &Intensity")), item(QStringLiteral("Show &Mix")),
                     item(QStringLiteral("Show &Fade"))};
    m.mnu_Transparent = item(QStringLiteral("Color Key R,G,B = (0,0,0)"));
    m.mnuVerifyAfterDownload = item(QStringLiteral("&Verify after download"));

    m.mnuSchedule = item(QStringLiteral("&Schedule"));
    m.mnuScheduleEdit = {item(QStringLiteral("Schedule &View")), item(QStringLiteral("Schedule &Lock"))};
    m.mnuScheduleOnOff = item(QStringLiteral("Scheduler O&N/OFF"));
    m.mnuPanelLock = item(QStringLiteral("Control Panel &Lock"));
    // All 32 places first become blank, hidden and disabled. Then only the eight indices of
    // kModelMenuIndices are overwritten with visible, enabled items, so an index is always the
    // model code it stands for.
    for (MenuItem& model : m.mnuSetQXx)
        model = item(QString(), false, false);
    m.mnuSetQXx[0] = item(QStringLiteral("AutoSelect QX Type"));
    m.mnuSetQXx[1] = item(QStringLiteral("Set as ZO-1"));
    m.mnuSetQXx[3] = item(QStringLiteral("Set as QX-3"));
    m.mnuSetQXx[4] = item(QStringLiteral("Set as QX-4 or RORU"));
    m.mnuSetQXx[5] = item(QStringLiteral("Set as RORU"));
    m.mnuSetQXx[7] = item(QStringLiteral("Set as QX-7"));
    m.mnuSetQXx[15] = item(QStringLiteral("Set as QX-15"));
    m.mnuSetQXx[31] = item(QStringLiteral("Set as QX-31"));

    m.mnu_RORU_Setup = item(QStringLiteral("RORU setup"));
    m.mnu_send_timing_schedule = item(QStringLiteral("Send Timing Schedule"));
    m.mnu_send_time_date = item(QStringLiteral("Send Time and Date"));
    m.mnu_dst_setup = item(QStringLiteral("Daylight Saving Time Setup"));
    m.mnu_set_1bit_color = item(QStringLiteral("Set 1 bit Color"));
    m.mnu_GPI_Setup = item(QStringLiteral("GPI Setup"));
    m.mnuSetupDivider = item(QStringLiteral("-"));
    m.MnuSyncSlider = item(QStringLiteral("SchedulerTiming trim"));
    m.MnuClockSlider = item(QStringLiteral("RORU Clock Trimmer"));

    // The Diag menu is built hidden but enabled; its items below are visible, so they show once
    // the menu itself is shown.
    m.mnuDiag = item(QStringLiteral("Diag"), false);
    m.mnuXilinxLogo = item(QStringLiteral("Create image Txt File"));
    // Table index i becomes sub-item i. The table length, the loop bound below and the size of
    // mnuDiagSub are all 24 and must change together.
    static const char* const diagCaptions[24] = {"Toggle TAKE",
                                                 "TAKE OFF",
                                                 "TAKE ON",
                                                 "Fade Rate",
                                                 "Mix Level",
                                                 "IRE Level",
                                                 "Horiz Posn",
                                                 "Vert Posn",
                                                 "Send Logo",
                                                 "Save Settings to EEPROM",
                                                 "Save Logo to EEPROM",
                                                 "Blink Test",
                                                 "Change ID Num",
                                                 "Set Time ON",
                                                 "Set Time OFF",
                                                 "Wakeup QX",
                                                 "Sleep QX",
                                                 "Retreive Settings",
                                                 "Select Logo",
                                                 "Retreive Logo",
                                                 "Factory Reset",
                                                 "Set Model #",
                                                 "Retreive Copyright",
                                                 "Show Dialog"};
    for (int i = 0; i < 24; ++i)
        m.mnuDiagSub[i] = item(QString::fromLatin1(diagCaptions[i]));

    m.mnuHelp = item(QStringLiteral("&Help"));
    m.mnuUserGuide = item(QStringLiteral("&User Guide (RORU-Manual.pdf)"));
    m.mnuAbout = item(QStringLiteral("&About"));
    m.mnuTerm = item(QStringLiteral("Terminal"));
    m.mnuCopyright = item(QStringLiteral("&Copyright"));
    m.mnuDiagTools = item(QStringLiteral("&Diagnostic Tools"));
}

// Only slots 1 to 31 are laid out in the loop; slot 0 gets visibility but no geometry.
void designStrip(LogoStripForm& s) {
    s.fraLogoSelect.geometry = {60, 895, 6090, 1000};
    for (int n = 1; n < int(s.optLOGO.size()); ++n) {
        // The column cycles through four positions 1470 twips apart. For n = 6, column = 1470,
        // giving a button left of 1650, a shape left of 2010 and a name left of 1560. Every n with
        // the same (n - 1) % 4 gets the same geometry, since the tops do not change with n.
        const int column = ((n - 1) % 4) * 1470;
        s.optLOGO[n].caption = QStringLiteral("Logo %1").arg(n);
        s.optLOGO[n].geometry = {column + 180, 405, 1000, 240};
        s.Shape1[n].geometry = {column + 540, 270, 300, 120};
        s.lblLogoName[n].geometry = {column + 90, 645, 1350, 240};
        // Each per-slot preview starts hidden, and all of them share one place and a 2048 by 512
        // size.
        s.picPicture2[n].visible = false;
        s.picPicture2[n].geometry = {2078, 1680, 2048, 512};
    }
    // Slot 0 stands for no logo, so its button, name and preview are hidden.
    s.optLOGO[0].visible = false;
    s.lblLogoName[0].visible = false;
    s.picPicture2[0].visible = false;
    // The large preview is hidden at first, at 3840 by 960 twips.
    s.picPicture1.visible = false;
    s.picPicture1.geometry = {60, 240, 3840, 960};
    // The size label starts hidden and blank, directly under the "Image Parameters:" heading: 3180
    // + 240 = 3420.
    s.lblImgSize = label(QString(), {6300, 3420, 3180, 240}, false);
    s.lblImageSettings = label(QStringLiteral("Image Parameters:"), {6300, 3180, 3180, 240});
    // This label is two text lines tall (480 twips) and starts hidden.
    s.RORU_mode = label(QStringLiteral(" Video Mode:"), {6300, 60, 3180, 480}, false);
}

// Captions sit at left 6300 in rows 300 twips apart, from 1200 to 2400. Sliders sit at 7300 and
// are 1400 wide. Value labels follow at 8760, which is 7300 + 1400 + 60.
void designPanel(ControlPanelForm& p) {
    p.optTAKE.caption = QStringLiteral("TAKE");
    p.optTAKE.geometry = {6300, 600, 1200, 480};
    p.INTENSITY = label(QStringLiteral("Intensity"), {6300, 1200, 1000, 240});
    // The slider starts at 99 and its label caption is "99", so the two agree before any value
    // arrives. Mix below does the same.
    p.hscrIntensity = scrollBar(0, 99, 99, 10, {7300, 1200, 1400, 240});
    p.lblIntensity = label(QStringLiteral("99"), {8760, 1200, 420, 240});
    p.Label3 = label(QStringLiteral("%"), {9180, 1200, 300, 240});
    p.lblMixCaption = label(QStringLiteral("Mix"), {6300, 1500, 1000, 240});
    p.hscrMix = scrollBar(0, 99, 99, 10, {7300, 1500, 1400, 240});
    p.lblRatio = label(QStringLiteral("99"), {8760, 1500, 780, 240});
    p.lblFadeCaption = label(QStringLiteral("Fade (s)"), {6300, 1800, 1000, 240});
    // Fade runs 1..100 and starts at 99, while its value label starts blank.
    p.hscrFade = scrollBar(1, 100, 99, 10, {7300, 1800, 1400, 240});
    p.lblFade = label(QString(), {8760, 1800, 780, 240});
    p.Label6 = label(QStringLiteral("On Time"), {6300, 2100, 1000, 240});
    // On Time and Cycle Time both run 1..255 from 1, and their value labels start blank.
    p.hscrTimeOn = scrollBar(1, 255, 1, 10, {7300, 2100, 1400, 240});
    p.lblOnTime = label(QString(), {8760, 2100, 780, 240});
    p.Label7 = label(QStringLiteral("Cycle Time"), {6300, 2400, 1000, 240});
    p.hscrTimeInt = scrollBar(1, 255, 1, 10, {7300, 2400, 1400, 240});
    p.lblCycTime = label(QString(), {8760, 2400, 780, 240});
    // Neither standard's value is set, so both options start unselected.
    p.NTSC_PAL[0].caption = QStringLiteral("NTSC");
    p.NTSC_PAL[0].geometry = {7620, 600, 900, 240};
    p.NTSC_PAL[1].caption = QStringLiteral("PAL");
    p.NTSC_PAL[1].geometry = {7620, 840, 900, 240};
    p.lblHposCaption = label(QStringLiteral("H %"), {6300, 2700, 600, 240});
    p.lblVposCaption = label(QStringLiteral("V %"), {7000, 2700, 600, 240});
    // The position boxes start empty, directly under their "H %" and "V %" captions: 2700 + 240 =
    // 2940.
    p.txtHPOS.geometry = {6300, 2940, 600, 285};
    p.txtVPOS.geometry = {7000, 2940, 600, 285};
    p.NEGATE.caption = QStringLiteral("Negative");
    p.NEGATE.geometry = {7700, 2940, 1300, 285};
    // Both indicators start hidden, on the same rows as the NTSC and PAL options.
    p.lblRunning = label(QStringLiteral("Running"), {8580, 600, 900, 240}, false);
    p.lblDemo = label(QStringLiteral("DEMO"), {8580, 840, 900, 240}, false);
}

} // namespace

// The window is 9600 twips wide and takes kWindowHeightNormal as its height;
// kWindowHeightWithReplies is the taller one.
MainForm DesignMainForm() {
    MainForm form;
    form.window.caption = QStringLiteral("HDVistrel");
    form.window.geometry = {0, 0, 9600, kWindowHeightNormal};
    designMenus(form.menus);

    LinkStatusForm& l = form.link;
    l.txtCom.geometry = {60, 4390, 540, 285};
    l.lblUpLoadStatus = label(QString(), {660, 4420, 5460, 240});
    l.lblCopyRight = label(QString(), {60, 4710, 6060, 240});
    l.lblFirmware = label(QStringLiteral("Firmware:"), {6300, 4710, 3180, 240});
    l.lblCurrentTime = label(QStringLiteral("00:00:00"), {8400, 4420, 1080, 240});
    l.lblClockDrift = label(QString(), {6180, 4420, 2160, 240});
    l.lblDiagSend = label(QString(), {60, 5010, 4860, 240});
    l.lblDiag = label(QStringLiteral("No Reply"), {5000, 5010, 2800, 240});
    l.lblSCount = label(QStringLiteral("0"), {7900, 5010, 700, 240}, false);
    l.lblCount = label(QStringLiteral("0"), {8700, 5010, 780, 240}, false);

    // The error frame starts hidden. Its label and button fit within the frame's 5000 by 1600
    // size: the label ends at 120 + 4760 = 4880, and the button at top 1240 + 300 = 1540.
    form.error.frameError.visible = false;
    form.error.frameError.geometry = {1200, 1300, 5000, 1600};
    form.error.lblErrMsg.geometry = {120, 240, 4760, 1000};
    form.error.cmdErrOK.caption = QStringLiteral("OK");
    form.error.cmdErrOK.geometry = {2000, 1240, 1000, 300};

    designStrip(form.strip);
    designPanel(form.panel);

    // The progress bar and the cancel button both start hidden.
    form.transfer.ProgressBar1.visible = false;
    form.transfer.btn_download.caption = QStringLiteral("CANCEL Download");
    form.transfer.btn_download.visible = false;
    form.transfer.btn_download.geometry = {6300, 3990, 1800, 330};

    // Option positions are inside the frame.
    form.transfer.fraDataType.caption = QStringLiteral("Data Type");
    form.transfer.fraDataType.geometry = {8160, 3690, 1320, 690};
    // YCbCr starts selected and RGB does not. Both options fit the 1320 by 690 frame: 120 + 1100 =
    // 1220, and 430 + 210 = 640.
    form.transfer.optRGB[0].caption = QStringLiteral("RGB");
    form.transfer.optRGB[0].geometry = {120, 210, 1100, 210};
    form.transfer.optRGB[1].caption = QStringLiteral("YCbCr");
    form.transfer.optRGB[1].value = true;
    form.transfer.optRGB[1].geometry = {120, 430, 1100, 210};
    return form;
}

} // namespace hdv
