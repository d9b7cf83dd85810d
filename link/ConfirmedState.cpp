#include "link/ConfirmedState.h"

#include "link/DeviceEvents.h"
#include "link/LinkSession.h"

#include "core/settings/ValueRules.h"

#include <cmath>

namespace hdv {

ConfirmedState::ConfirmedState(DeviceEvents& events, const LinkSession& link, const Clock& clock,
                               QObject* parent)
    : QObject(parent), m_link(link), m_clock(clock) {
    connect(&events, &DeviceEvents::settingsReported, this, &ConfirmedState::settingsReported);
    connect(&events, &DeviceEvents::identified, this, [this](const Identity& identity) {
        report(DeviceValue::Firmware, QString::fromLatin1(identity.firmware).trimmed());
        Q_EMIT reported({DeviceValue::Firmware});
        Q_EMIT changed();
    });
    connect(&events, &DeviceEvents::clockReported, this, [this](const ClockReport& clockReport) {
        if (!clockReport.timeText)
            return;
        report(DeviceValue::Clock, QString::fromLatin1(*clockReport.timeText).trimmed());
        Q_EMIT reported({DeviceValue::Clock});
        Q_EMIT changed();
    });
    connect(&link, &LinkSession::stateChanged, this, [this](LinkState state) { linkChanged(state); });
}

std::optional<int> ConfirmedState::confirmedNumber(DeviceValue value) const {
    const DeviceReading& r = reading(value);
    if (!r.confirmed())
        return std::nullopt;
    bool ok = false;
    const double figure = r.value.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return rules::ToInt32(figure);
}

bool ConfirmedState::confirmedOnAir() const {
    const std::optional<int> take = confirmedNumber(DeviceValue::Take);
    return take && *take != 0;
}

qint64 ConfirmedState::ageSeconds(DeviceValue value) const {
    const DeviceReading& r = reading(value);
    if (!r.confirmedAt.isValid())
        return -1;
    return std::max<qint64>(0, r.confirmedAt.secsTo(m_clock.now()));
}

namespace {

/// Whether the device can still be heard from: the port is open and the device has not fallen silent. An
/// open port may be one the transmitter has just re-opened after a status request, so Opened counts.
bool heard(LinkState state) {
    return state != LinkState::Unopened && state != LinkState::Closed && state != LinkState::NoReply;
}

} // namespace

bool ConfirmedState::linkAlive() const {
    return heard(m_link.state());
}

void ConfirmedState::settingsReported(const SettingsReport& settings) {
    using F = SettingsReport::Field;
    static constexpr std::array<DeviceValue, SettingsReport::kFieldCount> kFields{
        DeviceValue::Slot,       DeviceValue::Intensity, DeviceValue::Fade, DeviceValue::Mix,
        DeviceValue::Horizontal, DeviceValue::Vertical,  DeviceValue::Take, DeviceValue::VideoMode};
    QList<DeviceValue> values;
    for (int field = 0; field < SettingsReport::kFieldCount; ++field) {
        const std::optional<double> figure = settings.value(F(field));
        if (!figure)
            continue;
        // The mix is kept as the device wrote it: the panel shows its text.
        if (field == F::Mix)
            report(DeviceValue::Mix, QString::fromLatin1(settings.mixText).trimmed());
        else
            report(kFields[std::size_t(field)], *figure);
        values << kFields[std::size_t(field)];
    }
    if (values.isEmpty())
        return;
    Q_EMIT reported(values);
    Q_EMIT changed();
}

void ConfirmedState::report(DeviceValue value, const QVariant& figure) {
    DeviceReading& r = m_readings[index(value)];
    r.value = figure;
    r.confirmedAt = m_clock.now();
    Expectation& e = m_expected[index(value)];
    if (!e.active) {
        r.confirmation = Confirmation::Confirmed;
        return;
    }
    // A report of the old figure may have been on its way before the command went out: the value stays
    // pending until the figure asked for arrives or the time runs out.
    if (!e.accepts || e.accepts(figure)) {
        finish(value, ChangeOutcome::Result::Confirmed);
        return;
    }
    e.reportedSince = true;
}

void ConfirmedState::supersede(DeviceValue value) {
    if (m_expected[index(value)].active)
        finish(value, ChangeOutcome::Result::Superseded);
}

void ConfirmedState::expect(DeviceValue value, Accepts accepts, std::chrono::milliseconds within) {
    supersede(value);
    DeviceReading& r = m_readings[index(value)];
    const QDateTime now = m_clock.now();
    r.requestedAt = now;
    Expectation& e = m_expected[index(value)];
    e = Expectation{true, std::move(accepts), now.addMSecs(within.count()), within, false};
    if (!linkAlive()) {
        // Nothing can confirm it: the command went nowhere the program can hear from.
        finish(value, ChangeOutcome::Result::NoLink);
        return;
    }
    r.confirmation = Confirmation::Pending;
    Q_EMIT changed();
}

void ConfirmedState::tick() {
    const QDateTime now = m_clock.now();
    for (int i = 0; i < kDeviceValueCount; ++i) {
        const Expectation& e = m_expected[std::size_t(i)];
        if (e.active && now >= e.deadline)
            finish(DeviceValue(i),
                   e.reportedSince ? ChangeOutcome::Result::Differs : ChangeOutcome::Result::NotConfirmed);
    }
}

void ConfirmedState::finish(DeviceValue value, ChangeOutcome::Result result) {
    Expectation& e = m_expected[index(value)];
    DeviceReading& r = m_readings[index(value)];
    const bool reportedSince = e.reportedSince || result == ChangeOutcome::Result::Confirmed;
    ChangeOutcome ended;
    ended.value = value;
    ended.result = result;
    ended.within = e.within;
    ended.elapsed = std::chrono::milliseconds(std::max<qint64>(0, r.requestedAt.msecsTo(m_clock.now())));
    if (reportedSince)
        ended.reported = r.value;
    e = Expectation{};
    // Only a report that came after the command says what the device holds now.
    r.confirmation = reportedSince && linkAlive() ? Confirmation::Confirmed : Confirmation::Unknown;
    Q_EMIT outcome(ended);
    Q_EMIT changed();
}

void ConfirmedState::linkChanged(LinkState state) {
    // While the device is heard from what it reported holds; once the port closes or the device falls
    // silent, whatever it holds may change unseen.
    if (heard(state))
        return;
    forgetAll();
}

void ConfirmedState::forgetAll() {
    bool any = false;
    for (int i = 0; i < kDeviceValueCount; ++i) {
        if (m_expected[std::size_t(i)].active) {
            finish(DeviceValue(i), ChangeOutcome::Result::NoLink);
            any = true;
        }
        DeviceReading& r = m_readings[std::size_t(i)];
        if (r.confirmation != Confirmation::Unknown) {
            r.confirmation = Confirmation::Unknown;
            any = true;
        }
    }
    if (any)
        Q_EMIT changed();
}

namespace {

/// Each value's name in sentences and its key in machine-readable reports, in the order of DeviceValue.
struct ValueNames {
    const char* words;
    const char* key;
};
constexpr std::array<ValueNames, kDeviceValueCount> kValueNames{{
    {"TAKE", "take"},
    {"logo", "slot"},
    {"intensity", "intensity"},
    {"fade", "fade"},
    {"mix", "mix"},
    {"horizontal position", "horizontal"},
    {"vertical position", "vertical"},
    {"video mode", "videoMode"},
    {"firmware", "firmware"},
    {"clock", "clock"},
}};

} // namespace

QString ConfirmedState::Name(DeviceValue value) {
    return QString::fromLatin1(kValueNames[index(value)].words);
}

QString ConfirmedState::Key(DeviceValue value) {
    return QString::fromLatin1(kValueNames[index(value)].key);
}

} // namespace hdv
