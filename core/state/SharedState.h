#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace hdv {

/// What the main window holds that has no owner of its own, read and written by several modules. Flags that
/// the original kept as 16-bit booleans are bool.
///
/// The line's facts live in the link session (`LinkSession`), the device model in `DeviceModel`, a
/// download's wait and cancel in the download. What stays here:
/// - `Loading`: the program's load step and the panel's reload of a slot. The start-up step in core/ raises
///   it, below the link, and every module that must not act while a load runs asks it;
/// - the operator's view of the window (`Show*`, the slider and editor flags, the scheduler and lock flags),
///   the selected slot, the port number, the bitmap paths, the colour key and the daylight-saving rules:
///   loaded from the settings at start-up and shared by the panel, the preview, the scheduler and the menus
///   alike, with no single module that would own them more than the window does.
struct SharedState {
    std::int32_t SelectedLogo = 1;
    std::int16_t ComPortNumber = 0;
    std::int16_t SkipComPort = -1;
    std::int16_t OsPlatform = 2;
    std::int32_t LastScheduleIndex = 19;
    std::array<QString, 8> DayName; // 1..7 used, 1 = Sunday
    std::array<QString, 32> LogoBitmapPath;

    bool Loading = false;

    bool ShowIntensity = true;
    bool ShowMix = false;
    bool ShowFade = false;
    bool ShowReply = false;
    bool SchedulerRunning = false;
    bool ScheduleLocked = false;
    bool PanelLocked = false;
    bool ClockSliderShown = false;
    bool SyncSliderShown = false;
    bool ScheduleEditorOpen = false;

    std::array<std::int32_t, 4> ColourKey{0, 0, 0, 0};
    std::array<std::int32_t, 3> OneBitColour{192, 192, 192};
    std::int32_t GpiMode = 0;
    std::int32_t GpiType = 0;
    std::int32_t SyncAdjust = 0;
    std::int32_t ClockAdjust = 0;
    QString DstSpringRule;
    QString DstFallRule;

    /// Ticks until the banner label is blanked; -1 when idle.
    std::int32_t BannerCountdown = -1;
};

} // namespace hdv
