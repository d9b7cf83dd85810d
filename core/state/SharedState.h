#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace hdv {

/// State the main window holds for every module. Flags that the original kept as 16-bit booleans are bool.
struct SharedState {
    QString ModelName = QStringLiteral("RORU");
    std::int32_t SelectedLogo = 1;
    std::int32_t ModelNumber = 5;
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

    // The device model
    bool HdFlag = false;
    bool HdVideo = false;

    /// Ticks until the banner label is blanked; -1 when idle.
    std::int32_t BannerCountdown = -1;

    /// Slot limit: 4 for the HD model, otherwise the model code.
    int slotLimit() const { return ModelNumber == 5 ? 4 : ModelNumber; }
};

} // namespace hdv
