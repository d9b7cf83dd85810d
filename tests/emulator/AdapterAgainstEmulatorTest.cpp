/*
 * Tests the real serial port adapter against the device emulator on a pseudo-terminal, without the
 * rest of the program. SetUp opens the emulator, maps the attach port to its slave path through
 * the PortMap the adapter was built with, and collects whatever readyRead delivers into arrived
 * and every eventOccurred into events. It then opens the port with DTR and RTS raised. The tests
 * check writes recorded byte for byte, including every byte value, a responder's reply arriving, a
 * reopened port still working, and a vanished device reported as a single ResourceLost.
 */
#include "emulator/DeviceEmulator.h"
#include "emulator/Responder.h"
#include "link/PortMap.h"
#include "link/QtSerialPortAdapter.h"

#include "PtyTestSupport.h"

#include <gtest/gtest.h>

namespace hdv::emu {
namespace {

using hdv::test::runEventsFor;
using hdv::test::runEventsUntil;
using test::allByteValues;

// Answers the settings request the way a device does, to show a round trip through both ends.
struct SettingsAnswer : Responder {
    // Chunks are gathered here because a request may arrive split across several onBytes calls.
    QByteArray pending;
    void onBytes(const QByteArray& chunk, DeviceEmulator& line) override {
        pending += chunk;
        const QByteArray request("ARS    ");
        // Everything up to and including the request is removed, so it is answered once; a chunk
        // holding two requests gets one reply per call.
        if (const auto at = pending.indexOf(request); at >= 0) {
            pending.remove(0, at + request.size());
            line.send(QByteArray("Logo 1\r"));
        }
    }
};

// The program's real port against the emulator, through the same port map the program uses.
class AdapterAgainstEmulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(device.open()) << device.errorString().toStdString();
        map.attach(PortMap::kAttachPort, device.slavePath());
        // Both handlers are connected before the port opens, so nothing that arrives after opening
        // is missed.
        QObject::connect(&port, &SerialPort::readyRead, [this] { arrived += port.readAll(); });
        QObject::connect(&port, &SerialPort::eventOccurred, [this](PortEvent e) { events << e; });
        port.setDtr(true);
        port.setRts(true);
        const PortOpenResult result = port.open(PortMap::kAttachPort);
        ASSERT_TRUE(result.ok()) << result.description.toStdString();
    }

    DeviceEmulator device;
    PortMap map;
    // Declared after map, so the map exists before the adapter that is built with it.
    QtSerialPortAdapter port{map};
    QByteArray arrived;
    QList<PortEvent> events;
};

TEST_F(AdapterAgainstEmulatorTest, DeviceRecordsExactlyWhatTheProgramWrites) {
    const QByteArray expected = QByteArray("ATT    ") + QByteArray("    BGE    ") + allByteValues();
    ASSERT_TRUE(port.write(QByteArray("ATT    ")));
    ASSERT_TRUE(port.write(QByteArray("    BGE    ")));
    ASSERT_TRUE(port.write(allByteValues()));
    ASSERT_TRUE(runEventsUntil([&] { return device.received().size() >= expected.size(); }));
    EXPECT_EQ(device.received(), expected);
    // Ordinary writes must raise no port event.
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(AdapterAgainstEmulatorTest, ResponderAnswerArrivesThroughReadyRead) {
    SettingsAnswer responder;
    device.setResponder(&responder);
    ASSERT_TRUE(port.write(QByteArray("ARS    ")));
    // Seven bytes is the full length of the reply "Logo 1\r".
    ASSERT_TRUE(runEventsUntil([&] { return arrived.size() >= 7; }));
    EXPECT_EQ(arrived, QByteArray("Logo 1\r"));
}

TEST_F(AdapterAgainstEmulatorTest, ProgramReopeningThePortKeepsTheDeviceUsable) {
    port.close();
    ASSERT_TRUE(port.open(PortMap::kAttachPort).ok());
    ASSERT_TRUE(port.write(QByteArray("ARC    BGS    ")));
    // Fourteen bytes is the length of "ARC    BGS    ".
    ASSERT_TRUE(runEventsUntil([&] { return device.received().size() >= 14; }));
    EXPECT_EQ(device.received(), QByteArray("ARC    BGS    "));
    EXPECT_TRUE(device.isOpen());
}

TEST_F(AdapterAgainstEmulatorTest, DeviceVanishingIsReportedAsResourceLost) {
    device.close();
    ASSERT_TRUE(runEventsUntil([&] { return !events.isEmpty(); }));
    // Events keep running a while longer, so a second event would show up in the comparison below.
    runEventsFor(100);
    EXPECT_EQ(events, QList<PortEvent>{PortEvent::ResourceLost});
    // Once the device is gone, writes fail.
    EXPECT_FALSE(port.write(QByteArray("ATT    ")));
}

} // namespace
} // namespace hdv::emu
