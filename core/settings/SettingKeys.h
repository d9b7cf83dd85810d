#pragma once

#include <QString>

namespace hdv::settings {

/// Every setting of the program lives under this application and section.
inline constexpr const char* kApplication = "HDVistrel";
inline constexpr const char* kSection = "FormInit";

/// A key of the catalogue with the default text passed when it is read.
struct Key {
    const char* name;
    const char* defaultText;
    QString key() const { return QString::fromLatin1(name); }
    QString fallback() const { return QString::fromLatin1(defaultText); }
};

// Link and selection
inline constexpr Key ComPort{"ComPort", ""};
/// The device path or network port typed under "Other Port…"; while it is set, the program opens it (as port
/// 16) instead of the number in ComPort, which stays as it was. Choosing a numbered port clears it.
inline constexpr Key OtherPort{"OtherPort", ""};
inline constexpr Key LogoSelect{"LogoSelect", "1"};
inline constexpr int kRecentFileCount = 8;
/// Recent files "FileSelect1".."FileSelect8" and slot bitmaps "BMPpath1".."BMPpathN": one spelling
/// everywhere.
inline QString FileSelectKey(int n) {
    return QStringLiteral("FileSelect%1").arg(n);
}
inline QString BmpPathKey(int slot) {
    return QStringLiteral("BMPpath%1").arg(slot);
}

// Daylight saving: the dialog reads with its own spaced defaults.
inline constexpr Key DST_SpringDate{"DST_SpringDate", "3,0,8"};
inline constexpr Key DST_FallDate{"DST_FallDate", "11,0,1"};
inline constexpr const char* kDstSpringDialogDefault = "3, 0, 2";
inline constexpr const char* kDstFallDialogDefault = "11, 0, 1";

// Schedule columns: 20 comma-terminated integers each.
inline constexpr int kScheduleEntries = 20;
inline constexpr Key S_Start{"S_Start", "-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,"};
inline constexpr Key S_End{"S_End", "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"};
inline constexpr Key S_ON{"S_ON", "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"};
inline constexpr Key S_OFF{"S_OFF", "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"};
inline constexpr Key S_Logo{"S_Logo", "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"};
inline constexpr Key S_Days{"S_Days", "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"};
/// A stored column shorter than this is replaced by its default.
inline constexpr int kScheduleColumnMinimumLength = 40;

// Show modes and windows (TRUE-test unless noted)
inline constexpr Key ShowInt{"ShowInt", "True"};
inline constexpr Key ShowMix{"ShowMix", "False"};
inline constexpr Key ShowFade{"ShowFade", "False"};
inline constexpr Key ShowReply{"ShowReply", "False"};
/// The logo strip's thumbnails show the on-air picture rather than the file.
inline constexpr Key ThumbnailsOnAir{"ThumbnailsOnAir", "False"};
inline constexpr Key QX_Model{"QX_Model", "5"};
inline constexpr Key DiagTools{"DiagTools", "False"};
inline constexpr Key Enables_A{"Enables_A", "0,"};
inline constexpr Key Enables_B{"Enables_B", "0,"};
inline constexpr Key ScheduleOn{"ScheduleOn", "False"};
inline constexpr Key Locked{"Locked", "False"};       // FALSE-test
inline constexpr Key PanelLock{"PanelLock", "False"}; // FALSE-test
inline constexpr Key Simulate{"Simulate", "False"};   // FALSE-test, no effect
/// The operator's lock on the window's air controls, so a station can start locked (TRUE-test).
inline constexpr Key AirControlsLocked{"AirControlsLocked", "False"};
/// The window's dark theme, for dark control rooms (TRUE-test).
inline constexpr Key DarkTheme{"DarkTheme", "False"};

// Colour key (Number clamped to 0..255) and 1-bit colour (Number)
inline constexpr Key Transparent{"Transparent", "0"};
inline constexpr Key glColor_1_Key{"glColor_1_Key", "0"};
inline constexpr Key glColor_2_Key{"glColor_2_Key", "0"};
inline constexpr Key glColor_3_Key{"glColor_3_Key", "0"};
inline constexpr Key one_bit_RD{"one_bit_RD", "0"};
inline constexpr Key one_bit_GR{"one_bit_GR", "0"};
inline constexpr Key one_bit_BL{"one_bit_BL", "0"};

// Panel values (Number, 16-bit)
inline constexpr Key NTSC_PAL{"NTSC_PAL", "0"};
inline constexpr Key SliderINT{"Slider-INT", "100"};
inline constexpr Key SliderMIX{"Slider-MIX", "100"};
inline constexpr Key SliderFADE{"Slider-FADE", "100"};
inline constexpr Key TimeInt{"TimeInt", "100"};
inline constexpr Key TimeOn{"TimeOn", "100"};

// GPI, trims and sliders (Number unless noted)
inline constexpr Key GPI_Type{"GPI_Type", "0"};
inline constexpr Key GPI_Mode{"GPI_Mode", "0"};
inline constexpr Key gsync_adjust{"gsync_adjust", "0"};
inline constexpr Key gclock_adjust{"gclock_adjust", "0"};
/// Seconds the device's clock may drift from the PC's before the program warns; read when the device reports.
inline constexpr Key ClockDriftWarn{"ClockDriftWarn", "2"};
inline constexpr Key Option_Slider{"Option_Slider", "False"}; // FALSE-test
inline constexpr Key AutoScan{"AutoScan", "False"};           // trimmed "1" = on

// The as-run traffic log (TRUE-test, on by default) and the days its daily files are kept (1..3650).
inline constexpr Key AsRunLog{"AsRunLog", "True"};
inline constexpr Key AsRunDays{"AsRunDays", "30"};
// The size, in MiB, a day's as-run file may reach; past it, logging pauses until the next day.
inline constexpr Key AsRunDayLimit{"AsRunDayLimit", "64"};
// How the terminal shows its log: the time of each line, and bytes as hex pairs (TRUE-tests).
inline constexpr Key TerminalTimes{"TerminalTimes", "False"};
inline constexpr Key TerminalHex{"TerminalHex", "False"};
// "Verify after download": read each downloaded logo back and compare it (TRUE-test, off by default: the
// read-back takes about as long as the download).
inline constexpr Key VerifyAfterDownload{"VerifyAfterDownload", "False"};
// The automation interface: off while ApiPort is empty or 0 (a --api-port on the command line switches it on
// for the run); it listens on ApiAddress, loopback unless set otherwise, where any other address needs the
// token. ApiRate is each client's requests per second (its burst twice that); 0 lifts the limit.
inline constexpr Key ApiPort{"ApiPort", ""};
inline constexpr Key ApiAddress{"ApiAddress", "127.0.0.1"};
inline constexpr Key ApiRate{"ApiRate", "50"};
inline constexpr const char* g_clock_slider_visible = "g_clock_slider_visible";
inline constexpr const char* g_sched_slider_visible = "g_sched_slider_visible";

} // namespace hdv::settings
