/*
 * Turns one reply line into a DeviceEvent by the marker texts it holds, and names video modes. A
 * settings line is split into numeric fields that each end in a comma after "Logo". A task line
 * maps its first matching marker to an event type. isCounted decides which events the reply
 * counter counts.
 */
#include "link/ReplyParser.h"

#include <algorithm>

namespace hdv {
namespace {

/// A field of the settings reply as a number, or nothing when it is not one (which ends the report).
std::optional<double> fieldValue(const QByteArray& field) {
    const QString text = QString::fromLatin1(field).trimmed();
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

SettingsReport parseSettingsReport(const QByteArray& line) {
    SettingsReport report;
    // ParseReplyLine only calls this when "Logo" is present, so the fields start right after it.
    // Text after the last comma is never read as a field. Example: "Logo1,2,x," gives values 1 and
    // 2; "x" is not a number and stops, with fieldCount 2.
    QByteArray rest = line.mid(line.indexOf("Logo") + 4);
    while (report.fieldCount < SettingsReport::kFieldCount) {
        const qsizetype comma = rest.indexOf(',');
        if (comma < 0)
            break;
        const QByteArray field = rest.left(comma);
        rest = rest.mid(comma + 1);
        const std::optional<double> value = fieldValue(field);
        if (!value)
            break;
        // The Mix field keeps its raw text besides its value.
        if (report.fieldCount == SettingsReport::Mix)
            report.mixText = field;
        report.values[report.fieldCount++] = *value;
    }
    return report;
}

std::optional<DeviceEvent> parseTaskReply(const QByteArray& line) {
    if (line.contains("Time=")) {
        const qsizetype from = line.indexOf("Time");
        const qsizetype fot = line.indexOf("FOT");
        if (fot < 0)
            return ClockReport{std::nullopt, line};
        // The time text runs from "Time" up to, not including, "FOT": "Time=12:00 FOT" gives
        // "Time=12:00 ". If FOT comes first, max() makes the text empty rather than a negative
        // length.
        return ClockReport{line.mid(from, std::max<qsizetype>(0, fot - from)), line};
    }
    // The order decides a line with several markers: the first test that matches wins.
    if (line.contains("BGERA"))
        return Erased{};
    if (line.contains("BGERR"))
        return TransferFailed{};
    if (line.contains("BGPGM"))
        return ImageStored{};
    if (line.contains("BGTIM"))
        return TimingStored{};
    if (line.contains("BGCLK"))
        return ClockSet{};
    // Tested last, so a line with "Time=" and "FOT" is a clock report first.
    if (line.contains("FOT") && line.contains("PPS"))
        return SyncReport{};
    return std::nullopt;
}

} // namespace

bool isCounted(const DeviceEvent& event) {
    if (std::holds_alternative<HdModelNamed>(event) || std::holds_alternative<Identity>(event))
        return false;
    // A settings report counts only once complete() holds.
    if (const auto* report = std::get_if<SettingsReport>(&event))
        return report->complete();
    return true;
}

std::optional<DeviceEvent> ParseReplyLine(const QByteArray& line) {
    if (line.contains("RORU"))
        return HdModelNamed{};
    if (const qsizetype at = line.indexOf("DO001D"); at >= 0) {
        const QByteArray identity = line.mid(at);
        // The identity runs from "DO001D" to the end, less the line's last byte: "abDO001D42Z"
        // gives "DO001D42".
        return Identity{identity.left(identity.size() - 1)};
    }
    if (!line.contains("Logo"))
        return parseTaskReply(line);
    return parseSettingsReport(line);
}

QString VideoModeName(int mode) {
    // Only the low five bits choose, so 33 names the same mode as 1; codes without a case give
    // "unknown".
    switch (mode & 31) {
    case 1:
        return QStringLiteral("SDTV 486i/M 4:3 4:4:4");
    case 2:
        return QStringLiteral("SDTV 486i 16:9 4:2:2");
    case 3:
        return QStringLiteral("SDTV 486i 4:3 4:2:2");
    case 9:
        return QStringLiteral("SDTV 568i/50 4:3 4:2:2");
    case 10:
        return QStringLiteral("SDTV 586i 16:9 4:2:2");
    case 11:
        return QStringLiteral("SDTV 586i 4:3 4:2:2");
    case 17:
        return QStringLiteral("HDTV 1035i/29.97/30 4:3 4:2:2");
    case 18:
        return QStringLiteral("HDTV 1080i/29.97/30 16:9 4:2:2");
    case 19:
        return QStringLiteral("HDTV 1080p/30 16:9 4:2:2");
    case 20:
        return QStringLiteral("HDTV 720p/M/60 16:9 4:2:2");
    case 25:
        return QStringLiteral("HDTV 1080i/25 16:9 4:2:2");
    case 26:
        return QStringLiteral("HDTV 1080p/25 16:9 4:2:2");
    case 28:
        return QStringLiteral("HDTV 1080i/50 16:9 4:2:2");
    case 29:
        return QStringLiteral("HDTV 1080i/23.98/24 16:9 4:2:2");
    default:
        return QStringLiteral("unknown");
    }
}

} // namespace hdv
