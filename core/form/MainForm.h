#pragma once

#include "core/form/Controls.h"

#include <array>

namespace hdv {

/// One place per slot of the largest model (slots 0..31; 0 stands for "no logo"), so a slot of any model
/// indexes the slot arrays safely. Only slots 1..kStripButtons have a button, a menu entry and a preview
/// on screen; the others keep their state all the same.
inline constexpr int kSlotPlaces = 32;
inline constexpr int kStripButtons = 15;
inline constexpr bool HasSlotPlace(int slot) {
    return slot >= 0 && slot < kSlotPlaces;
}

/// The main window's menu bar, item by item, in menu order.
struct MenuBarForm {
    // "&File"
    MenuItem mnuFile;
    MenuItem mnuOpenLogoFile;
    MenuItem mnu_Erase_RORU_Logo;
    MenuItem mnuDownloadLogotoRam;
    MenuItem mnuUpLoadLogo;
    MenuItem mnuRecent;                    // submenu "Recent Logo files"
    std::array<MenuItem, 8> mnuRecentFile; // recent-file entries 0..7
    MenuItem mnuFileDivider;
    MenuItem mnuExit;
    // "&Com Select" and "Com Search"
    MenuItem mnuCOM;
    std::array<MenuItem, 13> mnuCOMsel; // entries 1..12; 0 is never shown
    MenuItem mnuCOMother;               // "Other Port…": a typed device path or network port
    MenuItem mnuComSearch;
    MenuItem mnuCOM_begin;
    // commands of their own
    MenuItem mnuZoom;
    MenuItem mnuPaintBrush;
    // "&Logo"
    MenuItem mnuLogo;
    std::array<MenuItem, kSlotPlaces> mnuLogoSel; // entries 1..15 are shown; 0 never
    std::array<MenuItem, 3> mnuShowMode;
    MenuItem mnu_Transparent;
    MenuItem mnuVerifyAfterDownload; // checked: each download is read back and compared
    // "&Schedule"
    MenuItem mnuSchedule;
    std::array<MenuItem, 2> mnuScheduleEdit; // 0 "Schedule &View", 1 "Schedule &Lock"
    MenuItem mnuScheduleOnOff;
    MenuItem mnuPanelLock;
    std::array<MenuItem, 32> mnuSetQXx; // indexed by model code; only kModelMenuIndices exist
    // "RORU setup"
    MenuItem mnu_RORU_Setup;
    MenuItem mnu_send_timing_schedule;
    MenuItem mnu_send_time_date;
    MenuItem mnu_dst_setup;
    MenuItem mnu_set_1bit_color;
    MenuItem mnu_GPI_Setup;
    MenuItem mnuSetupDivider;
    MenuItem MnuSyncSlider;
    MenuItem MnuClockSlider;
    // "Diag"
    MenuItem mnuDiag;
    MenuItem mnuXilinxLogo;
    std::array<MenuItem, 24> mnuDiagSub;
    // "&Help"
    MenuItem mnuHelp;
    MenuItem mnuUserGuide;
    MenuItem mnuAbout;
    MenuItem mnuTerm;
    MenuItem mnuCopyright;
    MenuItem mnuDiagTools;

    bool operator==(const MenuBarForm&) const = default;
};

/// Model menu indices, in menu order; the index is the model code.
inline constexpr std::array<int, 8> kModelMenuIndices{0, 1, 3, 4, 5, 7, 15, 31};

/// Port box, diagnostic labels and status line.
struct LinkStatusForm {
    TextBox txtCom;
    Label lblDiagSend;
    Label lblSCount;
    Label lblCount;
    Label lblDiag;
    Label lblUpLoadStatus;
    Label lblCurrentTime;
    Label lblClockDrift; // the device's clock against the PC's, once the device has reported it
    Label lblCopyRight;
    Label lblFirmware;

    bool operator==(const LinkStatusForm&) const = default;
};

/// The in-window error frame.
struct ErrorFrameForm {
    Frame frameError;
    Label lblErrMsg;
    CommandButton cmdErrOK;

    bool operator==(const ErrorFrameForm&) const = default;
};

/// The logo selection strip with one preview per slot, and the large preview.
struct LogoStripForm {
    Frame fraLogoSelect;
    std::array<OptionButton, kSlotPlaces> optLOGO; // buttons 1..15 are shown; 0 never
    std::array<Shape, kSlotPlaces> Shape1;
    std::array<Label, kSlotPlaces> lblLogoName;
    std::array<PictureBox, kSlotPlaces> picPicture2;
    PictureBox picPicture1; // large preview
    Label lblImgSize;
    Label lblImageSettings;
    Label RORU_mode; // HD video mode indicator

    bool operator==(const LogoStripForm&) const = default;
};

/// Live controls.
struct ControlPanelForm {
    CommandButton optTAKE;
    ScrollBar hscrIntensity;
    ScrollBar hscrMix;
    ScrollBar hscrFade;
    ScrollBar hscrTimeOn;
    ScrollBar hscrTimeInt;
    Label INTENSITY;
    Label Label3;
    Label Label6;
    Label Label7;
    Label lblIntensity;
    Label lblRatio;
    Label lblFade;
    Label lblOnTime;
    Label lblCycTime;
    // Captions that only name their neighbours.
    Label lblMixCaption;
    Label lblFadeCaption;
    Label lblHposCaption;
    Label lblVposCaption;
    std::array<OptionButton, 2> NTSC_PAL;
    TextBox txtVPOS;
    TextBox txtHPOS;
    CheckBox NEGATE;
    Label lblRunning;
    Label lblDemo;

    bool operator==(const ControlPanelForm&) const = default;
};

/// Transfer progress and its cancel button.
struct TransferForm {
    ProgressBar ProgressBar1;
    CommandButton btn_download;
    // "Data Type" of an HD download: optRGB(0) "RGB" colour codes, optRGB(1) "YCbCr" words.
    Frame fraDataType;
    std::array<OptionButton, 2> optRGB;

    bool operator==(const TransferForm&) const = default;
};

/// Everything the main window (frmVistrel4) shows, by area.
struct MainForm {
    WindowState window;
    MenuBarForm menus;
    LinkStatusForm link;
    ErrorFrameForm error;
    LogoStripForm strip;
    ControlPanelForm panel;
    TransferForm transfer;

    bool operator==(const MainForm&) const = default;
};

/// The main window as designed, before start-up touches it.
MainForm DesignMainForm();

inline constexpr int kWindowHeightNormal = 5750;
inline constexpr int kWindowHeightWithReplies = 6250;

} // namespace hdv
