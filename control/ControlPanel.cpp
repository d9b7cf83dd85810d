#include "control/ControlPanel.h"

#include "core/settings/ValueRules.h"
#include "core/text/ByteEncoding.h"

#include <QLocale>
#include <QScopedValueRollback>
#include <algorithm>
#include <cmath>
#include <exception>

namespace hdv {
namespace {

constexpr int kStripGroup = 4;

int roundEven(double value) {
    return rules::ToInt32(value);
}

/// A typed position is a number as a whole, with blanks around it allowed.
bool isNumeric(const QString& text) {
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value);
}

} // namespace

ControlPanel::ControlPanel(SharedState& state, const DeviceModel& model, FormParts form, Settings& settings,
                           ErrorFrame& errors, CommandRequests& commands, ControlPanelHooks hooks)
    : m_state(state), m_model(model), m_form(form), m_settings(settings), m_errors(errors),
      m_commands(commands), m_hooks(std::move(hooks)) {}

bool ControlPanel::pal() const {
    return m_form.panel.NTSC_PAL[1].value;
}

PictureBox* ControlPanel::currentPicture() {
    const int slot = m_state.SelectedLogo;
    if (slot < 0 || slot >= int(m_form.strip.picPicture2.size()))
        return nullptr;
    return &m_form.strip.picPicture2[slot];
}

// ---- TAKE and levels -------------------------------------------------------------------------------------

void ControlPanel::optTAKE_Click() {
    m_commands.request(Operation::ToggleTake);
}
void ControlPanel::hscrFade_Scroll() {
    m_commands.request(Operation::SetFadeRate);
}
void ControlPanel::hscrFade_Change() {
    m_commands.request(Operation::SetFadeRate);
}
void ControlPanel::hscrMix_Scroll() {
    m_commands.request(Operation::SetMixLevel);
}
void ControlPanel::hscrMix_Change() {
    m_commands.request(Operation::SetMixLevel);
}
void ControlPanel::hscrIntensity_Scroll() {
    m_commands.request(Operation::SetIntensity);
}
void ControlPanel::hscrIntensity_Change() {
    m_commands.request(Operation::SetIntensity);
}

// ---- On time and cycle time ------------------------------------------------------------------------------

QString ControlPanel::TimeLabel(int quarterMinutes) {
    const int v = std::max(quarterMinutes, 0);
    return QStringLiteral("%1:%2:%3")
        .arg(v / 240)
        .arg((v / 4) % 60, 2, 10, QLatin1Char('0'))
        .arg((v % 4) * 15, 2, 10, QLatin1Char('0'));
}

void ControlPanel::refreshTimeLabels() {
    ControlPanelForm& p = m_form.panel;
    p.lblOnTime.caption = TimeLabel(p.hscrTimeOn.value);
    p.lblCycTime.caption = TimeLabel(p.hscrTimeOn.value + p.hscrTimeInt.value);
}

void ControlPanel::hscrTimeOn_Scroll() {
    refreshTimeLabels();
}
void ControlPanel::hscrTimeInt_Scroll() {
    refreshTimeLabels();
}

void ControlPanel::hscrTimeOn_Change() {
    refreshTimeLabels();
    // The device counts 1..255 quarter minutes; 0 would not be a time at all.
    m_commands.request(Operation::SetOnTime, byteClamped(std::max(m_form.panel.hscrTimeOn.value, 1)));
}

void ControlPanel::hscrTimeInt_Change() {
    refreshTimeLabels();
    m_commands.request(Operation::SetOffTime, byteClamped(std::max(m_form.panel.hscrTimeInt.value, 1)));
}

// ---- Video standard --------------------------------------------------------------------------------------

void ControlPanel::NTSC_PAL_Click(int index) {
    if (index != 0 && index != 1)
        return;
    m_form.panel.NTSC_PAL[index].value = true;
    m_form.panel.NTSC_PAL[1 - index].value = false;
    m_settings.write(settings::NTSC_PAL, QString::number(index));
    m_commands.request(index == 0 ? Operation::SelectNtsc : Operation::SelectPal);
}

// ---- Logo selection --------------------------------------------------------------------------------------

void ControlPanel::optLOGO_Click(int index) {
    selectSlot(index, true);
}

void ControlPanel::mnuLogoSel_Click(int index) {
    selectSlot(index, true);
}

void ControlPanel::selectSlotFromDevice(int slot) {
    selectSlot(slot, false);
}

