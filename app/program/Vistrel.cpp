/*
 * Assembles the program from its modules around one main form, one shared state and one message
 * log, and drives them from timers, the port and the menus. Impl owns every module by value and
 * wires them in its initialisers and constructor body with callbacks and signal connections; most
 * callbacks capture only this, so the module they reach need only exist when they run. Vistrel
 * forwards each menu action or request into Impl and emits changed() afterwards so the window
 * redraws. Form_Load starts the as-run log, the delay tick and the load step; Form_Unload ends the
 * transfer, closes the port and waits for the as-run log.
 */
#include "app/program/Vistrel.h"

#include "control/AirActions.h"
#include "control/CommandBuilder.h"
#include "control/ControlPanel.h"
#include "control/Diagnostics.h"
#include "control/HelpMenu.h"
#include "control/ModelSelection.h"
#include "control/PanelMirror.h"
#include "control/Terminal.h"
#include "core/messages/MessageLog.h"
#include "image/ColourSettings.h"
#include "image/ImageState.h"
#include "image/LogoDownload.h"
#include "image/LogoLoader.h"
#include "image/LogoUpload.h"
#include "image/PixelConversion.h"
#include "image/PreviewCommands.h"
#include "image/SlotRecorder.h"
#include "image/VerifiedDownload.h"
#include "link/AsRunLog.h"
#include "link/ConfirmedState.h"
#include "link/DeviceEvents.h"
#include "link/ErrorFrame.h"
#include "link/LinkSession.h"
#include "link/PortManager.h"
#include "link/ReplyDisplay.h"
#include "link/ReplyReceiver.h"
#include "link/TrafficTap.h"
#include "link/Transmitter.h"
#include "schedule/ClockDrift.h"
#include "schedule/DeviceClock.h"
#include "schedule/DstRuleCheck.h"
#include "schedule/DstSetup.h"
#include "schedule/GpiSetup.h"
#include "schedule/LocalClock.h"
#include "schedule/ScheduleEditor.h"
#include "schedule/ScheduleTable.h"
#include "schedule/TakeScheduler.h"
#include "schedule/TimingUpload.h"

#include "core/settings/SettingKeys.h"
#include "core/settings/ValueRules.h"

#include <QCoreApplication>

