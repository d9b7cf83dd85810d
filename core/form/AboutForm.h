#pragma once

#include "core/form/Controls.h"

namespace hdv {

/// The About window (frmAbout).
struct AboutForm {
    WindowState window;
    Label lblTitle;
    Label lblVersion;
    Label lblDescription;
    /// Starts the platform's system-information tool; shown only when one is installed.
    CommandButton cmdSysInfo;
    CommandButton cmdOK;
};

} // namespace hdv
