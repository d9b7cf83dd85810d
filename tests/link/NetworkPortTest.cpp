#include "link/NetworkPort.h"
#include "link/AnyPort.h"
#include "link/PortMap.h"
#include "support/EventLoopWait.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <initializer_list>

namespace hdv {
namespace {

using test::runEventsFor;
using test::runEventsUntil;

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (const int value : values)
        bytes.append(static_cast<char>(value));
    return bytes;
}

QByteArray AllByteValues() {
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(static_cast<char>(i));
    return bytes;
}

/// A terminal server on the loopback that the test speaks for: it takes one connection at a time and
/// keeps what the port sent.
class LoopbackServer {
public:
    LoopbackServer() {
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            client = server.nextPendingConnection();
            ++connections;
            QObject::connect(client, &QTcpSocket::readyRead, [this] { received += client->readAll(); });
        });
    }
    bool listen() { return server.listen(QHostAddress::LocalHost); }
    QString url(const char* scheme) const {
        return QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(scheme)).arg(server.serverPort());
    }
    bool accepted() {
        return runEventsUntil([this] { return !client.isNull(); });
    }
    bool receivedAtLeast(qsizetype count) {
        return runEventsUntil([&] { return received.size() >= count; });
    }

    QTcpServer server;
    QPointer<QTcpSocket> client;
    QByteArray received;
    int connections = 0;
};

class NetworkPortTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    PortOpenResult openAs(const char* scheme) {
        map.attach(PortMap::kAttachPort, server.url(scheme));
        const PortOpenResult result = port.open(PortMap::kAttachPort);
        EXPECT_TRUE(server.accepted());
        return result;
    }
    QByteArray readUntil(qsizetype count) {
        QByteArray got;
        runEventsUntil([&] {
            got += port.readAll();
            return got.size() >= count;
        });
        return got;
    }

    LoopbackServer server;
    PortMap map;
    NetworkPort port{map};
};

TEST_F(NetworkPortTest, RawPortCarriesEveryByteValueUnchangedBothWays) {
    port.setDtr(true);
    ASSERT_TRUE(openAs("tcp").ok());
    EXPECT_TRUE(port.isOpen());
    EXPECT_TRUE(port.dtr());
    const QByteArray all = AllByteValues();
    ASSERT_TRUE(port.write(all));
    ASSERT_TRUE(server.receivedAtLeast(all.size()));
    EXPECT_EQ(server.received, all) << "nothing but the device's bytes goes to a raw port";

    int readyReads = 0;
    QObject::connect(&port, &SerialPort::readyRead, [&] { ++readyReads; });
    server.client->write(all);
    EXPECT_EQ(readUntil(all.size()), all);
    EXPECT_GT(readyReads, 0);
}

TEST_F(NetworkPortTest, Rfc2217PortNegotiatesAndPassesOnlyTheDevicesBytes) {
    port.setDtr(true);
    port.setRts(true);
    ASSERT_TRUE(openAs("rfc2217").ok());
    const QByteArray offers = Bytes({255, 251, 44, 255, 251, 0, 255, 253, 0});
    ASSERT_TRUE(server.receivedAtLeast(offers.size()));
    EXPECT_EQ(server.received, offers);
    server.received.clear();

    // The server agrees and answers the baud rate; between its commands come the device's bytes.
    server.client->write(Bytes({255, 253, 44, 255, 251, 0}) + QByteArray("BG") +
                         Bytes({255, 250, 44, 101, 0, 0, 0x25, 0x80, 255, 240, 255, 255, 0}) +
                         QByteArray("\r"));
    EXPECT_EQ(readUntil(5), QByteArray("BG") + Bytes({255, 0}) + QByteArray("\r"));
    EXPECT_EQ(port.telnet().serverBaudRate(), 9600u);
    ASSERT_TRUE(server.receivedAtLeast(10));
    EXPECT_TRUE(server.received.startsWith(Bytes({255, 250, 44, 1, 0, 0, 0x25, 0x80, 255, 240})));
    EXPECT_TRUE(
        server.received.endsWith(Bytes({255, 250, 44, 5, 8, 255, 240, 255, 250, 44, 5, 11, 255, 240})));

    server.received.clear();
    port.setRts(false);
    const QByteArray all = AllByteValues();
    ASSERT_TRUE(port.write(all));
    const QByteArray expected = Bytes({255, 250, 44, 5, 12, 255, 240}) + all + Bytes({255});
    ASSERT_TRUE(server.receivedAtLeast(expected.size()));
    EXPECT_EQ(server.received.toHex(' '), expected.toHex(' '));
}

