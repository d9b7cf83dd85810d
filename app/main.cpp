#include "api/ApiConfig.h"
#include "api/ApiService.h"
#include "app/program/DataFiles.h"
#include "app/program/InstanceAnnouncement.h"
#include "app/program/ProgramOptions.h"
#include "app/program/SingleInstance.h"
#include "app/program/StartupTrace.h"
#include "app/program/Unattended.h"
#include "app/program/Vistrel.h"
#include "core/Logging.h"
#include "core/settings/QSettingsStore.h"
#include "core/time/QtTime.h"
#include "emulator/DeviceEmulator.h"
#include "emulator/LogoGenerator.h"
#include "link/AnyPort.h"
#include "link/PortAccess.h"
#include "link/PortMap.h"
#include "ui/MainWindow.h"
#include "ui/QtOperator.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QStandardPaths>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

using namespace hdv;

namespace {

/// --help and --version are answered before any window system is touched, so that they work without a
/// display.
bool asksForHelpOrVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray word(argv[i]);
        if (word == "--") // what follows is not an option
            return false;
        if (word == "-h" || word == "--help" || word == "-?" || word == "--help-all" || word == "-v" ||
            word == "--version")
            return true;
    }
    return false;
}

/// Without a window there is no display to open: the program then runs on a QCoreApplication.
bool asksForHeadless(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray word(argv[i]);
        if (word == "--")
            return false;
        if (word == "--headless")
            return true;
    }
    return false;
}