namespace hdv {

// Implements StartupHooks so the load step reaches the ports, panel, models, loader, preview,
// schedule and scheduler through it. Members are built in declaration order, which is why the
// form, state and link stand before the modules given them by reference; the constructor body
// reads this->options because the parameter of that name has been moved into the member.
struct Vistrel::Impl final : public StartupHooks {
    Impl(Vistrel& owner, ProgramServices services, StartOptions options)
        : self(owner), io(services), options(std::move(options)), settings(services.store),
          form(DesignMainForm()), link(form.link, state), errors(form.error),
          replyDisplay(events, errors, form.link, link, [this] { return state.SelectedLogo; }),
          commands(
              state, model, link, form.panel, form.link.lblUpLoadStatus, settings, errors,
              [this](const QByteArray& text) { transmitter.SendCom(text); },
              [this] { preview.RedrawPreview(); }),
          tmr_Delay(io.timers.createTimer(QStringLiteral("tmr_Delay"), 25)),
          tmrComInit(io.timers.createTimer(QStringLiteral("tmrComInit"), 100)),
          tmrSplash(io.timers.createTimer(QStringLiteral("tmrSplash"), 100)),
          ports(state, link, form.menus, form.link, tap, errors, settings, *tmrComInit, commands),
          transmitter(state, link, form.link, form.window, tap, errors, [this] { ports.StartCom(); }),
          loader(state, model, {form.strip, form.menus, form.panel.NEGATE, form.link.lblUpLoadStatus},
                 settings, errors, io.ask, images),
          colourSettings(state, form.menus, settings, errors, io.ask),
          conversion(state, model, form.transfer, errors, images, &io.pump),
          download(state, model, link, {form.link, form.transfer, form.window, form.strip, form.panel},
                   errors, events, io.ask, images, pixels, conversion, tap, sendCom(), io.clock,
                   downloadHooks()),
          preview(state, model, {form.strip, form.menus, form.panel, form.link.lblUpLoadStatus}, images,
                  loader, io.shell),
          panel(state, model, {form.panel, form.strip, form.menus, form.window, form.link.lblUpLoadStatus},
                settings, errors, commands, panelHooks()),
          models(model, {form.window, form.menus, form.link, form.panel, form.strip}, settings),
          panelMirror(confirmed, state, model, form.panel, form.strip,
                      [this](int slot) { panel.selectSlotFromDevice(slot); }),
          receiver(model, link, form.link, form.menus, form.transfer, tap, ports, commands, errors,
                   replyConsumers()),
          upload(state, model, link,
                 {form.link.lblUpLoadStatus, form.transfer.ProgressBar1, form.panel.NEGATE}, errors, io.ask,
                 images, commands, receiver, download, tap, io.clock),
          terminal(link, form.link.lblUpLoadStatus, io.ask, errors, settings, io.clock,
                   [this](const QByteArray& text) { transmitter.SendCom(text); }),
          diagnostics(model, link, {form.menus, form.link, form.window, form.panel}, settings, commands,
                      receiver, io.ask, diagnosticsHooks()),
          help(errors, io.shell, QCoreApplication::applicationDirPath()),
          scheduler(state, {form.strip, form.panel, form.menus, form.link.lblUpLoadStatus}, settings, errors,
                    schedulerRequests, schedule, io.clock, io.timers, schedulerHooks()),
          timingUpload(link, schedule, tap, errors, io.ask, sendCom()),
          deviceClock(state, link, form.menus, settings, errors, tap, io.ask, io.clock, sendCom(),
                      [this](ClockWindow& window) {
                          // windows is filled only by setWindowHooks, so each show hook is tested
                          // first; without one the call does nothing.
                          if (windows.showClock)
                              windows.showClock(window);
                      }),
          dst(settings, errors, EnterDataThrough(io.ask), sendCom(),
              DstRuleHooks{
                  [this](const QString& spring, const QString& fall) { return dstDifferences(spring, fall); },
                  [this](const QString& text) { timeNote(text); }}),
          gpi(form.menus, settings, sendCom(),
              [this](GpiWindow& window) {
                  if (windows.showGpi)
                      windows.showGpi(window);
              }),
          scheduleMenu(
              state, model, {form.menus, form.window, form.link.lblUpLoadStatus}, settings, schedule, io.ask,
              io.clock, io.timers,
              [this](ScheduleEditor& editor) {
                  if (windows.showScheduleEditor)
                      windows.showScheduleEditor(editor);
              },
              this->options.scheduleRecoveryFile) {
        // Who acts when no one says otherwise: the operator in the window, the tool in hdvistrel-cli.
        airActions.setDefaultSource(this->options.source);
        // The strip offers the model's slots: a change of model shows its page again.
        QObject::connect(&model, &DeviceModel::changed, &self, [this] { panel.showStripPage(); });
        // Received lines are echoed here; lines sent reach the terminal through the transmitter's
        // echo set in Vistrel's constructor, so both directions appear.
        QObject::connect(&events, &DeviceEvents::lineReceived, &self, [this](const QByteArray& line) {
            terminal.txt_window(line, TrafficDirection::Received);
        });
        QObject::connect(&events, &DeviceEvents::hdModelNamed, &self,
                         [this] { models.deviceNamedHdModel(); });
        QObject::connect(&events, &DeviceEvents::identified, &self,
                         [this](const Identity& identity) { models.deviceIdentified(identity); });
        QObject::connect(&events, &DeviceEvents::clockReported, &self,
                         [this](const ClockReport& report) { clockDrift.clockReplyReceived(report.line); });
        // What the operator did goes into the message log beside what the device answered.
        loader.setLoadedListener([this](int slot, const QString& path) {
            airActions.logAction(QStringLiteral("Logo %1 loaded").arg(slot), path);
        });
        // A change of what the device confirmed is shown at once, not only on the next tick.
        QObject::connect(&confirmed, &ConfirmedState::changed, &self, [this] { Q_EMIT self.changed(); });
    }
    // Logs the start with the selected slot's bitmap path when the slot lies inside
    // LogoBitmapPath: slot 2 with path /a.bmp gives the title "Send Logo 2" and the text "download
    // started: /a.bmp", and a slot outside the list gives just "download started".
    void downloadStarted() {
        const int slot = state.SelectedLogo;
        const QString path = slot >= 0 && slot < int(state.LogoBitmapPath.size())
                                 ? state.LogoBitmapPath[std::size_t(slot)]
                                 : QString();
        airActions.logAction(QStringLiteral("Send Logo %1").arg(slot),
                             QStringLiteral("download started") +
                                 (path.isEmpty() ? QString() : QStringLiteral(": ") + path));
    }
    /// The outcome of a verification goes into the message log; one that is not identical is shown too.
    void verificationReported(int slot, const VerifyResult& result) {
        const QString title = QStringLiteral("Send Logo %1").arg(slot);
        // The other outcomes go through the error frame, whose listener adds them to the log as
        // well, so each outcome is logged once either way.
        if (result.kind == VerifyResult::Kind::Identical)
            messages.add(io.clock.now(), title, result.text(), MessageKind::TaskDone);
        else
            errors.ShowError(result.text(), title);
    }
    ~Impl() override {
        // The modules that outlive the log (destroyed after it) must no longer reach it.
        tap.setListener({});
        download.setPixelLineListener({});
        airActions.setActionListener({});
    }

