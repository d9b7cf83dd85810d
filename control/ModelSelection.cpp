/*
 * Applies a model choice to the device model, the stored QX_Model setting and the main window, and
 * switches the window between the standard and the HD control sets. Menu choices go through
 * mnuSetQXx_Click, which clears every model check, sets the model and a control set, then
 * refreshes the logo menu to the new slot limit. Device identification goes through
 * deviceNamedHdModel and deviceIdentified, which both end in applyHdSet. applyQxSet and applyHdSet
 * give most of the same controls opposite visibility and clear or raise the HD flag, so whichever
 * ran last decides what is shown.
 */
#include "control/ModelSelection.h"

#include "core/Operation.h"

namespace hdv {
namespace {

constexpr int kHdModel = DeviceModel::kHdModel;
constexpr int kLogoMenuItems = 15;

} // namespace

ModelSelection::ModelSelection(DeviceModel& model, FormParts form, Settings& settings)
    : m_model(model), m_form(form), m_settings(settings) {}

void ModelSelection::mnuSetQXx_Click(int index) {
    MenuBarForm& m = m_form.menus;
    m_form.link.lblUpLoadStatus.caption.clear();
    // Clearing every model item first leaves exactly one checked once the switch below runs.
    for (int item : kModelMenuIndices)
        m.mnuSetQXx[item].checked = false;

    switch (index) {
    // Automatic (0) and model 1 both run as model 1 with the standard set, but the index itself is
    // stored, so an automatic choice is remembered as 0.
    case 0:
    case 1:
        m_model.setModelNumber(1);
        applyQxSet();
        m_settings.write(settings::QX_Model, QString::number(index));
        m.mnuSetQXx[index].checked = true;
        break;
    case 3:
    case 4:
    case 7:
    case 15:
    case 31:
        applyQxSet();
        m_model.setModelNumber(index);
        m_settings.write(settings::QX_Model, QString::number(index));
        setCaptionForModel(index);
        m.mnuSetQXx[index].checked = true;
        break;
    case kHdModel:
        // The HD control set itself waits for the next start-up or the device's own identification.
        m_model.setModelNumber(kHdModel);
        m_model.setHdFlag(true);
        m_settings.write(settings::QX_Model, QStringLiteral("5"));
        m_form.window.caption = QStringLiteral("HDVistrel - RORU");
        m.mnuSetQXx[kHdModel].checked = true;
        break;
    // Any other index, 2 for instance, falls back to model 1 and checks item 1, storing 1 rather
    // than the index.
    default:
        m_model.setModelNumber(1);
        applyQxSet();
        m_settings.write(settings::QX_Model, QStringLiteral("1"));
        m.mnuSetQXx[1].checked = true;
        break;
    }

    // Runs after every case so the logo menu follows the new slot limit: for model 7, items 1..7
    // show and 8..15 hide, while model 31 shows all 15.
    showModelLogoItems();
}

void ModelSelection::setCaptionForModel(int model) {
    // Model 4 is titled by its ZO name, not as "QX4".
    if (model == 4)
        m_form.window.caption = QStringLiteral("HDVistrel - ZO4 Selected");
    else
        m_form.window.caption = QStringLiteral("HDVistrel - QX%1 Selected").arg(model);
}

void ModelSelection::showModelLogoItems() {
    const int limit = slotLimit();
    // Item 0 is left as it is.
    for (int n = 1; n <= kLogoMenuItems; ++n)
        m_form.menus.mnuLogoSel[n].visible = n <= limit;
}

void ModelSelection::becomeHdModel() {
    // The setting is written only when the model actually changes, so repeated identifications do
    // not rewrite it.
    if (m_model.modelNumber() != kHdModel) {
        m_model.setModelNumber(kHdModel);
        m_settings.write(settings::QX_Model, QStringLiteral("5"));
    }
}

void ModelSelection::deviceNamedHdModel() {
    becomeHdModel();
    applyHdSet();
}

void ModelSelection::deviceIdentified(const Identity& identity) {
    m_model.setHdFlag(true);
    becomeHdModel();
    // The title names the designation rather than a code, and replaces any caption
    // setCaptionForModel left.
    m_form.window.caption = QStringLiteral("HDVistrel - Model ") + QLatin1String(DeviceModel::kHdDesignation);
    m_form.link.lblFirmware.caption = QStringLiteral("Firmware: ") + QString::fromLatin1(identity.firmware);
    applyHdSet();
}

void ModelSelection::applyControlSet(bool hd) {
    if (hd)
        applyHdSet();
    else
        applyQxSet();
}

void ModelSelection::applyQxSet() {
    ControlPanelForm& p = m_form.panel;
    LogoStripForm& s = m_form.strip;
    MenuBarForm& m = m_form.menus;
    // Clearing the HD flag here means every path into the standard set leaves the model non-HD,
    // whatever the model number.
    m_model.setHdFlag(false);

    for (Label* label : {&p.Label6, &p.Label7, &p.lblCycTime, &p.lblOnTime})
        label->visible = true;
    p.hscrTimeInt.visible = true;
    p.hscrTimeOn.visible = true;
    p.NEGATE.visible = true;
    p.NTSC_PAL[0].visible = true;
    p.NTSC_PAL[1].visible = true;
    s.lblImgSize.visible = false;
    s.RORU_mode.visible = false;
    m.mnu_Erase_RORU_Logo.visible = false;
    m.mnu_RORU_Setup.visible = false;
    m.mnu_send_time_date.visible = false;
    m.mnu_send_timing_schedule.visible = false;
    m.mnuUpLoadLogo.visible = true;

    // Undo what the HD set hid, so that a switch back to a standard model within one run offers its
    // intensity control again. At start-up these are still as designed, so this changes nothing there.
    for (Label* label : {&p.INTENSITY, &p.Label3, &p.lblIntensity})
        label->visible = true;
    p.hscrIntensity.visible = true;
    m.mnuDiagSub[int(Operation::SetIntensity)].visible = true;
    for (MenuItem& mode : m.mnuShowMode)
        mode.visible = true;
}

void ModelSelection::applyHdSet() {
    ControlPanelForm& p = m_form.panel;
    LogoStripForm& s = m_form.strip;
    MenuBarForm& m = m_form.menus;
    m_model.setHdFlag(true);

    for (Label* label : {&p.Label6, &p.Label7, &p.lblCycTime, &p.lblOnTime})
        label->visible = false;
    p.hscrTimeInt.visible = false;
    p.hscrTimeOn.visible = false;
    p.NEGATE.visible = false;
    p.NTSC_PAL[0].visible = false;
    p.NTSC_PAL[1].visible = false;
    s.lblImgSize.visible = true;
    s.RORU_mode.visible = true;
    // The erase item stays hidden in both sets.
    m.mnu_Erase_RORU_Logo.visible = false;
    m.mnu_RORU_Setup.visible = true;
    m.mnu_send_time_date.visible = true;
    m.mnu_send_timing_schedule.visible = true;
    m.mnuUpLoadLogo.visible = true;
    m.mnu_GPI_Setup.enabled = true;
    for (Label* label : {&p.INTENSITY, &p.Label3, &p.lblIntensity})
        label->visible = false;
    p.hscrIntensity.visible = false;
    m.mnuDiagSub[int(Operation::SetIntensity)].visible = false;
    for (MenuItem& mode : m.mnuShowMode)
        mode.visible = false;
    m.mnuSetQXx[4].checked = true;
}

void ModelSelection::mnuDiagTools_Click() {
    MenuBarForm& m = m_form.menus;
    // The new state is taken from the Diag menu's visibility, and the trim item and the check
    // follow it, so the three cannot drift apart.
    const bool show = !m.mnuDiag.visible;
    m.mnuDiag.visible = show;
    m.MnuSyncSlider.visible = show;
    m.mnuDiagTools.checked = show;
    m_settings.writeBool(settings::DiagTools, show);
}

} // namespace hdv
