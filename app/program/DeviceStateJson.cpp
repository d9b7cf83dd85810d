/*
 * Turns the confirmed device state and the outcomes of asked-for changes into JSON, and reads a
 * change back. DeviceStateJson walks every DeviceValue by index and, for each value ever reported,
 * adds the panel-terms value from panelValue, the device's raw figure and a time and age from one
 * ReportTimes shared by the whole walk. ChangeJson writes the result and value as names, and
 * ChangeFromJson finds them again by comparing against ChangeResultName and ConfirmedState::Key,
 * so both sides must keep the same spellings.
 */
#include "app/program/DeviceStateJson.h"

#include "control/PanelFigures.h"
#include "core/settings/ValueRules.h"
#include "link/ReplyParser.h"

#include <QJsonValue>
#include <algorithm>
#include <vector>

namespace hdv {
namespace {

/// The value as the panel shows it.
QJsonValue panelValue(DeviceValue value, const QVariant& figure) {
    // The figure is read as a number once; a figure that holds no number gives 0. Firmware and
    // Clock ignore it and pass the figure on as text.
    const double v = figure.toDouble();
    switch (value) {
    case DeviceValue::Take:
        return rules::ToInt32(v) != 0;
    case DeviceValue::Slot:
        return rules::ToInt32(v);
    case DeviceValue::Intensity:
        return PanelIntensity(v);
    case DeviceValue::Fade:
        return PanelFade(v);
    case DeviceValue::Mix:
        return PanelMix(v);
    case DeviceValue::Horizontal:
        return PanelHorizontalPercent(v);
    case DeviceValue::Vertical:
        return PanelVerticalPercent(v);
    case DeviceValue::VideoMode:
        // Only the low five bits pick the mode name: a figure of 37 gives 37 & 31 = 5.
        return VideoModeName(rules::ToInt32(v) & 31).trimmed();
    case DeviceValue::Firmware:
    case DeviceValue::Clock:
        return figure.toString();
    }
    // Reached only for a value outside the enum; the member then gets a JSON null.
    return {};
}

/// A report's time as the answer says it, and its age. Each conversion of a local time asks the system for
/// its time zone (a file check every time), and the readings of one report share their time: a status
/// answer converts each distinct time once, and the clock's "now" once.
class ReportTimes {
public:
    // "Now" is read once here, so every age in one report is measured from the same moment.
    explicit ReportTimes(const Clock& clock) : m_nowMs(clock.now().toMSecsSinceEpoch()) {}

