#pragma once

#include "core/time/TimerService.h"
#include "core/time/VirtualTime.h"
#include "support/CountingPort.h"

#include <functional>

namespace hdv::emu {
class DeviceEmulator;
}

namespace hdv::test {

/// The bytes in flight between the program's port and the emulated device: written by the program and not
/// yet read by the device, or sent by the device and not yet arrived at the program's port.
class LineTraffic {
public:
    LineTraffic(CountingPort& port, emu::DeviceEmulator& device);
    /// Nothing is in flight (or nothing can arrive: one end is closed).
    bool settled() const;
    /// Counts from now on: what is in flight was dropped or is given up on.
    void resync();

private:
    qint64 arrivedAtProgram() const;

    CountingPort& m_port;
    emu::DeviceEmulator& m_device;
    qint64 m_deviceReceived = 0;
    qint64 m_deviceSent = 0;
    qint64 m_writtenBase = 0;
    qint64 m_receivedBase = 0;
    qint64 m_sentBase = 0;
    qint64 m_arrivedBase = 0;
};

/// One step of the program's cooperative waits against a real line: the line carries what is in flight (the
/// program's bytes reach the device, the device's answer reaches the program's port), then one 25 ms tick
/// of virtual time passes. A line that stalls is given up on after a while, so a step never hangs.
class LinePump final : public EventPump {
public:
    LinePump(VirtualTime& time, LineTraffic& traffic);
    void pump() override;
    void pumpPending() override;

    /// Runs after every tick: a test's way to act in the middle of the program's wait.
    std::function<void()> afterTick;
    /// How often a long computation let pending events run.
    int pendingRuns = 0;

    static constexpr int kStallLimitMs = 500;

private:
    VirtualTime& m_time;
    LineTraffic& m_traffic;
};

} // namespace hdv::test