    // The hooks capture only this: slotRecords is declared after download, so it is reached only
    // when a hook runs, not while download is being built.
    DownloadHooks downloadHooks() {
        DownloadHooks hooks;
        hooks.lineDelivered = [this] { ports.replyReceived(); };
        hooks.started = [this] { downloadStarted(); };
        hooks.transferStarting = [this](int slot) { slotRecords.transferStarting(slot); };
        hooks.transferEnded = [this](int slot, bool sent) { slotRecords.transferEnded(slot, sent); };
        hooks.eraseEnded = [this](int slot, bool confirmed) { slotRecords.eraseEnded(slot, confirmed); };
        return hooks;
    }
    /// The port as the slot inventory names the device behind it.
    QString inventoryPort() const {
        // A port number of 0 or less means none and gives an empty text; otherwise the caller's
        // name for it, or "port 3" for port 3 when options.portName is unset or names nothing.
        if (state.ComPortNumber <= 0)
            return {};
        const QString name = options.portName ? options.portName(state.ComPortNumber) : QString();
        return name.isEmpty() ? QStringLiteral("port %1").arg(state.ComPortNumber) : name;
    }
    // Each call returns a new callback bound to this Impl, given to the modules that send on their
    // own: download, timing upload, device clock, daylight saving and GPI.
    std::function<void(const QByteArray&)> sendCom() {
        return [this](const QByteArray& text) { transmitter.SendCom(text); };
    }
    ControlPanelHooks panelHooks() {
        ControlPanelHooks hooks;
        hooks.loadSlotBitmap = [this](int slot) { loader.loadSlotBitmap(slot); };
        hooks.redrawPreview = [this] { preview.RedrawPreview(); };
        return hooks;
    }
    TakeSchedulerHooks schedulerHooks() {
        TakeSchedulerHooks hooks;
        // The scheduler sends the slot itself; the strip only follows, so the selection goes out once.
        hooks.optLOGO_Click = [this](int slot) { panel.selectSlotFromDevice(slot); };
        // Each scheduler tick asks the window to redraw, as the delay tick does through Vistrel's
        // timer handler.
        hooks.ticked = [this] { Q_EMIT self.changed(); };
        hooks.editorRowColours = [this](int entry, Colour ton, Colour off) {
            scheduleMenu.editorRowColours(entry, ton, off);
        };
        hooks.note = [this](const QString& text) { timeNote(text); };
        return hooks;
    }
    /// What the scheduler and the clock checks report on their own account. The window has no message log
    /// yet, so the notes go to the error frame; this is the one place that decides where they go.
    void timeNote(const QString& text) { errors.ShowError(text, QStringLiteral("Note!"), MessageKind::Note); }
    // Compares the given spring and fall rules with those of the local zone at the PC clock's
    // present moment; checkDstRules treats an empty result as no difference.
    QString dstDifferences(const QString& spring, const QString& fall) {
        const QDateTime now = io.clock.now();
        return CompareDstRules(spring, fall, LocalClock::zoneOf(now), now).differences();
    }

