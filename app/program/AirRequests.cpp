#include "app/program/AirRequests.h"

#include "app/program/Vistrel.h"
#include "control/ControlPanel.h"
#include "core/text/ByteEncoding.h"

namespace hdv {

void SendTake(Vistrel& program, TakeChoice choice) {
    switch (choice) {
    case TakeChoice::Toggle:
        program.panel().optTAKE_Click();
        return;
    case TakeChoice::On:
        program.request(Operation::TakeOn);
        return;
    case TakeChoice::Off:
        program.request(Operation::TakeOff);
        return;
    }
}

void SendSlot(Vistrel& program, int slot) {
    if (program.state().SelectedLogo != slot) {
        program.panel().optLOGO_Click(slot);
        return;
    }
    // The strip ignores a click on the slot it already shows, but the device may be elsewhere: the selection
    // goes out as the Diag menu's "Select Logo" sends it.
    program.request(Operation::SelectLogo, decimalDigits(slot));
}

void SendLevel(Vistrel& program, Level level, int value) {
    ControlPanelForm& p = program.form().panel;
    ControlPanel& panel = program.panel();
    switch (level) {
    case Level::Fade:
        p.hscrFade.value = value;
        panel.hscrFade_Change();
        return;
    case Level::Mix:
        p.hscrMix.value = value;
        panel.hscrMix_Change();
        return;
    case Level::Intensity:
        p.hscrIntensity.value = value;
        panel.hscrIntensity_Change();
        return;
    }
}

void SendPosition(Vistrel& program, int horizontal, int vertical) {
    ControlPanelForm& p = program.form().panel;
    ControlPanel& panel = program.panel();
    p.txtHPOS.text = QString::number(horizontal);
    panel.txtHPOS_KeyUp();
    p.txtVPOS.text = QString::number(vertical);
    panel.txtVPOS_KeyUp();
}

} // namespace hdv