TEST_F(NetworkPortTest, DroppedConnectionIsReportedOnceAndThePortOpensAgain) {
    port.setRetryWindow(0); // the drop counts at once, not as a server turning a new connection away
    ASSERT_TRUE(openAs("tcp").ok());
    QList<PortEvent> events;
    QObject::connect(&port, &SerialPort::eventOccurred,
                     [&](PortEvent event, const QString&) { events << event; });
    server.client->write("last words");
    server.client->flush();
    server.client->disconnectFromHost();
    ASSERT_TRUE(runEventsUntil([&] { return !events.isEmpty(); }));
    runEventsFor(50);
    EXPECT_EQ(events, QList<PortEvent>{PortEvent::ResourceLost});
    EXPECT_EQ(port.readAll(), QByteArray("last words")) << "what came before the drop is the device's";
    EXPECT_TRUE(port.isOpen()) << "open until the program closes it, as a lost serial device";
    EXPECT_FALSE(port.write("ATT    "));

    port.close();
    server.client = nullptr;
    ASSERT_TRUE(port.open(PortMap::kAttachPort).ok());
    ASSERT_TRUE(server.accepted());
    EXPECT_TRUE(port.write("ATT    "));
    EXPECT_TRUE(server.receivedAtLeast(7));
}

// A server that sends without pause while the program does not read (the link still starting): the port
// held everything (4.9 GB). It now holds a bounded amount, the network holds the server back, and once the
// program reads, every byte arrives in order.
TEST_F(NetworkPortTest, AFloodWaitsInTheNetworkNotInThePortAndArrivesWhole) {
    for (const char* scheme : {"tcp", "rfc2217"}) {
        SCOPED_TRACE(scheme);
        server.client = nullptr;
        ASSERT_TRUE(openAs(scheme).ok());
        QByteArray sent;
        for (int i = 0; sent.size() < 8 * 1024 * 1024; ++i)
            sent += QByteArray(4096, char('a' + i % 26));
        server.client->write(scheme == QLatin1String("tcp") ? sent : TelnetCodec::encode(sent));
        runEventsFor(300);
        EXPECT_LE(port.bytesAvailable(), 2 * NetworkPort::kHeldBytes);
        EXPECT_EQ(readUntil(sent.size()), sent);
        port.close();
    }
}

// A Telnet server that negotiates without end (463 MB held, 328 MB of answers sent back) is dropped as a
// lost line, having drawn a bounded number of answers.
TEST_F(NetworkPortTest, AServerThatNegotiatesWithoutEndIsDropped) {
    ASSERT_TRUE(openAs("rfc2217").ok());
    QStringList lost;
    QObject::connect(&port, &SerialPort::eventOccurred, [&](PortEvent event, const QString& description) {
        if (event == PortEvent::ResourceLost)
            lost << description;
    });
    const QByteArray round = Bytes({255, 251, 0, 255, 252, 0, 255, 253, 24, 255, 254, 24});
    for (int i = 0; i < 2000; ++i)
        server.client->write(round);
    ASSERT_TRUE(runEventsUntil([&] { return !lost.isEmpty(); }));
    EXPECT_TRUE(lost[0].contains(QStringLiteral("negotiates Telnet options without end")))
        << lost[0].toStdString();
    runEventsFor(100);
    EXPECT_EQ(lost.size(), 1);
    EXPECT_LE(server.received.size(), 9 + qsizetype(TelnetCodec::kNegotiationLimit) * 3);
}

