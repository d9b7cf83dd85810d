/*
 * Turns each command the builder reports as sent into a logged action that waits for the device to
 * confirm it, and logs how that wait ended. The constructor connects the builder's sent listener
 * and ConfirmedState's outcome signal. sent picks the device value, a title and an acceptance test
 * for each operation and passes them to ask. ask ends any earlier wait for that value, logs
 * "sent", keeps the title and actor per value, and registers the expectation. ended takes that
 * record back out, logs the outcome text built by the static helpers and emits actionEnded.
 */
#include "control/AirActions.h"

#include "core/settings/ValueRules.h"
#include "link/ReplyParser.h"

#include <QRegularExpression>
#include <cmath>

namespace hdv {
namespace {

/// A reported figure as a whole number; a figure out of range (the line is outside input) saturates.
int whole(const QVariant& figure) {
    return rules::ToInt32(figure.toDouble());
}

/// The panel's percent for a reported 0..255 figure (intensity and position are reported so).
int percentOf(const QVariant& figure) {
    // 0 gives 0 and 255 gives 100.
    return rules::ToInt32(figure.toDouble() * 100.0 / 255.0);
}

/// The binary parameter byte after a three-letter mnemonic ("AFR", "AFL", "AIR").
std::optional<int> byteParameter(const QByteArray& text) {
    // The byte is read unsigned, so it ranges over 0..255; text of fewer than four bytes has no
    // parameter.
    if (text.size() < 4)
        return std::nullopt;
    return int(static_cast<unsigned char>(text[3]));
}

/// The two decimal digits of "AJnn".
std::optional<int> slotParameter(const QByteArray& text) {
    // Takes the bytes at index 2 and 3: "AJ07" gives 7, and non-digits give no slot.
    bool ok = false;
    const int slot = text.mid(2, 2).toInt(&ok);
    return ok ? std::optional(slot) : std::nullopt;
}

/// The panel's position box as a percent, when it holds one.
std::optional<int> percentIn(const QString& box) {
    // Only one to three digits with optional blanks pass: "999" is accepted, while "-5", "12.5"
    // and an empty box are not.
    static const QRegularExpression kWhole(QStringLiteral("^\\s*[0-9]{1,3}\\s*$"));
    if (!kWhole.match(box).hasMatch())
        return std::nullopt;
    return box.trimmed().toInt();
}

/// Video modes of the 525-line (NTSC) family; the others of the table are of the 625-line (PAL) family.
bool ntscMode(int mode) {
    // Only the low five bits pick the mode: 33 & 31 = 1, which counts as NTSC.
    switch (mode & 31) {
    case 1:
    case 2:
    case 3:
    case 17:
    case 18:
    case 19:
    case 20:
    case 29:
        return true;
    default:
        return false;
    }
}

} // namespace

AirActions::AirActions(CommandBuilder& commands, ConfirmedState& state, MessageLog& log, const Clock& clock,
                       const ControlPanelForm& panel, QObject* parent)
    : QObject(parent), m_state(state), m_log(log), m_clock(clock), m_panel(panel) {
    // Every command the builder sends passes through sent; operations sent does not list are only
    // passed through, and nothing is logged for them.
    commands.setSentListener([this](Operation operation, const QByteArray& text) { sent(operation, text); });
    connect(&state, &ConfirmedState::outcome, this, &AirActions::ended);
}

void AirActions::logAction(const QString& title, const QString& text) {
    log(title, text, Actor{source(), client()});
}

void AirActions::log(const QString& title, const QString& text, const Actor& by) {
    m_log.add(m_clock.now(), title, text, MessageKind::Action, by.source, by.client);
    // The newest log entry is passed on only when a listener is set and the log holds an entry.
    if (m_actionListener && m_log.latest())
        m_actionListener(*m_log.latest());
}

void AirActions::sent(Operation operation, const QByteArray& text) {
    using D = DeviceValue;
    switch (operation) {
    case Operation::TakeOn:
        ask(D::Take, QStringLiteral("TAKE ON"), [](const QVariant& v) { return whole(v) != 0; });
        break;
    case Operation::TakeOff:
        ask(D::Take, QStringLiteral("TAKE OFF"), [](const QVariant& v) { return whole(v) == 0; });
        break;
    case Operation::ToggleTake: {
        // A toggle can be checked only against a TAKE state the device confirmed before it.
        const std::optional<int> before = m_state.confirmedNumber(D::Take);
        // With no confirmed TAKE, the wait is registered with no acceptance test.
        if (!before) {
            ask(D::Take, QStringLiteral("TAKE (toggle)"), nullptr);
            break;
        }
        // A confirmed TAKE of 0 means the toggle turns it on, so a non-zero report is expected.
        const bool on = *before == 0;
        ask(D::Take, on ? QStringLiteral("TAKE ON") : QStringLiteral("TAKE OFF"),
            [on](const QVariant& v) { return (whole(v) != 0) == on; });
        break;
    }
    case Operation::SelectLogo: {
        const std::optional<int> slot = slotParameter(text);
        // An unreadable slot is neither logged nor awaited.
        if (!slot)
            break;
        ask(D::Slot, QStringLiteral("Logo %1").arg(*slot),
            [slot](const QVariant& v) { return whole(v) == *slot; });
        break;
    }
    case Operation::SetFadeRate:
        if (const std::optional<int> b = byteParameter(text))
            // The device reports the fade byte it was sent; the slider is its complement.
            ask(D::Fade, QStringLiteral("Fade %1").arg(100 - *b),
                [b](const QVariant& v) { return whole(v) == *b; });
        break;
    case Operation::SetMixLevel:
        if (const std::optional<int> b = byteParameter(text)) {
            // The mix is 100 minus the byte, held to 0..99: a byte of 0 gives 99, and 150 gives 0.
            // The report is compared with the mix itself, not with the byte.
            const int mix = std::clamp(100 - *b, 0, 99);
            ask(D::Mix, QStringLiteral("Mix %1").arg(mix),
                [mix](const QVariant& v) { return whole(v) == mix; });
        }
        break;
    case Operation::SetIntensity:
        if (const std::optional<int> b = byteParameter(text))
            ask(D::Intensity, QStringLiteral("Intensity %1").arg(*b),
                [b](const QVariant& v) { return percentOf(v) == *b; });
        break;
    case Operation::SetHorizontalPosition:
    case Operation::SetVerticalPosition: {
        const bool horizontal = operation == Operation::SetHorizontalPosition;
        // The percent comes from the panel's text box, not from the command bytes; when the box
        // holds no whole number, the title has no percent and there is no acceptance test.
        const std::optional<int> percent =
            percentIn(horizontal ? m_panel.txtHPOS.text : m_panel.txtVPOS.text);
        const QString title =
            (horizontal ? QStringLiteral("Horizontal position") : QStringLiteral("Vertical position")) +
            (percent ? QStringLiteral(" %1 %").arg(*percent) : QString());
        // The device places the logo on its own pixel grid: a report within a percent is the place asked.
        ConfirmedState::Accepts accepts;
        if (percent)
            accepts = [percent](const QVariant& v) { return std::abs(qint64(percentOf(v)) - *percent) <= 1; };
        ask(horizontal ? D::Horizontal : D::Vertical, title, accepts);
        break;
    }
    case Operation::SelectNtsc:
    case Operation::SelectPal: {
        const bool ntsc = operation == Operation::SelectNtsc;
        ask(D::VideoMode, ntsc ? QStringLiteral("Video standard NTSC") : QStringLiteral("Video standard PAL"),
            [ntsc](const QVariant& v) { return ntscMode(whole(v)) == ntsc; });
        break;
    }
    default:
        break;
    }
}

void AirActions::ask(DeviceValue value, const QString& title, ConfirmedState::Accepts accepts) {
    const Actor who{source(), client()};
    // The change asked for before ends first, under its own title.
    m_state.supersede(value);
    log(title, QStringLiteral("sent"), who);
    // The expectation may end at once (no link): the title must be known by then.
    m_asked[std::size_t(value)] = Asked{title, who};
    // Emitted before the expectation is registered, so listeners see the request before an outcome
    // that may follow at once.
    Q_EMIT actionAsked(title, value);
    m_state.expect(value, std::move(accepts), m_within);
}

void AirActions::ended(const ChangeOutcome& outcome) {
    std::optional<Asked>& asked = m_asked[std::size_t(outcome.value)];
    // Outcomes for values with no request here, or whose request has already ended, are ignored.
    if (!asked)
        return;
    // The record is cleared before logging and emitting, so a new request made by a listener of
    // actionEnded is not wiped out.
    const Asked done = *std::exchange(asked, std::nullopt);
    log(done.title, OutcomeText(outcome, m_state), done.by);
    Q_EMIT actionEnded(done.title, outcome);
}

// Whole seconds print without decimals: 5000 ms gives "5 s" and 2500 ms gives "2.5 s".
QString AirActions::Seconds(std::chrono::milliseconds span) {
    const qint64 ms = span.count();
    return (ms % 1000 == 0 ? QString::number(ms / 1000) : QString::number(ms / 1000.0, 'f', 1)) +
           QStringLiteral(" s");
}

// "TAKE ON" gives "TAKE on", and "Logo 3" gives "logo 3".
QString AirActions::Phrase(const QString& title) {
    if (title.startsWith(QLatin1String("TAKE ")))
        return QStringLiteral("TAKE ") + title.mid(5).toLower();
    return title.left(1).toLower() + title.mid(1);
}

QString AirActions::Describe(DeviceValue value, const QVariant& figure) {
    switch (value) {
    case DeviceValue::Take:
        return whole(figure) != 0 ? QStringLiteral("TAKE on") : QStringLiteral("TAKE off");
    case DeviceValue::Slot:
        return QStringLiteral("logo %1").arg(whole(figure));
    case DeviceValue::Intensity:
        return QStringLiteral("intensity %1").arg(percentOf(figure));
    case DeviceValue::Fade:
        // Fade is reported as the byte the device was sent, so the slider value is 100 minus it.
        return QStringLiteral("fade %1").arg(qint64(100) - whole(figure));
    case DeviceValue::Mix:
        return QStringLiteral("mix %1").arg(whole(figure));
    case DeviceValue::Horizontal:
        return QStringLiteral("horizontal position %1 %").arg(percentOf(figure));
    case DeviceValue::Vertical:
        return QStringLiteral("vertical position %1 %").arg(percentOf(figure));
    case DeviceValue::VideoMode:
        return QStringLiteral("video mode ") + VideoModeName(whole(figure)).trimmed();
    case DeviceValue::Firmware:
        return QStringLiteral("firmware ") + figure.toString();
    case DeviceValue::Clock:
        return figure.toString();
    }
    // Reached only for a value that matches none of the cases.
    return {};
}

QString AirActions::OutcomeText(const ChangeOutcome& outcome, const ConfirmedState& state) {
    using R = ChangeOutcome::Result;
    switch (outcome.result) {
    case R::Confirmed: {
        QString what = Describe(outcome.value, outcome.reported);
        if (outcome.value == DeviceValue::Take) {
            // On air, the logo that is on air is what matters.
            const std::optional<int> slot = state.confirmedNumber(DeviceValue::Slot);
            // With TAKE confirmed on and a confirmed slot, the text becomes, for example, "logo 2
            // on air confirmed by the device after 1.5 s".
            what = whole(outcome.reported) != 0 && slot ? QStringLiteral("logo %1 on air").arg(*slot) : what;
        }
        return QStringLiteral("%1 confirmed by the device after %2").arg(what, Seconds(outcome.elapsed));
    }
    case R::Differs:
        return QStringLiteral("not confirmed: the device reports %1")
            .arg(Describe(outcome.value, outcome.reported));
    case R::NotConfirmed:
        // Uses the time limit the expectation carried, not the time that passed.
        return QStringLiteral("not confirmed within %1").arg(Seconds(outcome.within));
    case R::NoLink:
        return QStringLiteral("not confirmed: no link to the device");
    case R::Superseded:
        return QStringLiteral("not confirmed: a later command replaced it");
    }
    return {};
}

} // namespace hdv