void ControlPanel::selectSlot(int index, bool fromOperator) {
    const int limit = std::min(m_model.slotLimit(), kStripButtons);
    if (index < 1 || index > limit || index == m_state.SelectedLogo)
        return;

    m_form.lblUpLoadStatus.caption.clear();
    // One check mark in the whole menu, also when a former model left one above today's limit.
    for (int n = 1; n <= kStripButtons; ++n) {
        m_form.menus.mnuLogoSel[n].checked = n == index;
        m_form.strip.optLOGO[n].value = n == index;
    }

    if (PictureBox* previous = currentPicture())
        previous->visible = false;
    m_state.SelectedLogo = index;
    PictureBox& picture = m_form.strip.picPicture2[index];
    picture.visible = true;
    // The lock covers whichever preview is current, not only the one that was current when it was set.
    picture.enabled = !m_state.PanelLocked;

    if (!m_state.Loading) {
        if (fromOperator)
            m_commands.request(Operation::SelectLogo, decimalDigits(index));
        m_settings.write(settings::LogoSelect, QString::number(index));
        if (!m_state.LogoBitmapPath[index].trimmed().isEmpty() && m_hooks.loadSlotBitmap) {
            // Nothing the reload touches may send a command; Loading is put back as it was.
            const QScopedValueRollback raised(m_state.Loading, true);
            try {
                m_hooks.loadSlotBitmap(index);
            } catch (const std::exception& failure) {
                m_errors.ShowError(QString::fromLocal8Bit(failure.what()), QStringLiteral("optLOGO_Click"));
            }
        } else {
            // An empty slot has no image: the figures of the slot shown before it would describe another.
            m_form.strip.lblImgSize.caption.clear();
            m_form.strip.lblImageSettings.caption = QStringLiteral("Image Parameters:");
        }
    }

    showStripPage();
}

void ControlPanel::showStripPage() {
    const int slot = m_state.SelectedLogo;
    const int limit = m_model.slotLimit();
    const int group = slot >= 1 ? (slot - 1) / kStripGroup : -1;
    LogoStripForm& s = m_form.strip;
    for (int n = 1; n <= kStripButtons; ++n) {
        const bool shown = (n - 1) / kStripGroup == group && n <= limit;
        s.optLOGO[n].visible = shown;
        s.Shape1[n].visible = shown;
        s.lblLogoName[n].visible = shown;
    }
}

// ---- Dragging --------------------------------------------------------------------------------------------

void ControlPanel::picPicture2_MouseDown(int slot, double x, double y) {
    if (slot != m_state.SelectedLogo)
        return;
    m_form.window.pointer = MousePointer::Drag;
    m_dragging = true;
    // Grabbing where the button went down keeps the logo under the pointer even when the toolkit reports no
    // hover moves before the press.
    m_grabX = roundEven(x);
    m_grabY = roundEven(y);
    m_moveSeen = false;
}

void ControlPanel::picPicture2_MouseMove(int slot, double x, double y) {
    if (slot != m_state.SelectedLogo)
        return;
    PictureBox* picture = currentPicture();
    if (picture == nullptr)
        return;
    if (!m_moveSeen) {
        m_moveSeen = true;
        m_pictureLeft = picture->geometry.left;
        m_pictureTop = picture->geometry.top;
    }
    if (m_throttle != 0)
        return;
    m_throttle = kDragThrottleTicks;
    if (!m_dragging || m_state.PanelLocked)
        return;

    // The coordinates are relative to the picture, so the offset from the grab point is how far the picture
    // lags behind the pointer since it was last moved.
    m_pictureLeft = std::clamp(roundEven(x - m_grabX + m_pictureLeft), kLeftMin, kLeftMax);
    m_pictureTop = std::clamp(roundEven(y - m_grabY + m_pictureTop), kTopMin, kTopMax);
    picture->geometry.left = m_pictureLeft;
    picture->geometry.top = m_pictureTop;

    const int vertical = roundEven((m_pictureTop - kTopMin) * 100.0 / (kTopMax - kTopMin));
    const int horizontal = roundEven((m_pictureLeft - kLeftMin) * 100.0 / (kLeftMax - kLeftMin));
    m_form.panel.txtVPOS.text = QString::number(vertical);
    m_form.panel.txtHPOS.text = QString::number(horizontal);
    sendVertical(vertical);
    sendHorizontal(horizontal);
}

void ControlPanel::picPicture2_MouseUp(int /*slot*/, double /*x*/, double /*y*/) {
    // Any release ends a drag, also one whose picture stopped being current meanwhile: a drag left running
    // would move the logo on plain hover afterwards.
    m_dragging = false;
    if (m_form.window.pointer == MousePointer::Drag)
        m_form.window.pointer = MousePointer::Default;
}

void ControlPanel::dragThrottleTick() {
    if (m_throttle > 0)
        --m_throttle;
}

// ---- Position encodings ----------------------------------------------------------------------------------

