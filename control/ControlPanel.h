#pragma once

#include "core/form/MainForm.h"
#include "core/settings/Settings.h"
#include "core/state/DeviceModel.h"
#include "core/state/SharedState.h"
#include "link/CommandRequests.h"
#include "link/ErrorFrame.h"

#include <QByteArray>
#include <functional>

namespace hdv {

/// What the control panel needs from modules that are wired in beside it. Every member may be left empty.
struct ControlPanelHooks {
    /// Loads the bitmap recorded for a slot (Read_File with LogoBitmapPath[slot]) into that slot's previews.
    /// The panel raises Loading for the duration of the call, so nothing the load touches sends a command.
    std::function<void(int slot)> loadSlotBitmap;
    /// Redraws the slot preview so that it reflects the intensity and mix show modes.
    std::function<void()> redrawPreview;
};

/// The live controls of the main window: TAKE, the logo strip and logo menu, intensity, mix and fade,
/// video standard, logo position (dragged or typed), on and cycle time, show modes and panel lock.
///
/// Every handler is named after its control and event. The panel keeps no protocol knowledge beyond the
/// parameter encodings: each change becomes one request to the command builder, which refuses while
/// Loading, the link pause or its own busy flag is set.
class ControlPanel {
public:
    /// The parts of the main window the panel renders.
    struct FormParts {
        ControlPanelForm& panel;
        LogoStripForm& strip;
        MenuBarForm& menus;
        WindowState& window; // the drag pointer
        Label& lblUpLoadStatus;
    };

    ControlPanel(SharedState& state, const DeviceModel& model, FormParts form, Settings& settings,
                 ErrorFrame& errors, CommandRequests& commands, ControlPanelHooks hooks = {});

    // TAKE and the three level scroll bars; the builder reads the scroll bar values itself.
    void optTAKE_Click();
    void hscrFade_Scroll();
    void hscrFade_Change();
    void hscrMix_Scroll();
    void hscrMix_Change();
    void hscrIntensity_Scroll();
    void hscrIntensity_Change();

    // On time and cycle time, in units of 15 seconds. Scrolling only updates the labels; a change sends.
    void hscrTimeOn_Scroll();
    void hscrTimeOn_Change();
    void hscrTimeInt_Scroll();
    void hscrTimeInt_Change();
    /// lblOnTime shows the on time, lblCycTime on time plus off time, as H:MM:SS.
    void refreshTimeLabels();
    /// "0:00:15" for 1, "1:03:45" for 255.
    static QString TimeLabel(int quarterMinutes);

    /// Video standard: index 0 NTSC, 1 PAL. Stored under "NTSC_PAL", then sent.
    void NTSC_PAL_Click(int index);

    /// Logo slot selection by the strip's option button; ignored for 0, above the slot limit or the current
    /// slot.
    void optLOGO_Click(int index);
    /// The logo menu selects the same way as the strip.
    void mnuLogoSel_Click(int index);
    /// The device reported its slot: every local effect of a strip click except the "Select Logo" request,
    /// so that applying the device's state never echoes back to it. The caller must not have set
    /// SelectedLogo itself, or the slot counts as already selected and nothing happens.
    void selectSlotFromDevice(int slot);
    /// Shows the strip's group of four buttons that holds the current slot, without buttons above the slot
    /// limit.
    void showStripPage();

    // Dragging the current slot's preview moves the logo. Coordinates are twips relative to the picture's own
    // top-left corner, as the picture reports them; events of other slots' pictures are ignored.
    void picPicture2_MouseDown(int slot, double x, double y);
    void picPicture2_MouseMove(int slot, double x, double y);
    void picPicture2_MouseUp(int slot, double x, double y);
    /// The 25 ms tick's duty: counts the drag throttle down to 0.
    void dragThrottleTick();
    int dragThrottle() const { return m_throttle; }
    bool dragging() const { return m_dragging; }

    // Typed position in percent; Click and KeyUp both run the entry routine.
    void txtVPOS_Click();
    void txtVPOS_KeyUp();
    void txtHPOS_Click();
    void txtHPOS_KeyUp();

    /// Index 0 intensity, 1 mix, 2 fade.
    void mnuShowMode_Click(int index);
    void mnuPanelLock_Click();
    /// The negative flag is read by the pixel conversion; clicking it sends nothing.
    void NEGATE_Click();

    // Device parameter encodings, shared by dragging and typing. Percent in, device value out.
    static int VerticalDeviceValue(int percent, bool pal);
    static int HorizontalDeviceValue(int percent, bool pal);

    // Preview bounds in twips.
    static constexpr int kTopMin = 240;
    static constexpr int kTopMax = 3120;
    static constexpr int kLeftMin = 60;
    static constexpr int kLeftMax = 4080;
    /// Ticks between two position sends while dragging.
    static constexpr int kDragThrottleTicks = 3;

private:
    void selectSlot(int index, bool fromOperator);
    void vposEntered();
    void hposEntered();
    void sendVertical(int percent);
    void sendHorizontal(int percent);
    bool pal() const;
    PictureBox* currentPicture();
    void applyLock();

    SharedState& m_state;
    const DeviceModel& m_model;
    FormParts m_form;
    Settings& m_settings;
    ErrorFrame& m_errors;
    CommandRequests& m_commands;
    ControlPanelHooks m_hooks;

    bool m_dragging = false;
    bool m_moveSeen = false; // a move has been seen since the last MouseDown
    int m_grabX = 0;
    int m_grabY = 0;
    int m_pictureLeft = 0;
    int m_pictureTop = 0;
    int m_throttle = 0;
};

} // namespace hdv
