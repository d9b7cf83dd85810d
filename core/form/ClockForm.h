#pragma once

#include "core/form/Controls.h"

namespace hdv {

/// The clock window "RORU Clock Set": sets the device's clock from the PC's with an offset.
struct ClockForm {
    WindowState window;
    CommandButton btn_OK;
    CommandButton btn_Save;
    CommandButton btn_Clear;
    CommandButton btn_Exit;
    CommandButton btn_sooner;
    CommandButton btn_later;
    ScrollBar HS_Clock_adjust;
    Label Lbl_clockadj;
    Label Label1;
    Label Label2;
    Label Label5;
    Label LblQuestion;
};

/// The clock window as designed. The offset controls are hidden until the window loads.
inline ClockForm DesignClockForm() {
    ClockForm f;
    f.window.caption = QStringLiteral("RORU Clock Set");
    f.btn_OK.caption = QStringLiteral("Set RORU Clock");
    f.btn_Save.caption = QStringLiteral("Save Offset");
    f.btn_Clear.caption = QStringLiteral("ClearClock");
    f.btn_Exit.caption = QStringLiteral("EXIT WithoutTime Set");
    f.btn_sooner.caption = QStringLiteral("1 Second Sooner");
    f.btn_later.caption = QStringLiteral("1 Second Later");
    f.HS_Clock_adjust.min = -30;
    f.HS_Clock_adjust.max = 30;
    f.HS_Clock_adjust.smallChange = 1;
    f.HS_Clock_adjust.largeChange = 3;
    f.Lbl_clockadj.caption = QStringLiteral("0 sec");
    f.Label1.caption = QStringLiteral("Later");
    f.Label2.caption = QStringLiteral("Sooner");
    f.Label5.caption = QStringLiteral("Logo Offset Adjustment.");
    f.LblQuestion.caption = QStringLiteral("RORU Clock Will Be Set To PC Time");
    for (bool* shown : {&f.btn_Save.visible, &f.HS_Clock_adjust.visible, &f.Lbl_clockadj.visible,
                        &f.Label1.visible, &f.Label2.visible, &f.Label5.visible})
        *shown = false;
    return f;
}

} // namespace hdv
