#pragma once

#include "core/form/MainForm.h"
#include "core/state/DeviceModel.h"
#include "core/state/SharedState.h"
#include "link/DeviceEvents.h"

#include <QObject>
#include <functional>

namespace hdv {

/// The control panel mirrors the device's settings report: slot, intensity, fade, mix, position (the
/// selected slot's preview moves with it), TAKE state and video mode. Only the fields the report carries
/// change anything.
class PanelMirror : public QObject {
    Q_OBJECT
public:
    /// selectSlot selects a slot on the strip without sending anything back to the device.
    PanelMirror(DeviceEvents& events, SharedState& state, DeviceModel& model, ControlPanelForm& panel,
                LogoStripForm& strip, std::function<void(int slot)> selectSlot);

    void mirror(const SettingsReport& report);

private:
    PictureBox& selectedPreview();

    SharedState& m_state;
    DeviceModel& m_model;
    ControlPanelForm& m_panel;
    LogoStripForm& m_strip;
    std::function<void(int)> m_selectSlot;
};

} // namespace hdv
