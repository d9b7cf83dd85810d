#pragma once

#include "app/program/Vistrel.h"
#include "core/settings/MemorySettingsStore.h"
#include "core/time/VirtualTime.h"
#include "link/LinkSession.h"
#include "support/BoundedPump.h"
#include "support/FakeSerialPort.h"
#include "support/RunToEnd.h"
#include "support/ScriptedOperator.h"

#include <memory>

namespace hdv::test {

/// The whole main window without widgets, on virtual time, an in-memory store and a fake port.
/// Set store values, present ports and options before calling start().
struct ProgramFixture {
    VirtualTime time;
    /// The program's waits tick virtual time, within a budget.
    BoundedPump pump{time};
    MemorySettingsStore store;
    FakeSerialPort port;
    ScriptedOperator ask;
    StartOptions options;
    std::unique_ptr<Vistrel> program;

    Vistrel& start();
    Vistrel& vistrel() { return *program; }
    MainForm& form() { return program->form(); }
    SharedState& state() { return program->state(); }
    DeviceModel& deviceModel() { return program->deviceModel(); }
    LinkSession& link() { return program->link(); }
    /// Runs a handler that starts a download (or an erase) of the program and then the ticks until it has
    /// ended; how the download ended, when it told.
    std::optional<LogoDownload::DownloadEnd> runTransfer(const std::function<void()>& handler) {
        return RunToEnd(pump, program->download(), [&] { program->handle(handler); });
    }
    /// Advances virtual time by whole 25 ms ticks.
    void ticks(int count) { time.advanceTicks(count); }
};

} // namespace hdv::test
