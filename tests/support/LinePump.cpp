/*
 * Counts the bytes between a counting port and the device emulator, and lets a test's event pump
 * run until none are in flight before it moves virtual time on. LineTraffic takes the device's
 * totals from the emulator's bytesReceived and bytesSent signals and the program's totals from the
 * port. It compares both against base values taken at the last resync. LinePump asks settled()
 * inside each pump() step and resyncs when the line stalls, so later steps are not held up by
 * bytes that will never come.
 */
#include "support/LinePump.h"

#include "emulator/DeviceEmulator.h"
#include "support/EventLoopWait.h"

namespace hdv::test {

LineTraffic::LineTraffic(CountingPort& port, emu::DeviceEmulator& device) : m_port(port), m_device(device) {
    QObject::connect(&device, &emu::DeviceEmulator::bytesReceived, &device,
                     [this](const QByteArray& chunk) { m_deviceReceived += chunk.size(); });
    QObject::connect(&device, &emu::DeviceEmulator::bytesSent, &device,
                     [this](const QByteArray& bytes) { m_deviceSent += bytes.size(); });
    // Opening, closing and purging the port drop what was queued on the program's side.
    port.queuesDropped = [this] { resync(); };
}

qint64 LineTraffic::arrivedAtProgram() const {
    return m_port.read() + m_port.bytesAvailable();
}

bool LineTraffic::settled() const {
    if (!m_port.isOpen() || !m_device.isOpen())
        return true;
    // Each side compares only bytes counted since the last resync. For example, 12 bytes written
    // to the port and 12 received by the device, with 5 sent by the device and 5 read or waiting
    // at the port, means nothing is in flight.
    return m_port.written() - m_writtenBase == m_deviceReceived - m_receivedBase &&
           m_deviceSent - m_sentBase == arrivedAtProgram() - m_arrivedBase;
}

void LineTraffic::resync() {
    m_writtenBase = m_port.written();
    m_receivedBase = m_deviceReceived;
    m_sentBase = m_deviceSent;
    m_arrivedBase = arrivedAtProgram();
}

LinePump::LinePump(VirtualTime& time, LineTraffic& traffic) : m_time(time), m_traffic(traffic) {}

void LinePump::pump() {
    runPendingEvents();
    // After kStallLimitMs without settling, the step gives up on the missing bytes and rebases, so
    // the next step starts from zero in flight instead of waiting forever.
    if (!runEventsUntil([this] { return m_traffic.settled(); }, kStallLimitMs))
        m_traffic.resync();
    m_time.advanceTicks(1);
    if (afterTick)
        afterTick();
}

void LinePump::pumpPending() {
    ++pendingRuns;
    runPendingEvents();
}

} // namespace hdv::test
