#pragma once

#include "core/Operation.h"
#include "core/Operator.h"
#include "core/form/MainForm.h"
#include "core/messages/MessageLog.h"
#include "core/settings/Settings.h"
#include "core/settings/SettingsStore.h"
#include "core/startup/LoadStep.h"
#include "core/state/DeviceModel.h"
#include "core/state/SharedState.h"
#include "core/time/Clock.h"
#include "core/time/TimerService.h"
#include "link/SerialPort.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace hdv {

class AirActions;
class AsRunLog;
class ClockDriftMonitor;
class ClockWindow;
class ColourSettings;
class ConfirmedState;
class ControlPanel;
class DeviceClock;
class DeviceEvents;
class LinkSession;
class Diagnostics;
class DstSetup;
class GpiSetup;
class GpiWindow;
class HelpMenu;
class LogoDownload;
class LogoLoader;
class LogoUpload;
class MessageLog;
class PreviewCommands;
class ReplyReceiver;
class ModelSelection;
class PixelConversion;
class ScheduleEditor;
class ScheduleMenu;
class ScheduleTable;
class SlotRecorder;
class TakeScheduler;
class Terminal;
class TimingUpload;
class VerifiedDownload;

/// The outside world as the main window sees it: real adapters in the program, doubles in tests.
struct ProgramServices {
    Clock& clock;
    TimerService& timers;
    EventPump& pump;
    SettingsStore& store;
    SerialPort& port;
    Operator& ask;
    Shell& shell;
};

/// The main window (frmVistrel4) without widgets: it owns the shared state, the form, the timers and every
/// module, runs the load and unload steps, and offers the handlers that the window's controls raise.
/// After every handler and every timer tick it emits changed(), and the window renders the form.
class Vistrel : public QObject {
    Q_OBJECT
public:
    Vistrel(ProgramServices services, StartOptions options, QObject* parent = nullptr);
    ~Vistrel() override;

    /// The load step; runs once when the window is created.
    void Form_Load();
    /// The unload step; runs once when the window closes.
    void Form_Unload();

    MainForm& form();
    const MainForm& form() const;
    SharedState& state();
    const SharedState& state() const;
    /// The device model: its code, control set and slot limit.
    DeviceModel& deviceModel();
    const DeviceModel& deviceModel() const;
    Settings& settings();
    /// The operator's questions (dialogs in the program, a script in tests).
    Operator& ask();
    /// Every message the error frame has shown.
    MessageLog& messages();
    /// A note for the message log only: something worth reading later that needs no flash in the frame.
    void logNote(const QString& title, const QString& text);

    /// Runs one of the operator's events: failures are shown in the error frame, and the form is rendered.
    void handle(const std::function<void()>& handler);
    /// The control panel's and the model menu's handlers (run them through handle()).
    ControlPanel& panel();
    ModelSelection& models();
    LogoLoader& loader();
    ColourSettings& colourSettings();
    PixelConversion& conversion();
    ScheduleTable& schedule();
    TakeScheduler& scheduler();
    /// The PC's clock the program runs on (virtual in tests).
    const Clock& pcClock() const;
    TimingUpload& timingUpload();
    DeviceClock& deviceClock();
    ClockDriftMonitor& clockDrift();
    DstSetup& dst();
    GpiSetup& gpi();
    LogoDownload& download();
    /// "Send Logo to RORU" with its read-back when "Verify after download" is on, and its CANCEL.
    VerifiedDownload& verifiedDownload();
    /// What the program put into the device's slots (the slot inventory) and its keeper.
    SlotRecorder& slotRecords();
    LogoUpload& upload();
    PreviewCommands& preview();
    /// What the receiver holds of the line's bytes (the fuzz targets watch its bound).
    const ReplyReceiver& receiver() const;
    ScheduleMenu& scheduleMenu();
    /// The as-run traffic log, when it is on (from the load step).
    AsRunLog* asRunLog();

    /// The modal windows that the window layer shows for the core (none in tests unless given).
    struct WindowHooks {
        std::function<void(ClockWindow&)> showClock;
        std::function<void(GpiWindow&)> showGpi;
        std::function<void(ScheduleEditor&)> showScheduleEditor;
    };
    void setWindowHooks(WindowHooks hooks);
    /// The link's state (with a signal on every change and its reason) and its counters.
    LinkSession& link();
    const LinkSession& link() const;
    /// What the device said, as typed events.
    DeviceEvents& deviceEvents();
    /// What the device has confirmed about itself, value by value: the one source of the device's state.
    ConfirmedState& deviceState();
    const ConfirmedState& deviceState() const;
    /// The actions that change what is on air, who asked for them, and how long the device gets to confirm.
    AirActions& airActions();
    /// The Diag menu, the terminal window's logic and the Help menu's own entries (run their handlers
    /// through handle()).
    Diagnostics& diagnostics();
    Terminal& terminal();
    HelpMenu& help();

    // Handlers raised by the window's controls.
    void mnuCopyright_Click();
    void mnuCOMsel_Click(int index);
    void mnuCOM_begin_Click();
    /// "Other Port…": the operator types a device path or a network port, which becomes port 16.
    void mnuCOMother_Click();
    void txtCom_Change();
    void cmdErrOK_Click();
    void mnuExit_Click();
    void mnuDiagSub_Click(int index);
    void mnuTerm_Click();
    void mnuUserGuide_Click();

    /// The command builder: one device operation.
    void request(Operation operation, QByteArray parameter = {});
    /// The transmitter, for callers that send raw command texts.
    void SendCom(const QByteArray& text);
    /// Shows a message in the error frame.
    void ShowError(const QString& message, const QString& title, MessageKind kind = MessageKind::Error);
    /// Notes where the stored daylight-saving rules of the device and this PC's zone change on different
    /// days (the window does this once it has started).
    void checkDstRules();

Q_SIGNALS:
    /// The form may have changed: render it.
    void changed();
    /// "E&xit" was chosen: close the main window (which runs the unload step).
    void closeRequested();

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace hdv