    /// Items 8 and 19 of the Diag menu start the logo download and ready the HD upload.
    DiagnosticsHooks diagnosticsHooks() {
        DiagnosticsHooks hooks;
        hooks.sendLogo = [this] { download.PicToQX(); };
        hooks.prepareHdUpload = [this] { upload.prepareHdUpload(); };
        return hooks;
    }
    // Routes what the receiver hands on: ordinary lines to the event parser, a standard upload
    // stream and HD chunks to the upload, and the end of an HD upload to upload's
    // Upload_YUV_2_RGB.
    ReplyConsumers replyConsumers() {
        ReplyConsumers consumers;
        consumers.parseReply = [this](const QByteArray& line) { events.ParseReply(line); };
        consumers.standardUpload = [this](const QByteArray& stream) { upload.ProcessQxUpload(stream); };
        consumers.hdChunk = [this](const QByteArray& chunk) { upload.CollectHdChunk(chunk); };
        consumers.hdUploadEnded = [this] { upload.Upload_YUV_2_RGB(); };
        return consumers;
    }

    // StartupHooks
    void ListComPorts() override { ports.ListComPorts(); }
    void StartCom() override { ports.StartCom(); }
    void refreshTimeLabels() override { panel.refreshTimeLabels(); }
    void applyControlSet(bool hd) override { models.applyControlSet(hd); }
    void showModelLogoButtons() override { panel.showStripPage(); }
    void loadSlotBitmap(int slot) override { loader.loadSlotBitmap(slot); }
    void refreshPreview() override { preview.RedrawPreview(); }
    void scheduleColumnsRead(const std::array<QString, 6>& columns) override { schedule.Load(columns); }
    void setSchedulerTimer(bool running) override { scheduler.setTimerRunning(running); }
    void storedPortRefused(const QString& reason) override {
        errors.ShowError(
            QStringLiteral("The stored port (%1) is not used: %2").arg(settings::OtherPort.key(), reason),
            QStringLiteral("Form_Load"));
    }

    void startAsRunLog();
    // Unlike inventoryPort there is no test for 0 or less, so a record for port 0 with no name
    // reads "port 0".
    QString asRunPort(int portNumber) const {
        const QString port = options.portName ? options.portName(portNumber) : QString();
        return port.isEmpty() ? QStringLiteral("port %1").arg(portNumber) : port;
    }
    void tmr_Delay_Timer();
    void tmrSplash_Timer();
    void bannerCountdownTick();

    Vistrel& self;
    ProgramServices io;
    /// Every module reaches the line through the tap, so the as-run log sees every byte.
    TrafficTap tap{io.port};
    StartOptions options;
    Settings settings;
    SharedState state;
    DeviceModel model;
    MainForm form;
    LinkSession link;
    MessageLog messages;
    ErrorFrame errors;
    DeviceEvents events;
    ReplyDisplay replyDisplay;
    CommandBuilder commands;
    /// What the device confirmed about itself, and the actions that change it.
    ConfirmedState confirmed{events, link, io.clock};
    AirActions airActions{commands, confirmed, messages, io.clock, form.panel};
    // Scheduler requests go through the same air actions with ActionSource::Scheduler, so the log
    // and the as-run lines name the scheduler as the one who asked.
    SourcedRequests schedulerRequests{commands, airActions, ActionSource::Scheduler};
    // Empty until setWindowHooks; the lambdas that show the clock, GPI and schedule editor windows
    // test each hook first.
    Vistrel::WindowHooks windows;
    ImageState images;
    /// The converted pixel words of the slot being sent: empty until the first conversion grows it to its
    /// full size, so a run that sends no picture never holds (or clears) its megabyte.
    std::vector<std::int32_t> pixels;
    ScheduleTable schedule;
    // The delay tick starts in Form_Load and stops in Form_Unload; the splash timer runs only when
    // the load step asks for the splash, and stops itself on its first run.
    std::unique_ptr<Timer> tmr_Delay;
    std::unique_ptr<Timer> tmrComInit;
    std::unique_ptr<Timer> tmrSplash;
    PortManager ports;
    Transmitter transmitter;
    LogoLoader loader;
    ColourSettings colourSettings;
    PixelConversion conversion;
    LogoDownload download;
    PreviewCommands preview;
    ControlPanel panel;
    ModelSelection models;
    PanelMirror panelMirror;
    ReplyReceiver receiver;
    LogoUpload upload;
    Terminal terminal;
    Diagnostics diagnostics;
    HelpMenu help;
    TakeScheduler scheduler;
    TimingUpload timingUpload;
    DeviceClock deviceClock;
    DstSetup dst;
    GpiSetup gpi;
    ScheduleMenu scheduleMenu;
    ClockDriftMonitor clockDrift{state, settings, io.clock, form.link.lblClockDrift,
                                 [this](const QString& text) { timeNote(text); }};
    SlotInventory inventory{options.slotInventoryFile};
    SlotRecorder slotRecords{
        inventory,
        {state, model, images, conversion, form.panel.NEGATE, io.clock, [this] { return inventoryPort(); }},
        events,
        // Whoever acts for the transfer: the operator, the tool, an interface client.
        [this] { return airActions.source(); }};
    VerifiedDownload verifiedDownload{
        model,
        link,
        download,
        upload,
        receiver,
        events,
        {form.transfer, form.link.lblUpLoadStatus, form.menus.mnuVerifyAfterDownload},
        settings,
        io.clock,
        {[this](int slot) { slotRecords.verified(slot); },
         [this](int slot, const VerifyResult& result) { verificationReported(slot, result); }}};

