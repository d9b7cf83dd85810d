#pragma once

#include "app/program/Vistrel.h"
#include "core/settings/MemorySettingsStore.h"
#include "core/time/VirtualTime.h"
#include "emulator/DeviceEmulator.h"
#include "emulator/LogoGenerator.h"
#include "link/AnyPort.h"
#include "link/DeviceEvent.h"
#include "link/LinkSession.h"
#include "link/PortMap.h"
#include "support/BoundedPump.h"
#include "support/CountingPort.h"
#include "support/LinePump.h"
#include "support/RunToEnd.h"
#include "support/ScriptedOperator.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace hdv::test {

/// The program as the window composes it (class Vistrel, every module and hook), against the emulated logo
/// generator on a pseudo-terminal through the program's real port (a network port when one is attached). The
/// program's timers and clock run in virtual time; its cooperative waits and the tests' own go through the
/// line pump, so between two ticks the line carries whatever is in flight.
///
///   QString reason;
///   if (!openDevice(5, reason)) GTEST_SKIP() << reason.toStdString();
///   store.set("QX_Model", "5");              // settings, options and the generator before start()
///   start();
///   tickUntil([&] { return link().ready(); });
class EmulatedDeviceFixture {
public:
    EmulatedDeviceFixture();
    ~EmulatedDeviceFixture();

    /// Opens the device's pseudo-terminal, answering as a logo generator of this model code, and attaches
    /// it as the program's port 16. False, with the reason, when no pseudo-terminal can be had here.
    bool openDevice(int model, QString& reason);
    /// Builds the program on the attached port and runs its load step.
    Vistrel& start();

    /// Runs virtual ticks, the line moving between them, until the condition holds.
    bool tickUntil(const std::function<bool()>& condition, int maxTicks = 600);
    /// Runs a handler that starts a download (or an erase) of the program and then the ticks until it has
    /// ended; how the download ended, when it told.
    std::optional<LogoDownload::DownloadEnd> runTransfer(const std::function<void()>& handler) {
        return RunToEnd(programPump, program->download(), [&] { program->handle(handler); });
    }
    /// Only the line moves, for up to this long; virtual time stands still.
    bool lineUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
    /// How many events of this type the device's replies have brought since start().
    template <class Event> qsizetype eventCount() const {
        return std::count_if(events.cbegin(), events.cend(),
                             [](const DeviceEvent& event) { return std::holds_alternative<Event>(event); });
    }

    Vistrel& vistrel() { return *program; }
    MainForm& form() { return program->form(); }
    SharedState& state() { return program->state(); }
    DeviceModel& deviceModel() { return program->deviceModel(); }
    LinkSession& link() { return program->link(); }

    VirtualTime time;
    emu::DeviceEmulator device;
    std::unique_ptr<emu::LogoGenerator> generator;
    PortMap portMap;
    AnyPort adapter{portMap};
    /// The port the program uses: the adapter, with its opens counted.
    CountingPort port{adapter};
    LineTraffic traffic{port, device};
    LinePump pump{time, traffic};
    /// The program's own waits go through the line pump, within a budget.
    BoundedPump programPump{pump};
    MemorySettingsStore store;
    ScriptedOperator ask;
    /// Port 16 for this run, no probe of the machine's first real port, no splash.
    StartOptions options;
    std::unique_ptr<Vistrel> program;
    /// Every event the program's device events published, in order.
    QList<DeviceEvent> events;
};

} // namespace hdv::test
