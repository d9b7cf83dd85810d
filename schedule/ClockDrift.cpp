/*
 * Turns a device's "Time=" reply into a drift against the PC's clock less the logo offset.
 * ReadClockReply does the parsing and arithmetic alone; ClockDriftMonitor calls it with the
 * injected clock and the shared ClockAdjust for each reply, keeps the last readable report,
 * captions and colours the label, and passes a warning to the note callback once per excursion
 * beyond the limit.
 */
#include "schedule/ClockDrift.h"

#include "core/settings/ValueRules.h"

#include <QRegularExpression>
#include <cmath>

namespace hdv {
namespace {

constexpr double kSecondsPerDay = 86400;

} // namespace

std::optional<ClockDriftReport> ReadClockReply(const QByteArray& line, const QDateTime& pc,
                                               int offsetSeconds) {
    // Not anchored: the time may stand anywhere in the line, and the hour may have one digit.
    static const QRegularExpression kTime(QStringLiteral("Time=\\s*(\\d{1,2}):(\\d{2}):(\\d{2})"));
    static const QRegularExpression kField(QStringLiteral("FOT\\s*(\\d{1,4})\\s*PPS\\s*(\\d{1,4})"));
    const QString text = QString::fromLatin1(line);
    const QRegularExpressionMatch time = kTime.match(text);
    if (!time.hasMatch())
        return std::nullopt;
    const int h = time.captured(1).toInt();
    const int m = time.captured(2).toInt();
    const int s = time.captured(3).toInt();
    if (h > 23 || m > 59 || s > 59)
        return std::nullopt;
    ClockDriftReport report;
    // The whole match starts with the five characters "Time="; what follows loses the spaces the
    // pattern allows, so "Time= 9:05:03" gives "9:05:03".
    report.deviceText = time.captured(0).mid(5).trimmed();
    report.deviceSeconds = h * 3600 + m * 60 + s;
    // The field within the second places the reading within it; without it the second is all there is.
    if (const QRegularExpressionMatch field = kField.match(text, time.capturedEnd()); field.hasMatch()) {
        const int n = field.captured(1).toInt();
        const int rate = field.captured(2).toInt();
        // The fraction stays below one second and a zero rate is never divided by: FOT 15 PPS 30
        // adds 0.5.
        if (rate > 0 && n < rate)
            report.deviceSeconds += double(n) / rate;
    }
    report.pc = pc;
    report.offsetSeconds = offsetSeconds;
    // The device was set to the PC's time less the offset; that is where it should stand.
    const double expected = pc.time().msecsSinceStartOfDay() / 1000.0 - offsetSeconds;
    // Wrapped into (-43200, 43200]: device 00:00:02 against an expected 23:59:59 gives -86397, and
    // adding a day makes it 3 s fast.
    double drift = std::fmod(report.deviceSeconds - expected, kSecondsPerDay);
    if (drift > kSecondsPerDay / 2)
        drift -= kSecondsPerDay;
    else if (drift <= -kSecondsPerDay / 2)
        drift += kSecondsPerDay;
    // To a tenth: 2.34 becomes 2.3.
    report.driftSeconds = std::round(drift * 10) / 10;
    return report;
}

ClockDriftMonitor::ClockDriftMonitor(const SharedState& state, Settings& settings, const Clock& clock,
                                     Label& lblClockDrift, std::function<void(const QString&)> note)
    : m_state(state), m_settings(settings), m_clock(clock), m_label(lblClockDrift), m_note(std::move(note)),
      m_normalColour(lblClockDrift.foreColour) {}

double ClockDriftMonitor::limitSeconds() {
    const double limit = rules::LeadingNumber(m_settings.read(settings::ClockDriftWarn));
    // Anything stored that does not give a positive number falls back to 2 s.
    return limit > 0 ? limit : 2.0;
}

QString ClockDriftMonitor::DriftText(double seconds) {
    if (std::abs(seconds) < 0.05)
        return QStringLiteral("on time");
    return QStringLiteral("%1 s %2")
        .arg(std::abs(seconds), 0, 'f', 1)
        .arg(seconds > 0 ? QStringLiteral("fast") : QStringLiteral("slow"));
}

QString ClockDriftMonitor::Comparison(const QDateTime& now, const std::optional<ClockDriftReport>& last) {
    const QString pc = QStringLiteral("PC ") + now.toString(QStringLiteral("HH:mm:ss"));
    if (!last)
        return pc + QStringLiteral(" \u00b7 device not reported yet");
    // The device keeps its own time of day: the PC's plus the offset it was set with plus its drift.
    const qint64 aheadMs = qRound64((last->offsetSeconds + last->driftSeconds) * 1000.0);
    // A report stamped later than now shows as 0 s ago.
    const qint64 ageSeconds = std::max<qint64>(0, last->pc.secsTo(now));
    return pc + QStringLiteral(" \u00b7 device ") +
           now.addMSecs(aheadMs).toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(", ") +
           DriftText(last->driftSeconds) + QStringLiteral(", reported %1 s ago").arg(ageSeconds);
}

void ClockDriftMonitor::clockReplyReceived(const QByteArray& line) {
    const std::optional<ClockDriftReport> report = ReadClockReply(line, m_clock.now(), m_state.ClockAdjust);
    if (!report)
        return;
    m_last = report;
    ++m_reports;
    const double limit = limitSeconds();
    const bool beyond = std::abs(report->driftSeconds) > limit;
    m_label.caption = QStringLiteral("Device clock ") + DriftText(report->driftSeconds);
    m_label.foreColour = beyond ? colours::Red : m_normalColour;
    // As m_warned follows every reading, the note goes out only for a reading beyond the limit
    // that is the first or follows one within it.
    if (beyond && !m_warned && m_note)
        m_note(QStringLiteral(
                   "The device's clock is %1 against this PC's time less the %2 s offset (limit %3 s). "
                   "Set it with \"Send Time and Date\" in the RORU setup menu.")
                   .arg(DriftText(report->driftSeconds))
                   .arg(report->offsetSeconds)
                   .arg(limit));
    m_warned = beyond;
}

} // namespace hdv
