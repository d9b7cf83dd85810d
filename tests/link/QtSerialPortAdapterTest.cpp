/*
 * Drives QtSerialPortAdapter against a real pseudo-terminal. FarEnd owns the master side plus a
 * slave descriptor of its own. The fixture maps kPort to the slave path and collects readyRead
 * data and eventOccurred signals. Tests write through the adapter and read the master with
 * receive, or they write to the master and spin the event loop until the adapter delivers. The
 * cases cover byte transparency, remembered DTR and RTS, open failures, a second opener, close and
 * reopen, purge, and the loss of the device, which must give exactly one ResourceLost.
 */
#include "link/QtSerialPortAdapter.h"
#include "link/PortMap.h"
#include "support/EventLoopWait.h"

#include <QDeadlineTimer>
#include <QList>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace hdv {
namespace {

using test::runEventsFor;
using test::runEventsUntil;

// Holds values 0 to 255 in order, so NUL, carriage return and 0xFF are all included.
QByteArray allByteValues() {
    QByteArray bytes(256, '\0');
    for (int i = 0; i < 256; ++i)
        bytes[i] = static_cast<char>(i);
    return bytes;
}

/// The device's end of a pseudo-terminal, as bare as possible so that these tests see only the
/// adapter and Qt. Like the emulator, it keeps a slave descriptor of its own so that the program may
/// close and re-open the port.
class FarEnd {
public:
    // O_NOCTTY keeps the terminal from becoming the process's controlling tty. If any setup step
    // fails, the constructor returns early and ok() is false, because at least one descriptor
    // stays -1.
    FarEnd() {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        path = QString::fromLocal8Bit(::ptsname(m_master));
        // This keeper descriptor keeps the slave side in existence while the adapter closes and
        // reopens it.
        m_keeper = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY | O_NONBLOCK);
        // Raw mode turns off the line discipline's echo and character translation, so carriage
        // returns and 0xFF reach the other side unchanged.
        termios raw{};
        ::tcgetattr(m_keeper, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(m_keeper, TCSANOW, &raw);
    }
    ~FarEnd() { vanish(); }
    FarEnd(const FarEnd&) = delete;
    FarEnd& operator=(const FarEnd&) = delete;

    bool ok() const { return m_master >= 0 && m_keeper >= 0; }

    // Closing both descriptors makes the adapter's side hang up. Setting them to -1 makes a second
    // call, such as the one from the destructor, do nothing.
    void vanish() {
        if (m_keeper >= 0)
            ::close(m_keeper);
        if (m_master >= 0)
            ::close(m_master);
        m_keeper = m_master = -1;
    }

    void send(const QByteArray& bytes) {
        // An ASSERT inside a void helper returns only from send, not from the test that called it.
        ASSERT_EQ(::write(m_master, bytes.constData(), static_cast<size_t>(bytes.size())), bytes.size());
    }

    /// Collects what the program wrote until `count` bytes are there, running the program's event loop.
    QByteArray receive(qsizetype count, int timeoutMs = 5000) {
        // This may return fewer than count bytes if the deadline passes, and the caller's
        // comparison then shows the shortfall.
        QByteArray bytes;
        QDeadlineTimer deadline(timeoutMs);
        while (bytes.size() < count && !deadline.hasExpired()) {
            char buffer[1024];
            const auto got = ::read(m_master, buffer, sizeof buffer);
            if (got > 0) {
                bytes.append(buffer, got);
                continue;
            }
            // When nothing is waiting on the master, the program's event loop runs for up to 10
            // ms, or until the master becomes readable, so the adapter can flush its writes.
            runEventsUntil(
                [this] {
                    pollfd ready{m_master, POLLIN, 0};
                    return ::poll(&ready, 1, 0) > 0;
                },
                10);
        }
        return bytes;
    }