    // Made only by startAsRunLog; null when no folder is given or the setting is off, and
    // asRunLog() hands out the null as is.
    std::unique_ptr<AsRunLog> asRun;
    std::unique_ptr<Timer> tmrAsRun;

    int clockTick = 0;
    // Set by the first Form_Unload; it makes later calls return at once and keeps a splash that
    // ends after unloading from showing the window again.
    bool unloaded = false;
};

// The order is kept: the waits, confirmed state, reply timeout and drag throttle step first, then
// the port's upkeep, the time label, the banner, the error frame and the reply poll, and the
// transfers last.
void Vistrel::Impl::tmr_Delay_Timer() {
    download.waitTick();
    confirmed.tick();
    receiver.replyTick();
    panel.dragThrottleTick();
    // The reopen countdown only runs while the link is not ready; supervision runs on every tick.
    if (!link.ready())
        ports.reopenCountdownTick();
    ports.supervisionTick();
    // With clockTick at 5 the increment reaches 6, it resets to 0 and the label shows the PC time,
    // so the label changes on every sixth tick.
    if (++clockTick >= 6) {
        clockTick = 0;
        form.link.lblCurrentTime.caption = io.clock.now().toString(QStringLiteral("HH:mm:ss"));
    }
    bannerCountdownTick();
    errors.tick();
    receiver.pollTick();
    if (link.takePortRescan())
        ports.ListComPorts();
    // Last: the running transfer moves on with everything this tick brought (the device's replies, the
    // countdown, the port's queue); an upload before the verification that reads its end.
    download.advance();
    upload.advance();
    verifiedDownload.advance();
}

// Nothing starts without a folder or with the AsRunLog setting off. A day count or size limit of 0
// or less takes the log's defaults; a limit of 20 MiB gives 20 × 1024 × 1024 = 20971520 bytes,
// computed in qint64 so large limits do not overflow int.
void Vistrel::Impl::startAsRunLog() {
    if (options.asRunFolder.isEmpty() || !settings.readTrueTest(settings::AsRunLog))
        return;
    const int days = rules::Number(settings.read(settings::AsRunDays));
    const int limitMiB = rules::Number(settings.read(settings::AsRunDayLimit));
    asRun = std::make_unique<AsRunLog>(
        io.clock, options.asRunFolder, days > 0 ? days : AsRunLog::kDefaultKeepDays,
        [this](const QString& error) {
            // The failure is noted in the message log and, when the caller gave one, handed on
            // through options.asRunFailure.
            const QString message = QStringLiteral("The as-run log could not be written: ") + error +
                                    QStringLiteral(" Its lines are kept until it can be.");
            self.logNote(QStringLiteral("As-run log"), message);
            if (options.asRunFailure)
                options.asRunFailure(message);
        },
        limitMiB > 0 ? qint64(limitMiB) * 1024 * 1024 : AsRunLog::kDefaultDayLimitBytes);
    // These three listeners dereference asRun; ~Impl clears them because download, tap and
    // airActions are declared before asRun and so are destroyed after it.
    download.setPixelLineListener([this](const QByteArray& command, int number, const QByteArray& line) {
        asRun->pixelLineAhead(command, number, line);
    });
    tap.setListener([this](TrafficDirection direction, int portNumber, const QByteArray& bytes) {
        asRun->record(direction, asRunPort(portNumber), bytes);
    });
    // Who asked for what stands among the bytes it caused.
    airActions.setActionListener([this](const LoggedMessage& action) {
        asRun->action(asRunPort(state.ComPortNumber), action.title + QStringLiteral(": ") + action.text +
                                                          QStringLiteral(" (") + action.sourceText() +
                                                          QLatin1Char(')'));
    });
    // The files are written off the window's tick, by the log's own writer.
    tmrAsRun = io.timers.createTimer(QStringLiteral("tmrAsRun"), 500);
    tmrAsRun->setHandler([this] { asRun->flush(); });
    tmrAsRun->setEnabled(true);
}

void Vistrel::Impl::bannerCountdownTick() {
    if (state.BannerCountdown > 0 && --state.BannerCountdown == 0) {
        state.BannerCountdown = -1;
        form.link.lblCopyRight.caption.clear();
    }
}

// One shot: the timer stops, the window is hidden and redrawn, then the splash shows; the window
// comes back only if Form_Unload has not run by the time showSplash returns.
void Vistrel::Impl::tmrSplash_Timer() {
    tmrSplash->setEnabled(false);
    form.window.visible = false;
    Q_EMIT self.changed();
    io.ask.showSplash();
    if (unloaded)
        return;
    form.window.visible = true;
}

Vistrel::Vistrel(ProgramServices services, StartOptions options, QObject* parent)
    : QObject(parent), m(std::make_unique<Impl>(*this, services, std::move(options))) {
    // The other-port menu shows only when the caller gave an attachPort function;
    // mnuCOMother_Click tests the same.
    m->form.menus.mnuCOMother.visible = bool(m->options.attachPort);
    // Wraps an Impl member so each timer call is followed by changed():
    // notify(&Impl::tmr_Delay_Timer) runs the tick and then emits.
    auto notify = [this](void (Impl::*handler)()) {
        return [this, handler] {
            (m.get()->*handler)();
            Q_EMIT changed();
        };
    };
    m->tmr_Delay->setHandler(notify(&Impl::tmr_Delay_Timer));
    m->tmrSplash->setHandler(notify(&Impl::tmrSplash_Timer));
    m->tmrComInit->setHandler([this] {
        m->ports.tmrComInit_Timer();
        Q_EMIT changed();
    });
    // Every message the frame shows is kept, so the operator can read it again after the frame hides.
    m->errors.setListener([this](const QString& message, const QString& title, MessageKind kind) {
        m->messages.add(m->io.clock.now(), title, message, kind);
    });
    m->transmitter.setEcho(
        [this](const QByteArray& text) { m->terminal.txt_window(text, TrafficDirection::Sent); });
    // Port events and incoming bytes go to the receiver at once, each followed by changed() so the
    // window shows their effect.
    connect(&services.port, &SerialPort::eventOccurred, this,
            [this](PortEvent event, const QString& description) {
                m->receiver.MSComm1_OnComm(event, description);
                Q_EMIT changed();
            });
    connect(&services.port, &SerialPort::readyRead, this, [this] {
        m->receiver.portReadyRead();
        Q_EMIT changed();
    });
}

Vistrel::~Vistrel() = default;

// The as-run log is started before the load step, so its tap listener is already set for any bytes
// the load step causes on the line.
void Vistrel::Form_Load() {
    m->startAsRunLog();
    m->tmr_Delay->setEnabled(true);
    MainForm& f = m->form;
    StartupContext context{m->state,    m->model, {f.window, f.menus, f.link, f.strip, f.panel, f.transfer},
                           m->settings, *m,       m->options};
    // RunLoadStep reaches the modules through Impl's StartupHooks and tells whether the splash is
    // wanted; the splash timer is enabled only then.
    const bool splash = RunLoadStep(context);
    m->terminal.readViewOptions();
    m->verifiedDownload.loadChoice();
    m->tmrSplash->setEnabled(splash);
    Q_EMIT changed();
}

// Runs once; unloaded guards a second call. The delay tick stops after the port closes, and the
// as-run flush timer stops before the wait for the log's writer, so no further flush is started
// while waiting.
void Vistrel::Form_Unload() {
    if (m->unloaded)
        return;
    m->unloaded = true;
    // A running transfer ends now: its closing command is queued before the port closes (and drains).
    m->download.abortForShutdown();
    m->tmrSplash->setEnabled(false);
    m->terminal.Form_Unload();
    m->form.strip.picPicture1.imagePath.clear();
    // Only a selected slot with a place on the strip has a picture to clear; the check keeps the
    // index inside picPicture2.
    if (HasSlotPlace(m->state.SelectedLogo))
        m->form.strip.picPicture2[std::size_t(m->state.SelectedLogo)].imagePath.clear();
    if (m->io.port.isOpen()) {
        // DTR and RTS are lowered before the close, and only when the port is open.
        m->io.port.setDtr(false);
        m->io.port.setRts(false);
        m->io.port.close();
    }
    m->tmr_Delay->setEnabled(false);
    if (m->asRun) {
        m->tmrAsRun->setEnabled(false);
        m->asRun->waitUntilWritten();
    }
}

// These accessors hand out references into Impl, valid as long as this Vistrel lives.
MainForm& Vistrel::form() {
    return m->form;
}
const MainForm& Vistrel::form() const {
    return m->form;
}
DeviceModel& Vistrel::deviceModel() {
    return m->model;
}
const DeviceModel& Vistrel::deviceModel() const {
    return m->model;
}
SharedState& Vistrel::state() {
    return m->state;
}
const SharedState& Vistrel::state() const {
    return m->state;
}
// Goes straight into the message log, not through the error frame, so the frame does not show it.
void Vistrel::logNote(const QString& title, const QString& text) {
    m->messages.add(m->io.clock.now(), title, text, MessageKind::Note);
    Q_EMIT changed();
}

const Clock& Vistrel::pcClock() const {
    return m->io.clock;
}

MessageLog& Vistrel::messages() {
    return m->messages;
}

Settings& Vistrel::settings() {
    return m->settings;
}

Operator& Vistrel::ask() {
    return m->io.ask;
}

ControlPanel& Vistrel::panel() {
    return m->panel;
}
LogoLoader& Vistrel::loader() {
    return m->loader;
}
ColourSettings& Vistrel::colourSettings() {
    return m->colourSettings;
}
PixelConversion& Vistrel::conversion() {
    return m->conversion;
}
ScheduleTable& Vistrel::schedule() {
    return m->schedule;
}
TakeScheduler& Vistrel::scheduler() {
    return m->scheduler;
}
TimingUpload& Vistrel::timingUpload() {
    return m->timingUpload;
}
DeviceClock& Vistrel::deviceClock() {
    return m->deviceClock;
}
ClockDriftMonitor& Vistrel::clockDrift() {
    return m->clockDrift;
}
DstSetup& Vistrel::dst() {
    return m->dst;
}
GpiSetup& Vistrel::gpi() {
    return m->gpi;
}
SlotRecorder& Vistrel::slotRecords() {
    return m->slotRecords;
}

LogoDownload& Vistrel::download() {
    return m->download;
}
VerifiedDownload& Vistrel::verifiedDownload() {
    return m->verifiedDownload;
}
LogoUpload& Vistrel::upload() {
    return m->upload;
}
PreviewCommands& Vistrel::preview() {
    return m->preview;
}
// Null unless startAsRunLog created the log.
AsRunLog* Vistrel::asRunLog() {
    return m->asRun.get();
}
const ReplyReceiver& Vistrel::receiver() const {
    return m->receiver;
}
ScheduleMenu& Vistrel::scheduleMenu() {
    return m->scheduleMenu;
}
// Replaces all hooks at once; a hook left empty makes its window never shown.
void Vistrel::setWindowHooks(WindowHooks hooks) {
    m->windows = std::move(hooks);
}
ModelSelection& Vistrel::models() {
    return m->models;
}
LinkSession& Vistrel::link() {
    return m->link;
}
const LinkSession& Vistrel::link() const {
    return m->link;
}
DeviceEvents& Vistrel::deviceEvents() {
    return m->events;
}
ConfirmedState& Vistrel::deviceState() {
    return m->confirmed;
}
const ConfirmedState& Vistrel::deviceState() const {
    return m->confirmed;
}
AirActions& Vistrel::airActions() {
    return m->airActions;
}
Diagnostics& Vistrel::diagnostics() {
    return m->diagnostics;
}
Terminal& Vistrel::terminal() {
    return m->terminal;
}
HelpMenu& Vistrel::help() {
    return m->help;
}

// Runs a handler, shows a std::exception it throws through the error frame (and thus the log)
// under the title frmVistrel4, and emits changed() whether it threw or not. Exceptions not derived
// from std::exception pass through.
void Vistrel::handle(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& failure) {
        // A handler's own failure must never reach the event loop: it is shown like any other.
        m->errors.ShowError(QString::fromLocal8Bit(failure.what()), QStringLiteral("frmVistrel4"));
    }
    Q_EMIT changed();
}

