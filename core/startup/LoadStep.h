#pragma once

#include "core/state/ActionSource.h"

#include "core/form/MainForm.h"
#include "core/settings/Settings.h"
#include "core/startup/StartupHooks.h"
#include "core/state/DeviceModel.h"
#include "core/state/SharedState.h"

#include <functional>
#include <optional>

namespace hdv {

struct StartOptions {
    /// The raw command line, searched for the "SKIPCOM" switch.
    QString commandLine;
    /// A port chosen on the command line for this run; it replaces the stored "ComPort" (which is still
    /// read, and not written).
    std::optional<int> portOverride;
    /// Gives a typed device path or network port a port number (the port map's attachment), or 0 with the
    /// reason when the text is no port. Without it, "Other Port…" is not offered.
    std::function<int(const QString& text, QString& error)> attachPort;
    /// Another instance was found running and brought forward: no splash.
    bool otherInstanceRunning = false;
    /// Where the as-run traffic log keeps its daily files; empty for none (the window gives the user's data
    /// folder, tests a folder of their own).
    QString asRunFolder;
    /// The device path or network address that a port number stands for, as the as-run log names the port.
    std::function<QString(int portNumber)> portName;
    /// Where the slot inventory is kept; empty keeps it in memory for the run (tests).
    QString slotInventoryFile;
    /// Where the schedule editor keeps unsaved changes safe from a crash; empty keeps none (tests, the tool).
    QString scheduleRecoveryFile;
    /// Who this program acts for: the window's operator, or the command-line tool.
    ActionSource source = ActionSource::Operator;
    /// Also hears that the as-run log cannot be written (once a run), besides the message log: the tool
    /// says it on its standard error.
    std::function<void(const QString& message)> asRunFailure;
};

/// The parts of the main window that start-up sets from the settings: all but the error frame, which
/// start-up leaves alone.
struct StartupForm {
    WindowState& window;
    MenuBarForm& menus;
    LinkStatusForm& link;
    LogoStripForm& strip;
    ControlPanelForm& panel;
    TransferForm& transfer;
};

struct StartupContext {
    SharedState& state;
    DeviceModel& model;
    StartupForm form;
    Settings& settings;
    StartupHooks& hooks;
    const StartOptions& options;
};

/// The main window's load step. Returns whether the splash timer is to be started.
bool RunLoadStep(StartupContext& context);

/// The settings loader: reads every remaining setting and applies it to the state and the form.
void Form_SetUp(StartupContext& context);

} // namespace hdv