    QString path;

private:
    int m_master = -1;
    int m_keeper = -1;
};

constexpr int kPort = 16;

class QtSerialPortAdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp stops the test before the body runs, so no test uses a dead
        // pseudo-terminal.
        ASSERT_TRUE(device.ok());
        map.attach(kPort, device.path);
        // Every readyRead drains the adapter at once, so arrived holds all data in the order it
        // came.
        QObject::connect(&port, &SerialPort::readyRead, [this] { arrived += port.readAll(); });
        QObject::connect(&port, &SerialPort::eventOccurred,
                         [this](PortEvent event, const QString& description) {
                             events.append(event);
                             descriptions.append(description);
                         });
    }

    void openPort() {
        const PortOpenResult result = port.open(kPort);
        // On failure the error number and description are printed to show why the open did not
        // work.
        ASSERT_TRUE(result.ok()) << result.errorNumber << " " << result.description.toStdString();
        ASSERT_TRUE(port.isOpen());
    }

    FarEnd device;
    PortMap map;
    // Members are built in declaration order and destroyed in reverse. So map exists before the
    // adapter that refers to it, and the adapter is gone before device closes the master.
    QtSerialPortAdapter port{map};
    QByteArray arrived;
    QList<PortEvent> events;
    QStringList descriptions;
};

TEST_F(QtSerialPortAdapterTest, CarriesCommandsAndEveryByteValueUnchangedBothWays) {
    openPort();
    // The NUL command needs an explicit length of 8, because the literal would otherwise end at
    // the NUL.
    const QByteArray commands[] = {QByteArray("ATT    "), QByteArray("    BGE    "),
                                   QByteArray("AIN\x00    ", 8), QByteArray("AIN\xff    "), allByteValues()};
    QByteArray expected;
    for (const QByteArray& command : commands) {
        ASSERT_TRUE(port.write(command));
        expected += command;
    }
    EXPECT_EQ(device.receive(expected.size()), expected);

    const QByteArray reply = QByteArray("Logo 1\r") + allByteValues();
    device.send(reply);
    // runEventsUntil returns true once the condition holds, so the assert catches a reply that
    // never arrives.
    ASSERT_TRUE(runEventsUntil([&] { return arrived.size() >= reply.size(); }));
    EXPECT_EQ(arrived, reply);
    EXPECT_TRUE(events.isEmpty()) << descriptions.join(QLatin1String("; ")).toStdString();
}

// DTR and RTS set before the open must still read back after it. This holds even though a
// pseudo-terminal refuses the line-control requests.
TEST_F(QtSerialPortAdapterTest, RemembersDtrAndRtsThoughAPseudoTerminalRejectsThem) {
    port.setDtr(true);
    port.setRts(false);
    EXPECT_TRUE(port.dtr());
    EXPECT_FALSE(port.rts());

    openPort();
    EXPECT_TRUE(port.dtr());
    EXPECT_FALSE(port.rts());

    // These pairs cover all four combinations of DTR and RTS, in an order that changes at least
    // one line each step.
    const bool settings[][2] = {{false, true}, {true, true}, {false, false}, {true, false}};
    for (const auto& [dtr, rts] : settings) {
        port.setDtr(dtr);
        port.setRts(rts);
        EXPECT_EQ(port.dtr(), dtr);
        EXPECT_EQ(port.rts(), rts);
    }
    // The refused line-control requests neither closed the port nor poisoned the next write.
    EXPECT_TRUE(port.isOpen());
    ASSERT_TRUE(port.write(QByteArray("ARS    ")));
    EXPECT_EQ(device.receive(7), QByteArray("ARS    "));
    // The wait lets any delayed error signal from the refused requests arrive before events is
    // checked.
    runEventsFor(100);
    EXPECT_TRUE(events.isEmpty()) << descriptions.join(QLatin1String("; ")).toStdString();

    port.close();
    // On a closed port the setting is still remembered, and RTS keeps its last value.
    port.setDtr(false);
    EXPECT_FALSE(port.dtr());
    EXPECT_FALSE(port.rts());
}