// Goes through handle, so a failure while building the request is shown instead of reaching the
// event loop.
void Vistrel::mnuCopyright_Click() {
    handle([this] { m->commands.request(Operation::RetrieveBanner); });
}

void Vistrel::mnuCOMsel_Click(int index) {
    m->ports.mnuCOMsel_Click(index);
    Q_EMIT changed();
}

void Vistrel::mnuCOM_begin_Click() {
    m->ports.mnuCOM_begin_Click();
    Q_EMIT changed();
}

// Does nothing unless attachPort is set; the menu is hidden in that case too.
void Vistrel::mnuCOMother_Click() {
    if (!m->options.attachPort)
        return;
    // Offered with the port in use, so that a small change (another TCP port, the next tty) is a small edit;
    // the remembered other port when none is open.
    QString current = m->options.portName && m->state.ComPortNumber > 0
                          ? m->options.portName(m->state.ComPortNumber)
                          : QString();
    if (current.isEmpty())
        current = m->settings.read(settings::OtherPort);
    const QString typed =
        m->io.ask
            .enterData(QStringLiteral("Device path or network port (tcp://HOST:PORT, rfc2217://HOST:PORT):"),
                       current)
            .value_or(QString())
            .trimmed();
    if (typed.isEmpty())
        return; // cancelled
    QString error;
    // A number of 0 means the text could not be attached, with the reason in error; any other
    // number is the attached port, handed with the typed text to the port manager.
    const int number = m->options.attachPort(typed, error);
    if (number == 0)
        m->errors.ShowError(error, QStringLiteral("String Format Error!"));
    else
        m->ports.useOtherPort(number, typed);
    Q_EMIT changed();
}

