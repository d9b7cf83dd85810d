#include "link/NetworkPort.h"
#include "link/AnyPort.h"
#include "link/PortMap.h"
#include "support/EventLoopWait.h"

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
          Case{QStringLiteral("/dev/ttyS0"), PortOpenError::InvalidPort, "not a network port"}}) {
        SCOPED_TRACE(c.address.toStdString());
        map.attach(PortMap::kAttachPort, c.address);
        const PortOpenResult result = port.open(PortMap::kAttachPort);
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
