/*
 * Runs air commands from the command line. A command sends its operation and, when confirmation is
 * on, waits until every change it asked for has ended. It then says each unconfirmed outcome,
 * optionally prints one compact JSON report, and turns the result into the command's return code.
 * Size marks on the asked and ended change lists, taken before sending, limit the counting to
 * changes this command produced. UnconfirmedChange supplies the sentence for each outcome that is
 * not Confirmed.
 */
#include "app/cli/Session.h"

#include "app/program/DeviceStateJson.h"
#include "control/AirActions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace hdv::cli {
namespace {

/// Past the confirmation time, what the wait allows for the tick that ends an expectation.
constexpr std::int64_t kOutcomeMarginMs = 1000;

} // namespace

void Session::requestSettings() {
    // The settings request is made inside program().handle. Its answer is what fills in the
    // confirmed values that takeStateKnown waits for.
    program().handle([this] { program().request(Operation::RetrieveSettings); });
}

// Returns at once when the take's confirmed number is already known. Otherwise it requests the
// settings and waits up to timeoutMs, then reports whether the number became known.
bool Session::takeStateKnown() {
    const ConfirmedState& device = program().deviceState();
    auto known = [&device] { return device.confirmedNumber(DeviceValue::Take).has_value(); };
    if (known())
        return true;
    requestSettings();
    waitFor(known, m_run.timeoutMs);
    return known();
}

int Session::airCommand(const std::function<void()>& operation) {
    // For example, if the asked list holds 5 entries before sending and 7 after, then asked is 2.
    // The wait then lasts until the ended list has grown by at least 2 past its own mark.
    const qsizetype askedMark = m_askedChanges.size();
    const qsizetype endedMark = m_endedChanges.size();
    const int sent = send(operation);
    // When the send fails or confirmation is off, send's result is returned without waiting. A
    // JSON report is printed only for a successful send, with confirmed false.
    if (sent != kDone || !m_run.confirm) {
        if (sent == kDone && m_run.json)
            printAirReport(false, endedMark);
        return sent;
    }
    const qsizetype asked = m_askedChanges.size() - askedMark;
    // The settings are requested after sending, so that the device's answer can end the new
    // expectations.
    requestSettings();
    auto allEnded = [&] { return m_endedChanges.size() - endedMark >= asked; };
    // Each change ends by itself within the confirmation time (the program's tick ends it); the margin only
    // guards against a tick that never comes.
    const Waited waited = waitFor(allEnded, m_run.timeoutMs + kOutcomeMarginMs, false);
    // Even when every change has ended, any ended change whose outcome is not Confirmed makes the
    // result unconfirmed. Each such change is said on its own.
    bool allConfirmed = waited == Waited::Done;
    for (qsizetype i = endedMark; i < m_endedChanges.size(); ++i) {
        const EndedChange& change = m_endedChanges[i];
        if (const QString problem = UnconfirmedChange(change.title, change.outcome); !problem.isEmpty()) {
            say(problem);
            allConfirmed = false;
        }
    }
    if (waited != Waited::Done)
        say(QStringLiteral("sent, but the device's confirmation did not arrive within %1.")
                .arg(AirActions::Seconds(std::chrono::milliseconds(m_run.timeoutMs))));
    if (m_run.json)
        printAirReport(allConfirmed, endedMark);
    if (allConfirmed)
        return kDone;
    // Returns kPortFailed when the port failed or is closed. Any other unconfirmed outcome,
    // including a timeout on an open port, gives kRefused.
    return m_port.failed() || !m_port.isOpen() ? kPortFailed : kRefused;
}

void Session::printAirReport(bool allConfirmed, qsizetype fromEnded) {
    QJsonArray changes;
    for (qsizetype i = fromEnded; i < m_endedChanges.size(); ++i) {
        const EndedChange& change = m_endedChanges[i];
        changes.append(ChangeJson(change.title, change.outcome));
    }
    // The device state is taken at the moment of printing, after the wait.
    printAirReport(allConfirmed, changes, DeviceStateJson(program().deviceState()));
}

void Session::printAirReport(bool allConfirmed, const QJsonArray& changes, const QJsonObject& device) {
    QJsonObject o;
    o.insert(QStringLiteral("command"), m_run.command);
    o.insert(QStringLiteral("confirmed"), allConfirmed);
    o.insert(QStringLiteral("changes"), changes);
    o.insert(QStringLiteral("device"), device);
    print(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) + QLatin1Char('\n'));
}

// Returns an empty string for a Confirmed change, and callers treat an empty string as no problem.
// The return after the switch covers a result outside the listed cases.
QString UnconfirmedChange(const QString& title, const ChangeOutcome& outcome) {
    const QString what = AirActions::Phrase(title);
    switch (outcome.result) {
    case ChangeOutcome::Result::Confirmed:
        return {};
    case ChangeOutcome::Result::Differs:
        return QStringLiteral("sent, but the device reports %1, not %2.")
            .arg(AirActions::Describe(outcome.value, outcome.reported), what);
    case ChangeOutcome::Result::NotConfirmed:
        return QStringLiteral("sent, but the device did not confirm %1 within %2.")
            .arg(what, AirActions::Seconds(outcome.within));
    case ChangeOutcome::Result::NoLink:
        return QStringLiteral("sent, but the link to the device closed before it confirmed %1.").arg(what);
    case ChangeOutcome::Result::Superseded:
        return QStringLiteral("sent, but another command replaced %1 before the device confirmed it.")
            .arg(what);
    }
    return {};
}

} // namespace hdv::cli