int ControlPanel::VerticalDeviceValue(int percent, bool pal) {
    return pal ? roundEven(percent * 62.0 / 100.0 + 6.0) : roundEven(percent * 51.0 / 100.0 + 4.0);
}

int ControlPanel::HorizontalDeviceValue(int percent, bool pal) {
    return pal ? int(std::floor(percent * 164.0 / 100.0)) + 42
               : int(std::floor(percent * 120.0 / 100.0)) + 34;
}

void ControlPanel::sendVertical(int percent) {
    const int value = VerticalDeviceValue(percent, pal());
    m_commands.request(Operation::SetVerticalPosition,
                       hexDigits(pal() ? std::clamp(value, 6, 68) : std::clamp(value, 4, 55)));
}

void ControlPanel::sendHorizontal(int percent) {
    const int value = HorizontalDeviceValue(percent, pal());
    m_commands.request(Operation::SetHorizontalPosition,
                       hexDigits(pal() ? std::clamp(value, 42, 206) : std::clamp(value, 34, 154)));
}

// ---- Typed position --------------------------------------------------------------------------------------

void ControlPanel::txtVPOS_Click() {
    vposEntered();
}
void ControlPanel::txtVPOS_KeyUp() {
    vposEntered();
}
void ControlPanel::txtHPOS_Click() {
    hposEntered();
}
void ControlPanel::txtHPOS_KeyUp() {
    hposEntered();
}

void ControlPanel::vposEntered() {
    TextBox& box = m_form.panel.txtVPOS;
    if (box.text.isEmpty())
        return;
    if (!isNumeric(box.text)) {
        m_errors.ShowError(QStringLiteral("Allowable Range 0 to 100%"), QStringLiteral("txtVPOS"));
        box.text = QStringLiteral("0");
        return;
    }
    const int percent = std::clamp<int>(rules::Number16(box.text), 0, 100);
    box.text = QString::number(percent);
    // Percent 0..100 maps inside the device's range by construction, so the drag's clamp changes nothing
    // here.
    sendVertical(percent);
    if (PictureBox* picture = currentPicture())
        picture->geometry.top = roundEven(percent / 100.0 * (kTopMax - kTopMin)) + kTopMin;
}

void ControlPanel::hposEntered() {
    TextBox& box = m_form.panel.txtHPOS;
    if (box.text.isEmpty())
        return;
    if (!isNumeric(box.text)) {
        m_errors.ShowError(QStringLiteral("Allowable Range 34 to 154  "), QStringLiteral("txtHPOS"));
        box.text = QStringLiteral("0");
        return;
    }
    const int percent = std::clamp<int>(rules::Number16(box.text), 0, 100);
    box.text = QString::number(percent);
    sendHorizontal(percent);
    if (PictureBox* picture = currentPicture())
        picture->geometry.left = percent * (kLeftMax - kLeftMin) / 100 + kLeftMin;
}

// ---- Show modes and lock ---------------------------------------------------------------------------------

void ControlPanel::mnuShowMode_Click(int index) {
    bool* flag = nullptr;
    const settings::Key* key = nullptr;
    switch (index) {
    case 0:
        flag = &m_state.ShowIntensity;
        key = &settings::ShowInt;
        break;
    case 1:
        flag = &m_state.ShowMix;
        key = &settings::ShowMix;
        break;
    case 2:
        flag = &m_state.ShowFade;
        key = &settings::ShowFade;
        break;
    default:
        return;
    }
    *flag = !*flag;
    m_form.menus.mnuShowMode[index].checked = *flag;
    m_settings.writeBool(*key, *flag);
    // The preview's colours depend on the intensity and mix modes; fade is only remembered.
    if (index != 2 && m_hooks.redrawPreview)
        m_hooks.redrawPreview();
}

void ControlPanel::mnuPanelLock_Click() {
    m_state.PanelLocked = !m_state.PanelLocked;
    m_form.menus.mnuPanelLock.checked = m_state.PanelLocked;
    m_settings.writeBool(settings::PanelLock, m_state.PanelLocked);
    applyLock();
}

void ControlPanel::applyLock() {
    const bool enabled = !m_state.PanelLocked;
    ControlPanelForm& p = m_form.panel;
    if (PictureBox* picture = currentPicture())
        picture->enabled = enabled;
    p.txtVPOS.enabled = enabled;
    p.txtHPOS.enabled = enabled;
    // The on-time and cycle-time labels only display; they have nothing to disable.
    for (ScrollBar* bar : {&p.hscrTimeInt, &p.hscrTimeOn, &p.hscrIntensity, &p.hscrMix, &p.hscrFade})
        bar->enabled = enabled;
    p.optTAKE.enabled = enabled;
    p.NEGATE.enabled = enabled;
}

void ControlPanel::NEGATE_Click() {}

} // namespace hdv
