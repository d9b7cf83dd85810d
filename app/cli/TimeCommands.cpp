/*
 * Runs the three time commands of the command-line tool: clock asks the connected device for its
 * time, dst-check compares the stored daylight-saving dates with the PC's zone, and schedule-next
 * lists the takes the stored schedule will send. timeCommand picks the handler from m_run.command.
 * Each handler prints either one compact JSON line or aligned text to the result stream. Problems
 * go to the message stream through say, and the handler returns kDone, kRefused or kPortFailed as
 * the exit code.
 */
#include "app/cli/TimeCommands.h"

#include "app/cli/Session.h"
#include "core/settings/SettingKeys.h"
#include "schedule/ClockDrift.h"
#include "schedule/DstRuleCheck.h"
#include "schedule/LocalClock.h"
#include "schedule/ScheduleForecast.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace hdv::cli {
namespace {

const QString kScheduleNext = QStringLiteral("schedule-next");
const QString kClock = QStringLiteral("clock");
const QString kDstCheck = QStringLiteral("dst-check");

/// ISO 8601 to the second (or millisecond) with the UTC offset written out, "+00:00" included.
QString isoWithOffset(const QDateTime& time, bool milliseconds = false) {
    // offsetFromUtc is in seconds; for example, -5400 gives 90 minutes, written "-01:30", and a
    // UTC time gives "+00:00".
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return time.toString(milliseconds ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")
                                      : QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

bool IsTimeCommand(const QString& command) {
    // Only clock needs the device; the other two are listed as offline.
    return command == kClock || IsOfflineTimeCommand(command);
}

bool IsOfflineTimeCommand(const QString& command) {
    return command == kScheduleNext || command == kDstCheck;
}

int Session::timeCommand() {
    if (m_run.command == kClock)
        return deviceClock();
    if (m_run.command == kDstCheck)
        return dstCheck();
    // Every command other than clock and dst-check lands here, so callers check IsTimeCommand
    // first.
    return scheduleNext();
}

int Session::deviceClock() {
    const ClockDriftMonitor& drift = program().clockDrift();
    // These three snapshots are taken before the request so that afterwards the code can tell what
    // this request produced: new drift reports, new events, and bytes sent to the port.
    const int before = drift.reports();
    const qsizetype mark = m_events.size();
    const qint64 written = m_port.written();
    program().handle([this] { program().request(Operation::RetrieveTime); });
    // If the port's byte count did not move, nothing was sent, and waiting would only run into the
    // timeout.
    if (m_port.written() == written) {
        say(QStringLiteral("The program declined the time request; nothing was sent."));
        return kRefused;
    }
    // Done means the drift monitor counted a new report after the request.
    switch (waitFor([&drift, before] { return drift.reports() != before; }, m_run.timeoutMs)) {
    case Waited::Done:
        break;
    case Waited::PortFailed:
        say(QStringLiteral("The port failed while waiting for the device's time."));
        return kPortFailed;
    case Waited::TimedOut: {
        // The device answered with a time report the drift check could not read.
        const auto withText = [](const ClockReport& answer) { return answer.timeText.has_value(); };
        if (const ClockReport* unread = latestEventSince<ClockReport>(mark, withText))
            say(QStringLiteral("The device's answer \"%1\" does not read as a time of day.")
                    .arg(QString::fromLatin1(*unread->timeText).trimmed()));
        else
            say(QStringLiteral("The device did not report its time within %1 s.")
                    .arg(m_run.timeoutMs / 1000.0));
        return kRefused;
    }
    }
    // This is reached only after the drift monitor's report count changed during the wait.
    const ClockDriftReport& report = *drift.last();
    if (m_run.json) {
        QJsonObject o;
        o.insert(QStringLiteral("device"), report.deviceText);
        o.insert(QStringLiteral("pc"), isoWithOffset(report.pc, true));
        o.insert(QStringLiteral("offsetSeconds"), report.offsetSeconds);
        o.insert(QStringLiteral("driftSeconds"), report.driftSeconds);
        // Compact output plus a newline keeps each run to exactly one line of JSON.
        print(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) + QLatin1Char('\n'));
        return kDone;
    }
    print(QStringLiteral("device: %1\npc:     %2\noffset: %3 s\ndrift:  %4 s (%5)\n")
              .arg(report.deviceText, isoWithOffset(report.pc, true))
              .arg(report.offsetSeconds)
              .arg(report.driftSeconds, 0, 'f', 1)
              .arg(ClockDriftMonitor::DriftText(report.driftSeconds)));
    return kDone;
}

int Session::dstCheck() {
    Settings& settings = program().settings();
    // Each stored rule falls back to the dialog's default when the setting is absent.
    const QString spring =
        settings.read(settings::DST_SpringDate.key(), QLatin1String(settings::kDstSpringDialogDefault));
    const QString fall =
        settings.read(settings::DST_FallDate.key(), QLatin1String(settings::kDstFallDialogDefault));
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // The comparison is made for the date given by the session's clock.
    const DstComparison c = CompareDstRules(spring, fall, zone, m_clock.now());
    // A missing date becomes an empty string.
    auto date = [](const std::optional<QDate>& d) { return d ? d->toString(Qt::ISODate) : QString(); };
    if (m_run.json) {
        auto change = [&](const QString& rule, const DstComparison::Change& ch) {
            QJsonObject o;
            o.insert(QStringLiteral("rule"), rule);
            // A missing change becomes JSON null, not an empty string.
            o.insert(QStringLiteral("device"), ch.device ? QJsonValue(date(ch.device)) : QJsonValue());
            o.insert(QStringLiteral("pc"), ch.pc ? QJsonValue(date(ch.pc)) : QJsonValue());
            return o;
        };
        QJsonObject o;
        o.insert(QStringLiteral("zone"), QString::fromUtf8(zone.id()));
        o.insert(QStringLiteral("spring"), change(spring, c.spring));
        o.insert(QStringLiteral("fall"), change(fall, c.fall));
        o.insert(QStringLiteral("matches"), c.matches());
        print(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) + QLatin1Char('\n'));
    } else {
        auto line = [&](const char* name, const QString& rule, const DstComparison::Change& ch) {
            return QStringLiteral("%1 %2  device %3  pc %4\n")
                .arg(QLatin1String(name), rule.leftJustified(8),
                     (ch.device ? date(ch.device) : QStringLiteral("no change")).leftJustified(10),
                     ch.pc ? date(ch.pc) : QStringLiteral("no change"));
        };
        print(QStringLiteral("zone:   %1\n").arg(QString::fromUtf8(zone.id())) +
              line("spring:", spring, c.spring) + line("fall:  ", fall, c.fall));
    }
    // The result is printed either way; the exit code and the message about differences tell
    // whether the rules agree.
    if (c.matches())
        return kDone;
    say(c.differences());
    return kRefused;
}

int Session::scheduleNext() {
    // The PC's zone: the TZ variable when set, the system's otherwise.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // A valid --from time replaces the current time as the start of the forecast.
    const QDateTime from = m_run.from.isValid() ? m_run.from : m_clock.now();
    // This is only a warning; the takes are listed anyway.
    if (!program().state().SchedulerRunning)
        say(QStringLiteral(
            "The PC scheduler is switched off in the window (\"Scheduler ON/OFF\"); these are the takes "
            "it would send."));
    const std::vector<ScheduledTake> takes =
        NextScheduledTakes(program().schedule(), program().state().SyncAdjust, zone, from, m_run.count);
    if (m_run.json) {
        QJsonArray list;
        for (const ScheduledTake& take : takes) {
            QJsonObject o;
            o.insert(QStringLiteral("time"), isoWithOffset(take.time));
            // Entries are counted from zero in the schedule and shown from one; for example, entry
            // 0 is printed as 1.
            o.insert(QStringLiteral("entry"), take.entry + 1);
            o.insert(QStringLiteral("logo"), take.logo);
            o.insert(QStringLiteral("action"), take.on ? QStringLiteral("on") : QStringLiteral("off"));
            list.append(o);
        }
        print(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)) + QLatin1Char('\n'));
        return kDone;
    }
    QString text;
    for (const ScheduledTake& take : takes)
        text += QStringLiteral("%1  entry %2  logo %3  %4\n")
                    .arg(isoWithOffset(take.time))
                    .arg(take.entry + 1, 2)
                    .arg(take.logo, 2)
                    .arg(take.on ? QStringLiteral("on") : QStringLiteral("off"));
    // With no takes, the message goes to the message stream and the empty text is still printed.
    if (takes.empty())
        say(QStringLiteral("The schedule sends no take."));
    print(text);
    return kDone;
}

} // namespace hdv::cli