struct OpenFailureCase {
    const char* name;
    // The device is a factory called inside the test, so a per-process name is built when the test
    // runs and not when the table is made.
    std::function<QString()> device; // null: the port number has no device at all
    PortOpenError error;
    int errorNumber;
};

class QtSerialPortAdapterOpenFailure : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(QtSerialPortAdapterOpenFailure, ReportsWhyAndStaysClosed) {
    const OpenFailureCase& c = GetParam();
    PortMap map;
    // With no device, the test opens port 0 instead, for which the fresh map holds nothing.
    constexpr int kAbsent = 15;
    if (c.device)
        map.attach(kAbsent, c.device());
    QtSerialPortAdapter port(map);
    int events = 0;
    QObject::connect(&port, &SerialPort::eventOccurred, [&] { ++events; });

    const PortOpenResult result = port.open(c.device ? kAbsent : 0);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.errorNumber, c.errorNumber);
    EXPECT_FALSE(result.description.isEmpty());
    EXPECT_FALSE(port.isOpen());
    // A failed open must leave writes refused just like a port that was never opened.
    EXPECT_FALSE(port.write(QByteArray("ATT    ")));
    runEventsFor(100);
    // The wait gives a stray signal time to arrive before the count is checked.
    EXPECT_EQ(events, 0) << "a failed open is reported by its result only";
}

QString regularFile() {
    // The static file lives until the process ends, so its name stays valid for every test that
    // uses it, and it is created only on the first call.
    static QTemporaryFile file;
    if (!file.isOpen())
        file.open();
    return file.fileName();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QtSerialPortAdapterOpenFailure,
    ::testing::Values(
        OpenFailureCase{"NumberWithoutDevice", nullptr, PortOpenError::InvalidPort, 8002},
        // Named per process: Qt locks the name before it opens the device, so two test processes
        // trying the same absent path at once would see "in use".
        OpenFailureCase{
            "MissingDevice",
            [] { return QStringLiteral("/dev/does-not-exist-%1").arg(QCoreApplication::applicationPid()); },
            PortOpenError::Missing, 8002},
        // Opens as a file but is no terminal: Qt cannot read its line settings.
        OpenFailureCase{"NotATerminal", regularFile, PortOpenError::Other,
                        static_cast<int>(QSerialPort::UnsupportedOperationError)}),
    [](const ::testing::TestParamInfo<OpenFailureCase>& info) { return std::string(info.param.name); });

TEST_F(QtSerialPortAdapterTest, PortHeldByAnotherUserIsInUse) {
    openPort();
    // A second adapter on the same map and number must be refused, and the first must stay open.
    QtSerialPortAdapter second(map);
    const PortOpenResult result = second.open(kPort);
    EXPECT_EQ(result.error, PortOpenError::PortInUse);
    EXPECT_EQ(result.errorNumber, 8005);
    EXPECT_FALSE(result.description.isEmpty());
    EXPECT_FALSE(second.isOpen());
    EXPECT_TRUE(port.isOpen());
}

TEST_F(QtSerialPortAdapterTest, ClosedPortRefusesWritesAndReopensOnTheSameDevice) {
    openPort();
    port.close();
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.write(QByteArray("ATT    ")));
    EXPECT_EQ(port.bytesAvailable(), 0);
    EXPECT_EQ(port.bytesToWrite(), 0);
    EXPECT_TRUE(port.readAll().isEmpty());
    // purge on a closed port must do nothing harmful.
    port.purge();

    // Three rounds show that close fully releases the device, so the next open on the same path
    // works. The keeper descriptor keeps the slave in existence between them.
    for (int round = 0; round < 3; ++round) {
        openPort();
        const QByteArray command = QByteArray("ALG0") + QByteArray::number(round) + QByteArray("    ");
        ASSERT_TRUE(port.write(command));
        EXPECT_EQ(device.receive(command.size()), command) << "round " << round;
        device.send(QByteArray("ok"));
        ASSERT_TRUE(runEventsUntil([&] { return arrived.endsWith("ok"); })) << "round " << round;
        port.close();
    }
    EXPECT_TRUE(events.isEmpty()) << descriptions.join(QLatin1String("; ")).toStdString();
}