// The program closes and re-opens its port while the link starts and before some requests; with ser2net's
// default options each re-open was a new connection, turned away ("Port already in use") while the server
// still let go of the last. One connection now serves them all, and a connection turned away at once is
// tried again, what was written meanwhile going out on the new one.
TEST_F(NetworkPortTest, OneConnectionServesReopensAndATurnedAwayOneIsTriedAgain) {
    ASSERT_TRUE(openAs("rfc2217").ok());
    port.setDtr(false);
    port.close();
    port.setDtr(true);
    ASSERT_TRUE(port.open(PortMap::kAttachPort).ok());
    runEventsFor(50);
    EXPECT_EQ(server.connections, 1);
    EXPECT_TRUE(port.isOpen());

    // A server that lets go of a connection says nothing to a closed port's program.
    server.client->write("while closed");
    port.close();
    runEventsFor(50);
    ASSERT_TRUE(port.open(PortMap::kAttachPort).ok());
    EXPECT_EQ(port.readAll(), QByteArray());
    EXPECT_EQ(server.connections, 1);

    // A fresh open that the server turns away.
    port.close();
    QTcpSocket* turnedAway = nullptr;
    map.attach(PortMap::kAttachPort, server.url("tcp"));
    QList<PortEvent> events;
    QObject::connect(&port, &SerialPort::eventOccurred,
                     [&](PortEvent event, const QString&) { events << event; });
    ASSERT_TRUE(port.open(PortMap::kAttachPort).ok());
    ASSERT_TRUE(runEventsUntil([&] { return server.connections == 2; }));
    turnedAway = server.client;
    turnedAway->write("Port already in use\r\n");
    turnedAway->disconnectFromHost();
    server.received.clear();
    ASSERT_TRUE(runEventsUntil([&] { return server.connections == 3; }));
    EXPECT_TRUE(port.write("ATT    "));
    EXPECT_TRUE(server.receivedAtLeast(7));
    EXPECT_EQ(server.received, QByteArray("ATT    "));
    EXPECT_EQ(port.readAll(), QByteArray());
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(NetworkPortTest, OpenFailuresSayWhyAndLeaveThePortClosed) {
    const QString nobodyListens = server.url("tcp");
    server.server.close();
    struct Case {
        QString address;
        PortOpenError error;
        const char* saying;
    };
    for (const Case& c :
         {Case{nobodyListens, PortOpenError::Other, "127.0.0.1"},
          Case{QStringLiteral("tcp://host:99999"), PortOpenError::InvalidPort, "65535"},
          // Said as what it is, within the resolver's own wait (a name server that does not answer held
          // the open for 20 s, and the name was called an invalid port number).
          Case{QStringLiteral("rfc2217://no-such-host.invalid:7000"), PortOpenError::Missing,
               "cannot resolve host no-such-host.invalid"},
          Case{QStringLiteral("/dev/ttyS0"), PortOpenError::InvalidPort, "not a network port"}}) {
        SCOPED_TRACE(c.address.toStdString());
        map.attach(PortMap::kAttachPort, c.address);
        QElapsedTimer clock;
        clock.start();
        const PortOpenResult result = port.open(PortMap::kAttachPort);
        EXPECT_LE(clock.elapsed(), NetworkPort::kResolveWaitMs + NetworkPort::kConnectWaitMs + 500);
        EXPECT_EQ(result.error, c.error);
        EXPECT_TRUE(result.description.contains(QLatin1String(c.saying))) << result.description.toStdString();
        EXPECT_FALSE(port.isOpen());
        EXPECT_FALSE(port.write("x"));
    }
}

TEST(AnyPort, KindFollowsTheAddressAndTheLinesAreRememberedAcrossKinds) {
    LoopbackServer server;
    ASSERT_TRUE(server.listen());
    PortMap map;
    map.attach(1, QStringLiteral("/nonexistent/hdvistrel-test-port"));
    map.attach(2, server.url("tcp"));
    AnyPort port(map);
    port.network().setRetryWindow(0);
    port.setDtr(true);
    EXPECT_FALSE(port.open(1).ok());
    ASSERT_TRUE(port.open(2).ok());
    ASSERT_TRUE(server.accepted());
    EXPECT_TRUE(port.dtr());
    EXPECT_FALSE(port.rts());

    QList<PortEvent> events;
    QObject::connect(&port, &SerialPort::eventOccurred,
                     [&](PortEvent event, const QString&) { events << event; });
    server.client->write("up");
    ASSERT_TRUE(runEventsUntil([&] { return port.bytesAvailable() == 2; }));
    EXPECT_EQ(port.readAll(), QByteArray("up"));
    server.client->disconnectFromHost();
    ASSERT_TRUE(runEventsUntil([&] { return !events.isEmpty(); }));
    EXPECT_EQ(events.first(), PortEvent::ResourceLost);
}

} // namespace
} // namespace hdv