void nameApplication() {
    QCoreApplication::setOrganizationName(QStringLiteral("Morva"));
    QCoreApplication::setApplicationName(QStringLiteral("HDVistrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(HDV_VERSION));
}

/// The run without a window: it serves until a termination signal, then unloads as the window's close
/// does. Without the interface it would serve no one, so it does not start.
int runHeadless(QCoreApplication& app, Vistrel& vistrel, bool serving) {
    if (!serving) {
        std::fprintf(stderr,
                     "<3>hdvistrel: --headless needs the automation interface: give --api-port or set "
                     "ApiPort.\n");
        vistrel.Form_Unload();
        return 2;
    }
    TerminationSignals termination;
    std::fprintf(stderr, "<6>hdvistrel: running headless\n");
    const int code = app.exec();
    std::fprintf(stderr, "<6>hdvistrel: stopping (signal %d)\n", termination.received());
    vistrel.Form_Unload();
    return code;
}

} // namespace

int main(int argc, char** argv) {
    StartupTrace trace;
    // Under a file-size limit a write fails with EFBIG and is reported, instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    if (asksForHelpOrVersion(argc, argv)) {
        QCoreApplication core(argc, argv);
        nameApplication();
        // Prints and exits; a command line with errors besides says so.
        const ProgramOptions options = ParseProgramOptions(QCoreApplication::arguments());
        if (!options.error.isEmpty()) {
            std::fprintf(stderr, "hdvistrel: %s\nTry 'hdvistrel --help'.\n", qPrintable(options.error));
            return 2;
        }
        return 0;
    }
    const bool headless = asksForHeadless(argc, argv);
    std::unique_ptr<QCoreApplication> app = headless ? std::make_unique<QCoreApplication>(argc, argv)
                                                     : std::make_unique<QApplication>(argc, argv);
    trace.mark("qt");
    nameApplication();
    if (!headless) {
        // The desktop matches the window to its menu entry (and icon) by this name; where a window manager
        // does not, the window carries the installed icon itself.
        QApplication::setDesktopFileName(QStringLiteral("com.morva.hdvistrel"));
        QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("hdvistrel")));
    }

    const ProgramOptions options = ParseProgramOptions(QCoreApplication::arguments());
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "hdvistrel: %s\nTry 'hdvistrel --help'.\n", qPrintable(options.error));
        return 2;
    }

    SingleInstance instance;
    StartOptions start;
    start.commandLine = options.commandLine;
    start.otherInstanceRunning = instance.signalRunningInstance();
    if (!start.otherInstanceRunning)
        instance.listen();

    PortMap ports;
    emu::LogoGenerator generator(options.emulatorModel);
    emu::DeviceEmulator emulator;
    if (options.emulator) {
        emulator.setResponder(&generator);
        if (!emulator.open()) {
            std::fprintf(stderr, "hdvistrel: the emulated device could not start: %s\n",
                         qPrintable(emulator.errorString()));
            return 3;
        }
        ports.attach(PortMap::kAttachPort, emulator.slavePath());
        start.portOverride = PortMap::kAttachPort;
        std::fprintf(stderr, "hdvistrel: emulated device on %s (port %d)\n", qPrintable(emulator.slavePath()),
                     PortMap::kAttachPort);
    } else if (options.portNumber) {
        start.portOverride = *options.portNumber;
    } else if (!options.portDevice.isEmpty()) {
        start.portOverride = ports.attachDevice(options.portDevice);
    }

    start.attachPort = [&ports](const QString& text, QString& error) {
        return ports.attachTyped(text, error);
    };

    start.asRunFolder =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/as-run");
    start.portName = [&ports](int portNumber) { return ports.deviceFor(portNumber); };
    start.slotInventoryFile = SlotInventoryFile(options.settingsFile);
    start.scheduleRecoveryFile = ScheduleRecoveryFile(options.settingsFile);
    QSettingsStore store(options.settingsFile);
    QtClock clock;
    QtTimerService timers;
    QtEventPump pump;
    AnyPort port(ports);
    ui::QtOperator ask;
    ui::QtShell shell;
    UnattendedOperator unattended;
    Vistrel vistrel(ProgramServices{clock, timers, pump, store, port,
                                    headless ? static_cast<Operator&>(unattended) : ask,
                                    headless ? static_cast<Shell&>(unattended) : shell},
                    start);
    trace.mark("core");
    std::optional<JournalWriter> journal;
    if (headless)
        journal.emplace(vistrel.messages());
    // The error frame only says that the port is not available; the fix goes to the message log and the
    // terminal, once a run.
    QObject::connect(&port, &AnyPort::accessDenied, &port,
                     [&vistrel, told = false](const QString& device) mutable {
                         if (std::exchange(told, true))
                             return;
                         const QString hint = PortAccessHint(device);
                         std::fprintf(stderr, "hdvistrel: %s\n", qPrintable(hint));
                         vistrel.logNote(QStringLiteral("Port access"), hint);
                     });
    // A settings file set aside, or settings that cannot be saved, is told in the error frame.
    store.setProblemReport(
        [&vistrel](const QString& message, const QString& title) { vistrel.ShowError(message, title); });
    std::unique_ptr<ui::MainWindow> window;
    if (!headless) {
        window = std::make_unique<ui::MainWindow>(vistrel);
        trace.mark("window");
        ask.setParentWindow(window.get());
        window->setPortNames([&ports](int port) { return ports.deviceFor(port); });
        QObject::connect(&instance, &SingleInstance::activationRequested, window.get(), [w = window.get()] {
            w->showNormal();
            w->raise();
            w->activateWindow();
        });
    }

    qCInfo(lcApp) << "settings"
                  << (options.settingsFile.isEmpty() ? QStringLiteral("in the user's store")
                                                     : options.settingsFile)
                  << "port override" << start.portOverride.value_or(0)
                  << (start.otherInstanceRunning ? "another instance runs" : "");
    vistrel.Form_Load();
    vistrel.checkDstRules();
    trace.mark("loaded");
    // The automation interface serves once the program has loaded; one that cannot start is told, and the
    // window runs on without it.
    std::unique_ptr<api::ApiService> automation;
    const api::ApiConfig apiConfig =
        api::ReadApiConfig(vistrel.settings(), options.apiPort, options.settingsFile);
    if (!apiConfig.error.isEmpty()) {
        std::fprintf(stderr, "hdvistrel: %s\n", qPrintable(apiConfig.error));
        vistrel.logNote(QStringLiteral("Automation interface"), apiConfig.error);
    } else if (apiConfig.enabled) {
        automation = std::make_unique<api::ApiService>(vistrel, apiConfig, clock, timers);
        if (QString error; !automation->start(error)) {
            std::fprintf(stderr, "hdvistrel: %s\n", qPrintable(error));
            vistrel.logNote(QStringLiteral("Automation interface"), error);
            automation.reset();
        } else {
            std::fprintf(stderr, "hdvistrel: automation interface on %s port %u\n",
                         qPrintable(apiConfig.address.toString()), unsigned(automation->port()));
        }
    }
    // The tool finds the program through this file and sends its commands here instead of to the port.
    std::unique_ptr<InstanceAnnouncement> announcement;
    if (automation) {
        RunningInstance served;
        served.settingsFile = SettingsFileIdentity(options.settingsFile);
        served.address = apiConfig.address.toString();
        served.apiPort = automation->port();
        served.tokenFile = apiConfig.needsToken() ? apiConfig.tokenFile : QString();
        announcement = std::make_unique<InstanceAnnouncement>(
            vistrel, served, [&ports](int port) { return ports.deviceFor(port); });
        if (const QString error = announcement->error(); !error.isEmpty()) {
            std::fprintf(stderr, "hdvistrel: %s\n", qPrintable(error));
            vistrel.logNote(QStringLiteral("Automation interface"), error);
        }
    }
    if (headless)
        return runHeadless(*app, vistrel, automation != nullptr);
    window->render();
    trace.reportOnFirstPaint(window.get());
    window->show();
    trace.mark("shown");
    return app->exec();
}
