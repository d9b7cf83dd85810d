#pragma once

#include "core/form/MainForm.h"
#include "core/state/DeviceModel.h"
#include "core/state/SharedState.h"
#include "link/ConfirmedState.h"

#include <QObject>
#include <functional>

namespace hdv {

/// The control panel mirrors what the device reports of its settings, as the confirmed state holds it:
/// slot, intensity, fade, mix, position (the selected slot's preview moves with it), TAKE state and video
/// mode. Only the values a report carries change anything.
class PanelMirror : public QObject {
    Q_OBJECT
public:
    /// selectSlot selects a slot on the strip without sending anything back to the device.
    PanelMirror(const ConfirmedState& device, SharedState& state, DeviceModel& model, ControlPanelForm& panel,
                LogoStripForm& strip, std::function<void(int slot)> selectSlot);

    /// The device reported these values.
    void mirror(const QList<DeviceValue>& values);

private:
    PictureBox& selectedPreview();
    void mirrorValue(DeviceValue value, double figure);

    const ConfirmedState& m_device;
    SharedState& m_state;
    DeviceModel& m_model;
    ControlPanelForm& m_panel;
    LogoStripForm& m_strip;
    std::function<void(int)> m_selectSlot;
};

} // namespace hdv