TEST_F(QtSerialPortAdapterTest, PurgeDropsWhatIsWaiting) {
    // With readyRead disconnected, data stays buffered in the adapter, where bytesAvailable can
    // count it; 12 is the length of "stale reply\r".
    QObject::disconnect(&port, &SerialPort::readyRead, nullptr, nullptr);
    openPort();
    device.send(QByteArray("stale reply\r"));
    ASSERT_TRUE(runEventsUntil([&] { return port.bytesAvailable() == 12; }));
    port.purge();
    EXPECT_EQ(port.bytesAvailable(), 0);
    EXPECT_TRUE(port.readAll().isEmpty());

    device.send(QByteArray("fresh\r"));
    ASSERT_TRUE(runEventsUntil([&] { return port.bytesAvailable() == 6; }));
    EXPECT_EQ(port.readAll(), QByteArray("fresh\r"));
}

// When the far end goes away, Qt 6.4 on Linux sees the tty hang up: read() returns 0, which Qt reports
// as ReadError with a stale errno and then again on every pass of the event loop. The adapter turns
// that into one ResourceLost.
TEST_F(QtSerialPortAdapterTest, VanishingDeviceIsReportedOnceAndRefusesWrites) {
    openPort();
    device.vanish();
    // The test waits for the first event and then 100 ms more, so that any repeated report would
    // be caught.
    ASSERT_TRUE(runEventsUntil([&] { return !events.isEmpty(); }));
    runEventsFor(100);

    ASSERT_EQ(events, QList<PortEvent>{PortEvent::ResourceLost});
    EXPECT_FALSE(descriptions.first().isEmpty());
    // After the loss the port counts as open but lost: writes fail and reads return nothing until
    // the owner closes it.
    EXPECT_TRUE(port.isOpen()) << "the port stays open for its owner to close";
    EXPECT_TRUE(port.deviceLost());
    EXPECT_FALSE(port.write(QByteArray("ATT    ")));
    EXPECT_TRUE(port.readAll().isEmpty());

    port.close();
    EXPECT_FALSE(port.isOpen());
    // close clears the lost state, so a later open starts fresh.
    EXPECT_FALSE(port.deviceLost());

    // The device comes back (a restarted emulator, a re-plugged adapter) under the same number.
    FarEnd back;
    ASSERT_TRUE(back.ok());
    // The new pseudo-terminal has a new path, which is mapped again under the same number.
    map.attach(kPort, back.path);
    openPort();
    ASSERT_TRUE(port.write(QByteArray("ATT    ")));
    EXPECT_EQ(back.receive(7), QByteArray("ATT    "));
    runEventsFor(100);
    // The single event is the earlier loss, so the reopen produced no new one.
    EXPECT_EQ(events.size(), 1);
}

TEST_F(QtSerialPortAdapterTest, OwnerMayCloseThePortWhileTheLossIsReported) {
    // This handler is connected after SetUp's, so the event is recorded before the port is closed
    // from inside the signal.
    QObject::connect(&port, &SerialPort::eventOccurred, [this](PortEvent event) {
        if (event == PortEvent::ResourceLost)
            port.close();
    });
    openPort();
    device.vanish();
    ASSERT_TRUE(runEventsUntil([&] { return !events.isEmpty(); }));
    runEventsFor(100);
    EXPECT_EQ(events, QList<PortEvent>{PortEvent::ResourceLost});
    // Closing during the report must not cause a second event, and it must leave the port closed
    // and not lost.
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.deviceLost());
}

} // namespace
} // namespace hdv
