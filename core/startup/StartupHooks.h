#pragma once

#include <QString>
#include <array>

namespace hdv {

/// The steps of start-up that belong to other modules. The load step and the settings loader call them
/// in their place in the sequence.
class StartupHooks {
public:
    virtual ~StartupHooks() = default;
    virtual void ListComPorts() = 0;
    virtual void StartCom() = 0;
    virtual void refreshPreview() {}
    /// The on-time and cycle-time labels follow their sliders.
    virtual void refreshTimeLabels() {}
    /// The HD control set (model code 5) or the standard one.
    virtual void applyControlSet(bool /*hd*/) {}
    /// The six schedule columns S_Start, S_End, S_ON, S_OFF, S_Logo, S_Days as read (already repaired).
    virtual void scheduleColumnsRead(const std::array<QString, 6>& /*columns*/) {}
    /// Loads the bitmap recorded for a slot into its preview.
    virtual void loadSlotBitmap(int /*slot*/) {}
    /// Shows the logo strip's buttons that the model offers.
    virtual void showModelLogoButtons() {}
    /// The PC-side scheduler's timer follows the stored on/off state.
    virtual void setSchedulerTimer(bool /*running*/) {}
    /// The port typed into "Other Port…" and stored is no port; it stays stored, and is not used.
    virtual void storedPortRefused(const QString& /*reason*/) {}
};

} // namespace hdv
