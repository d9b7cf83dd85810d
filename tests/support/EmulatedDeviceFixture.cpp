/*
 * A fixture that wires the whole program to an emulated logo generator on a pseudo-terminal,
 * mapped in as the program's attach port. openDevice must succeed before start() builds the
 * program. tickUntil advances virtual time through the line pump, while lineUntil spins only the
 * real event loop.
 */
#include "support/EmulatedDeviceFixture.h"

#include "support/EventLoopWait.h"

#include "link/DeviceEvents.h"

namespace hdv::test {

EmulatedDeviceFixture::EmulatedDeviceFixture() {
    options.portOverride = PortMap::kAttachPort;
    options.commandLine = QStringLiteral("SKIPCOM1");
    options.otherInstanceRunning = true;
}

EmulatedDeviceFixture::~EmulatedDeviceFixture() = default;

bool EmulatedDeviceFixture::openDevice(int model, QString& reason) {
    // On failure no generator or port mapping exists, so start() must not follow.
    if (!device.open()) {
        reason = QStringLiteral("no pseudo-terminal: ") + device.errorString();
        return false;
    }
    generator = std::make_unique<emu::LogoGenerator>(model);
    // The emulator answers through a pointer into the fixture-owned generator, which lives as long
    // as the fixture.
    device.setResponder(generator.get());
    portMap.attach(PortMap::kAttachPort, device.slavePath());
    return true;
}

Vistrel& EmulatedDeviceFixture::start() {
    program =
        std::make_unique<Vistrel>(ProgramServices{time, time, programPump, store, port, ask, ask}, options);
    // Connected before Form_Load so events published during the load step are recorded too.
    QObject::connect(&program->deviceEvents(), &DeviceEvents::received, program.get(),
                     [this](const DeviceEvent& event) { events.append(event); });
    program->Form_Load();
    return *program;
}

// The condition is checked before each tick and once more after the last one. With maxTicks 0 it
// is checked once and no tick runs.
bool EmulatedDeviceFixture::tickUntil(const std::function<bool()>& condition, int maxTicks) {
    for (int i = 0; i < maxTicks; ++i) {
        if (condition())
            return true;
        pump.pump();
    }
    return condition();
}

bool EmulatedDeviceFixture::lineUntil(const std::function<bool()>& condition, int timeoutMs) {
    // Virtual time does not advance here; only real events and pseudo-terminal bytes are
    // processed.
    return runEventsUntil(condition, timeoutMs);
}

} // namespace hdv::test
