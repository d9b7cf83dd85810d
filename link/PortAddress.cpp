/*
 * Turns the text an operator types for a port into a PortAddress and back, and reduces any
 * spelling of a port to one identity text. ParsePortAddress first bounds the length, then takes
 * any text without a scheme as a device path; a scheme must be tcp or rfc2217, and the rest must
 * match HOST:PORT exactly. PortIdentity builds on the parser: a number stays a number, a network
 * port is rewritten through text(), and a device is named by its device numbers when it exists,
 * else by its canonical or cleaned path.
 */
#include "link/PortAddress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace hdv {
namespace {

const QLatin1String kTcpScheme("tcp");
const QLatin1String kRfc2217Scheme("rfc2217");

} // namespace

// A device is shown as its path unchanged; a network port is rebuilt from its parts, so a scheme
// typed in capitals comes back in lower case.
QString PortAddress::text() const {
    if (kind == Kind::Device)
        return device;
    const QString shownHost =
        host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return (kind == Kind::RawTcp ? QString(kTcpScheme) : QString(kRfc2217Scheme)) + QStringLiteral("://") +
           shownHost + QLatin1Char(':') + QString::number(port);
}

bool LooksLikeNetworkPort(const QString& text) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return scheme.match(text).hasMatch();
}

std::optional<PortAddress> ParsePortAddress(const QString& text, QString& error) {
    if (text.size() > kLongestPortText) {
        // Not echoed: a stored text of megabytes would fill every message that named it.
        error = QStringLiteral("A port is a device path or a network port of at most %1 characters; this one "
                               "has %2 and is not used.")
                    .arg(kLongestPortText)
                    .arg(text.size());
        return std::nullopt;
    }
    PortAddress address;
    if (!LooksLikeNetworkPort(text)) {
        if (text.isEmpty()) {
            error = QStringLiteral("No port given.");
            return std::nullopt;
        }
        address.device = text;
        return address;
    }
    const qsizetype separator = text.indexOf(QStringLiteral("://"));
    const QString scheme = text.left(separator).toLower();
    if (scheme == kTcpScheme) {
        address.kind = PortAddress::Kind::RawTcp;
    } else if (scheme == kRfc2217Scheme) {
        address.kind = PortAddress::Kind::Rfc2217;
    } else {
        error = QStringLiteral("Unknown kind of port \"%1\": use tcp://HOST:PORT or rfc2217://HOST:PORT.")
                    .arg(text);
        return std::nullopt;
    }

    // HOST:PORT, the host a name, an IPv4 address or an IPv6 address in brackets; nothing after the port.
    static const QRegularExpression hostAndPort(
        QStringLiteral(R"(^(?:\[([0-9A-Fa-f:.]+)\]|([A-Za-z0-9._-]+)):([0-9]{1,5})$)"));
    const QRegularExpressionMatch match = hostAndPort.match(text.mid(separator + 3));
    if (!match.hasMatch()) {
        error = QStringLiteral("A network port is written %1://HOST:PORT: \"%2\".").arg(scheme, text);
        return std::nullopt;
    }
    // Capture 1 is the bracketed form, capture 2 a name or IPv4 address; the pattern fills exactly
    // one of them.
    address.host = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
    if (!match.captured(1).isEmpty() &&
        QHostAddress(address.host).protocol() != QAbstractSocket::IPv6Protocol) {
        error = QStringLiteral("Not an IPv6 address in \"%1\".").arg(text);
        return std::nullopt;
    }
    // The pattern passes up to five digits, so 0 and 65536..99999 are caught here; toInt cannot
    // overflow on five digits.
    const int port = match.captured(3).toInt();
    if (port < 1 || port > 65535) {
        error = QStringLiteral("Network port numbers run from 1 to 65535: \"%1\".").arg(text);
        return std::nullopt;
    }
    address.port = static_cast<quint16>(port);
    return address;
}

QString PortIdentity(const QString& value) {
    bool isNumber = false;
    // A number is normalised, so "007" and "7" give the same identity.
    const int number = value.toInt(&isNumber);
    if (isNumber)
        return QString::number(number);
    QString error;
    const std::optional<PortAddress> address = ParsePortAddress(value, error);
    // An unparsable text is its own identity, so two equal bad texts still compare equal.
    if (!address)
        return value;
    if (address->isNetwork())
        return address->text();
    // A character or block device is named by its major and minor numbers, so a by-id link and the
    // node it points to give the same text.
    struct stat info {};
    if (::stat(QFile::encodeName(address->device).constData(), &info) == 0 &&
        (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)))
        return QStringLiteral("device %1:%2").arg(major(info.st_rdev)).arg(minor(info.st_rdev));
    // canonicalFilePath is empty for a path that does not exist; cleanPath then still folds
    // /dev/../dev/x to /dev/x.
    const QString canonical = QFileInfo(address->device).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(address->device) : canonical;
}

} // namespace hdv
