#pragma once

#include <QString>

#include <optional>

namespace hdv {

/// What a port number stands for: a device path, or a terminal server on the network reached as a raw
/// byte stream (tcp://HOST:PORT) or with the Telnet COM-port control (rfc2217://HOST:PORT).
struct PortAddress {
    enum class Kind { Device, RawTcp, Rfc2217 };
    Kind kind = Kind::Device;
    QString device; // the path, for a device
    QString host;   // for a network port; an IPv6 address without its brackets
    quint16 port = 0;

    bool isNetwork() const { return kind != Kind::Device; }
    /// The address as the operator writes it.
    QString text() const;
};

/// True for any text that names a network port (it has a scheme, "kind://"), well-formed or not.
bool LooksLikeNetworkPort(const QString& text);

/// Reads a device path or a network port. A text with a scheme must be tcp:// or rfc2217:// (any letter case)
/// followed by a host and a port number 1..65535 and nothing else; otherwise nullopt and the reason. A text
/// longer than kLongestPortText is neither (no system takes such a path) and is refused unread.
inline constexpr qsizetype kLongestPortText = 4096;
std::optional<PortAddress> ParsePortAddress(const QString& text, QString& error);

/// One text for every way of naming the same port: the same number, the same address, or the same device
/// however its path is spelt (/dev/../dev/pts/3, a link in /dev/serial/by-id), so that two programs can tell
/// whether they mean one port.
QString PortIdentity(const QString& value);

} // namespace hdv
