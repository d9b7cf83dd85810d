#pragma once

#include "core/form/MainForm.h"
#include "core/settings/Settings.h"
#include "core/state/DeviceModel.h"
#include "link/DeviceEvent.h"

namespace hdv {

/// The device model decides how many logo slots are offered and whether the standard (QX) or the HD control
/// set is shown. Model codes are 1, 3, 4, 5, 7, 15 and 31; 5 is the HD model with 4 slots.
class ModelSelection {
public:
    /// The parts of the main window that show the model: title, control sets, logo menu, firmware label.
    struct FormParts {
        WindowState& window;
        MenuBarForm& menus;
        LinkStatusForm& link;
        ControlPanelForm& panel;
        LogoStripForm& strip;
    };

    ModelSelection(DeviceModel& model, FormParts form, Settings& settings);

    /// The model menu; the index is the model code, 0 is automatic selection. Stores "QX_Model".
    /// "Set as RORU" sets the model and the HD flag only: the HD control set follows at the next start-up
    /// or when the device identifies itself as HD (applyHdSet).
    void mnuSetQXx_Click(int index);

    /// The standard control set: time controls, negative and video standard shown, HD items hidden, HD flag
    /// cleared. It also shows again what the HD set hid (intensity control, "IRE Level", the show modes),
    /// since those belong to every standard model.
    void applyQxSet();
    /// The HD control set; raises the HD flag. Called at start-up and when the device identifies as HD.
    void applyHdSet();
    /// The device's banner names the HD model: the model becomes 5 (stored) and the HD control set applies.
    void deviceNamedHdModel();
    /// The HD model identified itself: as above, and the title and firmware label show the identification.
    void deviceIdentified(const Identity& identity);
    /// Start-up's choice between the two sets.
    void applyControlSet(bool hd);

    /// 4 for the HD model, otherwise the model code.
    int slotLimit() const { return m_model.slotLimit(); }
    /// Logo menu items 1..15 up to the slot limit are shown, the others hidden.
    void showModelLogoItems();

    /// Shows or hides the "Diag" menu and the scheduler trim item together; stores "DiagTools".
    void mnuDiagTools_Click();

private:
    void setCaptionForModel(int model);
    void becomeHdModel();

    DeviceModel& m_model;
    FormParts m_form;
    Settings& m_settings;
};

} // namespace hdv
