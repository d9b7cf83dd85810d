#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace hdv {

/// What the main window holds that has no owner of its own. Flags that the original kept as 16-bit booleans
/// are bool.
///
/// The line's facts live in the link session (`LinkSession`), the device model in `DeviceModel`, a
/// download's wait and cancel in the download. What stays here is mostly what the start-up step loads from
/// the settings: it sits in core/, below every module that uses these, so it hands them over through this
/// struct. Who writes and reads each field is listed in docs/architecture.md ("Shared state and its
/// owners").
struct SharedState {
    std::int32_t SelectedLogo = 1;
    std::int16_t ComPortNumber = 0;
    std::int16_t SkipComPort = -1;
    std::int32_t LastScheduleIndex = 19;
    std::array<QString, 32> LogoBitmapPath;

    bool Loading = false;

    bool ShowIntensity = true;
    bool ShowMix = false;
    bool ShowFade = false;
    bool SchedulerRunning = false;
    bool ScheduleLocked = false;
    bool PanelLocked = false;
    bool SyncSliderShown = false;
    bool ScheduleEditorOpen = false;

    std::array<std::int32_t, 4> ColourKey{0, 0, 0, 0};
    std::array<std::int32_t, 3> OneBitColour{192, 192, 192};
    std::int32_t SyncAdjust = 0;
    std::int32_t ClockAdjust = 0;

    /// Ticks until the banner label is blanked; -1 when idle.
    std::int32_t BannerCountdown = -1;
};

} // namespace hdv