void Vistrel::txtCom_Change() {
    m->ports.txtCom_Change();
    Q_EMIT changed();
}

void Vistrel::cmdErrOK_Click() {
    m->errors.cmdErrOK_Click();
    Q_EMIT changed();
}

// Only emits closeRequested; nothing is unloaded here.
void Vistrel::mnuExit_Click() {
    Q_EMIT closeRequested();
}

void Vistrel::mnuDiagSub_Click(int index) {
    handle([this, index] { m->diagnostics.mnuDiagSub_Click(index); });
}

void Vistrel::mnuTerm_Click() {
    handle([this] { m->terminal.mnuTerm_Click(); });
}

void Vistrel::mnuUserGuide_Click() {
    handle([this] { m->help.mnuUserGuide_Click(); });
}

// Unlike the menu handlers this does not go through handle, so an exception from the command
// builder reaches the caller.
void Vistrel::request(Operation operation, QByteArray parameter) {
    m->commands.request(operation, std::move(parameter));
    Q_EMIT changed();
}

void Vistrel::SendCom(const QByteArray& text) {
    m->transmitter.SendCom(text);
    Q_EMIT changed();
}

// Reads the stored rules, falling back to the dialog's defaults, and adds a note only when they
// differ from the local zone's; changed() follows either way.
void Vistrel::checkDstRules() {
    const QString spring =
        m->settings.read(settings::DST_SpringDate.key(), QLatin1String(settings::kDstSpringDialogDefault));
    const QString fall =
        m->settings.read(settings::DST_FallDate.key(), QLatin1String(settings::kDstFallDialogDefault));
    if (const QString differences = m->dstDifferences(spring, fall); !differences.isEmpty())
        m->timeNote(QStringLiteral("Daylight saving: ") + differences +
                    QStringLiteral(" Set the device's rules with \"Daylight Saving Time Setup\"."));
    Q_EMIT changed();
}

void Vistrel::ShowError(const QString& message, const QString& title, MessageKind kind) {
    m->errors.ShowError(message, title, kind);
    Q_EMIT changed();
}

} // namespace hdv