    struct Stamp {
        QDate date;
        QTime time;
        QString text;
        qint64 ageSeconds = 0;
    };
    Stamp of(const QDateTime& at) {
        // A reading with no valid time gets empty text and an age of -1, and is not kept in the
        // list.
        if (!at.isValid())
            return Stamp{{}, {}, {}, -1};
        // The local date and time are read without a conversion; equal ones are the same report.
        const QDate date = at.date();
        const QTime time = at.time();
        // Matched on local date and time only; the list holds one entry per distinct time, so a
        // plain search is enough.
        for (const Stamp& known : m_known)
            if (known.date == date && known.time == time)
                return known;
        // Integer division drops the part second: 2500 ms gives 2. A time after "now" gives a
        // negative age, held at 0.
        const qint64 ageMs = m_nowMs - at.toMSecsSinceEpoch();
        m_known.push_back(
            Stamp{date, time, at.toString(Qt::ISODateWithMs), std::max<qint64>(0, ageMs / 1000)});
        return m_known.back();
    }

private:
    qint64 m_nowMs;
    std::vector<Stamp> m_known;
};

} // namespace

QString ConfirmationName(Confirmation confirmation) {
    switch (confirmation) {
    case Confirmation::Unknown:
        return QStringLiteral("unknown");
    case Confirmation::Pending:
        return QStringLiteral("pending");
    case Confirmation::Confirmed:
        return QStringLiteral("confirmed");
    }
    // An enum value outside the cases gives an empty name.
    return {};
}

QJsonObject DeviceStateJson(const ConfirmedState& state) {
    QJsonObject all;
    ReportTimes times(state.clock());
    for (int i = 0; i < kDeviceValueCount; ++i) {
        const DeviceValue value = DeviceValue(i);
        const DeviceReading& reading = state.reading(value);
        QJsonObject o;
        o.insert(QStringLiteral("state"), ConfirmationName(reading.confirmation));
        if (reading.everReported()) {
            o.insert(QStringLiteral("value"), panelValue(value, reading.value));
            // Firmware and Clock are already text and Take is shown as a bool; the others carry
            // the raw figure beside the panel value.
            if (value != DeviceValue::Firmware && value != DeviceValue::Clock && value != DeviceValue::Take)
                o.insert(QStringLiteral("reported"), QJsonValue::fromVariant(reading.value));
            const ReportTimes::Stamp& at = times.of(reading.confirmedAt);
            o.insert(QStringLiteral("confirmedAt"), at.text);
            o.insert(QStringLiteral("ageSeconds"), at.ageSeconds);
        }
        all.insert(ConfirmedState::Key(value), o);
    }
    return all;
}

QString ChangeResultName(ChangeOutcome::Result result) {
    switch (result) {
    case ChangeOutcome::Result::Confirmed:
        return QStringLiteral("confirmed");
    case ChangeOutcome::Result::Differs:
        return QStringLiteral("differs");
    case ChangeOutcome::Result::NotConfirmed:
        return QStringLiteral("not confirmed");
    case ChangeOutcome::Result::NoLink:
        return QStringLiteral("no link");
    case ChangeOutcome::Result::Superseded:
        return QStringLiteral("superseded");
    }
    return {};
}

QJsonObject ChangeJson(const QString& title, const ChangeOutcome& outcome) {
    QJsonObject c;
    c.insert(QStringLiteral("action"), title);
    c.insert(QStringLiteral("value"), ConfirmedState::Key(outcome.value));
    c.insert(QStringLiteral("result"), ChangeResultName(outcome.result));
    c.insert(QStringLiteral("elapsedMs"), qint64(outcome.elapsed.count()));
    c.insert(QStringLiteral("withinMs"), qint64(outcome.within.count()));
    if (outcome.reported.isValid())
        c.insert(QStringLiteral("reported"), QJsonValue::fromVariant(outcome.reported));
    return c;
}

std::optional<NamedChange> ChangeFromJson(const QJsonObject& change) {
    NamedChange named;
    named.title = change.value(QStringLiteral("action")).toString();
    const QString result = change.value(QStringLiteral("result")).toString();
    bool known = false;
    // No break: the names differ, so at most one matches, and a text matching none leaves known
    // false.
    for (const auto r : {ChangeOutcome::Result::Confirmed, ChangeOutcome::Result::Differs,
                         ChangeOutcome::Result::NotConfirmed, ChangeOutcome::Result::NoLink,
                         ChangeOutcome::Result::Superseded}) {
        if (ChangeResultName(r) == result) {
            named.outcome.result = r;
            known = true;
        }
    }
    const QString key = change.value(QStringLiteral("value")).toString();
    bool valueKnown = false;
    for (int i = 0; i < kDeviceValueCount; ++i) {
        if (ConfirmedState::Key(DeviceValue(i)) == key) {
            named.outcome.value = DeviceValue(i);
            valueKnown = true;
        }
    }
    // A missing or unknown result or value, or an empty action, gives nullopt; a "pending" result,
    // for one, is no result name.
    if (!known || !valueKnown || named.title.isEmpty())
        return std::nullopt;
    // Read only when present, so a change written without it keeps an invalid value, as ChangeJson
    // left it.
    if (change.contains(QStringLiteral("reported")))
        named.outcome.reported = change.value(QStringLiteral("reported")).toVariant();
    // Read as a number and cut to whole milliseconds; a missing field gives 0.
    named.outcome.elapsed =
        std::chrono::milliseconds(qint64(change.value(QStringLiteral("elapsedMs")).toDouble()));
    named.outcome.within =
        std::chrono::milliseconds(qint64(change.value(QStringLiteral("withinMs")).toDouble()));
    return named;
}

} // namespace hdv
