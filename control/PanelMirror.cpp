#include "control/PanelMirror.h"

#include "control/CommandBuilder.h"
#include "core/settings/ValueRules.h"
#include "link/ReplyParser.h"

#include <algorithm>

namespace hdv {
namespace {

int roundHalfEven(double value) {
    return rules::ToInt32(value);
}

} // namespace

PanelMirror::PanelMirror(DeviceEvents& events, SharedState& state, DeviceModel& model,
                         ControlPanelForm& panel, LogoStripForm& strip,
                         std::function<void(int slot)> selectSlot)
    : m_state(state), m_model(model), m_panel(panel), m_strip(strip), m_selectSlot(std::move(selectSlot)) {
    connect(&events, &DeviceEvents::settingsReported, this, &PanelMirror::mirror);
}

PictureBox& PanelMirror::selectedPreview() {
    // The strip has previews for slots 1..15 only.
    if (m_state.SelectedLogo > 15)
        m_state.SelectedLogo = 1;
    return m_strip.picPicture2[m_state.SelectedLogo];
}

void PanelMirror::mirror(const SettingsReport& report) {
    using F = SettingsReport::Field;
    if (const auto v = report.value(F::Slot)) {
        const int slot = roundHalfEven(*v);
        // A slot the selected model does not have is never selected.
        if (slot >= 1 && slot <= m_model.slotLimit() && m_selectSlot)
            m_selectSlot(slot);
    }
    if (const auto v = report.value(F::Intensity))
        m_panel.hscrIntensity.value = std::clamp(roundHalfEven(*v * 100.0 / 255.0), 0, 99);
    if (const auto v = report.value(F::Fade)) {
        m_panel.hscrFade.value = std::clamp(roundHalfEven(100.0 - *v), 1, 100);
        m_panel.lblFade.caption = CommandBuilder::FadeLabel(m_panel.hscrFade.value);
    }
    if (const auto v = report.value(F::Mix)) {
        m_panel.hscrMix.value = std::clamp(roundHalfEven(*v), 0, 99);
        m_panel.lblRatio.caption = QString::fromLatin1(report.mixText).trimmed();
    }
    if (const auto v = report.value(F::Horizontal)) {
        m_panel.txtHPOS.text = QString::number(roundHalfEven(*v * 100.0 / 255.0));
        selectedPreview().geometry.left = std::clamp(roundHalfEven(*v / 255.0 * 4020.0 + 60.0), 60, 4080);
    }
    if (const auto v = report.value(F::Vertical)) {
        m_panel.txtVPOS.text = QString::number(roundHalfEven(*v / 255.0 * 100.0));
        selectedPreview().geometry.top = std::clamp(roundHalfEven(*v / 255.0 * 2880.0 + 240.0), 240, 3120);
    }
    if (const auto v = report.value(F::Take))
        m_panel.optTAKE.backColour = *v != 0 ? colours::Green : colours::ButtonFace;
    if (const auto v = report.value(F::VideoMode)) {
        const int mode = roundHalfEven(*v) & 31;
        m_model.setHdVideo(mode >= 12);
        m_strip.RORU_mode.caption = QStringLiteral(" Video Mode:\r\n ") + VideoModeName(mode);
    }
}

} // namespace hdv
