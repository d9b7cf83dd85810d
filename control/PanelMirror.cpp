/*
 * Keeps the control panel and logo strip in step with the device's reports. Each report signal
 * from the confirmed state names the values it carries. mirror reads each one back as a number,
 * and mirrorValue writes it into the panel, the strip, the model or the slot selection. Readings
 * that are not numbers leave everything as it was, and so do firmware and clock values.
 */
#include "control/PanelMirror.h"

#include "control/CommandBuilder.h"
#include "control/PanelFigures.h"
#include "core/settings/ValueRules.h"
#include "link/ReplyParser.h"

#include <algorithm>

namespace hdv {
namespace {

int roundHalfEven(double value) {
    return rules::ToInt32(value);
}

} // namespace

PanelMirror::PanelMirror(const ConfirmedState& device, SharedState& state, DeviceModel& model,
                         ControlPanelForm& panel, LogoStripForm& strip,
                         std::function<void(int slot)> selectSlot)
    : m_device(device), m_state(state), m_model(model), m_panel(panel), m_strip(strip),
      m_selectSlot(std::move(selectSlot)) {
    // Reports reach the panel through this connection, so the mirror follows the confirmed state
    // for as long as this object lives.
    connect(&device, &ConfirmedState::reported, this, &PanelMirror::mirror);
}

PictureBox& PanelMirror::selectedPreview() {
    // The strip has previews for slots 1..15 only.
    if (m_state.SelectedLogo > 15)
        m_state.SelectedLogo = 1;
    // The selected logo number indexes the previews directly. A number past 15 is reset to 1 in
    // the shared state itself, so every other reader of SelectedLogo sees 1 from then on.
    return m_strip.picPicture2[m_state.SelectedLogo];
}

void PanelMirror::mirror(const QList<DeviceValue>& values) {
    for (const DeviceValue value : values) {
        const DeviceReading& reading = m_device.reading(value);
        bool ok = false;
        const double figure = reading.value.toDouble(&ok);
        if (ok)
            mirrorValue(value, figure);
    }
}

void PanelMirror::mirrorValue(DeviceValue value, double v) {
    switch (value) {
    case DeviceValue::Slot: {
        const int slot = roundHalfEven(v);
        // A slot the selected model does not have is never selected.
        if (slot >= 1 && slot <= m_model.slotLimit() && m_selectSlot)
            m_selectSlot(slot);
        break;
    }
    case DeviceValue::Intensity:
        m_panel.hscrIntensity.value = PanelIntensity(v);
        break;
    case DeviceValue::Fade:
        m_panel.hscrFade.value = PanelFade(v);
        m_panel.lblFade.caption = CommandBuilder::FadeLabel(m_panel.hscrFade.value);
        break;
    case DeviceValue::Mix:
        m_panel.hscrMix.value = PanelMix(v);
        // The caption shows the reading's own text, not the clamped figure the scroll bar got.
        m_panel.lblRatio.caption = m_device.reading(DeviceValue::Mix).value.toString();
        break;
    case DeviceValue::Horizontal:
        m_panel.txtHPOS.text = QString::number(PanelHorizontalPercent(v));
        // A report of 0 gives 60, 127.5 gives 2070 and 255 gives 4080; anything beyond is held to
        // 60..4080.
        selectedPreview().geometry.left = std::clamp(roundHalfEven(v / 255.0 * 4020.0 + 60.0), 60, 4080);
        break;
    case DeviceValue::Vertical:
        m_panel.txtVPOS.text = QString::number(PanelVerticalPercent(v));
        selectedPreview().geometry.top = std::clamp(roundHalfEven(v / 255.0 * 2880.0 + 240.0), 240, 3120);
        break;
    case DeviceValue::Take:
        m_panel.optTAKE.backColour = v != 0 ? colours::Green : colours::ButtonFace;
        break;
    case DeviceValue::VideoMode: {
        // Only the low five bits count: a report of 44 gives mode 12, and any mode from 12 up sets
        // the model to HD video.
        const int mode = roundHalfEven(v) & 31;
        m_model.setHdVideo(mode >= 12);
        m_strip.RORU_mode.caption = QStringLiteral(" Video Mode:\r\n ") + VideoModeName(mode);
        break;
    }
    case DeviceValue::Firmware:
    case DeviceValue::Clock:
        break;
    }
}

} // namespace hdv
