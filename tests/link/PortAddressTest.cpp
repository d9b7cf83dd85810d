#include "link/PortAddress.h"
#include "link/PortMap.h"

#include <gtest/gtest.h>

namespace hdv {
namespace {

// For a Device row the host column holds the expected device path and the port is 0.
struct AddressCase {
    const char* text;
    PortAddress::Kind kind;
    const char* host; // or the device path
    int port;
};

class PortAddressReads : public ::testing::TestWithParam<AddressCase> {};

TEST_P(PortAddressReads, KindHostAndPort) {
    const AddressCase& c = GetParam();
    QString error;
    const auto address = ParsePortAddress(QString::fromUtf8(c.text), error);
    ASSERT_TRUE(address) << error.toStdString();
    EXPECT_EQ(address->kind, c.kind);
    // A network address is compared by host and a device by path, so a single column serves both.
    EXPECT_EQ(address->isNetwork() ? address->host : address->device, QString::fromUtf8(c.host));
    EXPECT_EQ(address->port, c.port);
}

// Ports 1 and 65535 are the two ends of the accepted range, and the brackets around an IPv6 host
// are not part of the parsed host.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortAddressReads,
    ::testing::Values(AddressCase{"/dev/ttyUSB0", PortAddress::Kind::Device, "/dev/ttyUSB0", 0},
                      AddressCase{"/dev/serial/by-id/usb-FTDI:x", PortAddress::Kind::Device,
                                  "/dev/serial/by-id/usb-FTDI:x", 0},
                      AddressCase{"tcp://127.0.0.1:4001", PortAddress::Kind::RawTcp, "127.0.0.1", 4001},
                      AddressCase{"TCP://rack-3.studio.example:1", PortAddress::Kind::RawTcp,
                                  "rack-3.studio.example", 1},
                      AddressCase{"rfc2217://ts1:65535", PortAddress::Kind::Rfc2217, "ts1", 65535},
                      AddressCase{"rfc2217://[::1]:2217", PortAddress::Kind::Rfc2217, "::1", 2217}));

TEST(PortAddress, MalformedNetworkPortsAreRefusedWithAReason) {
    // Each text breaks one rule: empty, an unknown scheme, no port, no host, port 0 or 65536, a
    // trailing path, a non-numeric port, user info, brackets round a non-IPv6 name, or trailing
    // shell text.
    for (const char* text : {"", "udp://host:4001", "tcp://host", "tcp://:4001", "tcp://host:0",
                             "tcp://host:65536", "tcp://host:4001/extra", "rfc2217://host:port",
                             "tcp://user@host:4001", "tcp://[not-v6]:4001", "tcp://host:4001 ; rm -rf /"}) {
        // The trace names the failing text, since the loop body is the same for all of them.
        SCOPED_TRACE(text);
        QString error;
        EXPECT_FALSE(ParsePortAddress(QString::fromUtf8(text), error));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(PortAddress, WrittenBackAsTheOperatorWritesIt) {
    QString error;
    // The scheme goes back in lower case while the brackets stay, so the text can be parsed again.
    EXPECT_EQ(ParsePortAddress(QStringLiteral("RFC2217://[::1]:2217"), error)->text(),
              QStringLiteral("rfc2217://[::1]:2217"));
    EXPECT_EQ(ParsePortAddress(QStringLiteral("tcp://ts:7"), error)->text(), QStringLiteral("tcp://ts:7"));
}

TEST(PortAddress, NetworkPortIsAttachedAsWrittenAndAPathInItsPlainForm) {
    PortMap map;
    // A parsed network address is attached under kAttachPort and stored exactly as written.
    EXPECT_EQ(map.attachDevice(QStringLiteral("tcp://ts1:4001")), PortMap::kAttachPort);
    EXPECT_EQ(map.deviceFor(PortMap::kAttachPort), QStringLiteral("tcp://ts1:4001"));
    // The doubled slash and the trailing slash are removed before the path is stored.
    EXPECT_EQ(map.attachDevice(QStringLiteral("/dev//ttyUSB9/")), PortMap::kAttachPort);
    EXPECT_EQ(map.deviceFor(PortMap::kAttachPort), QStringLiteral("/dev/ttyUSB9"));
    // This path tidies to /dev/ttyUSB1, for which a fresh map returns 6 rather than kAttachPort.
    EXPECT_EQ(map.attachDevice(QStringLiteral("/dev/./ttyUSB1")), 6);
}

} // namespace
} // namespace hdv
