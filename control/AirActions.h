#pragma once

#include "control/CommandBuilder.h"
#include "core/messages/MessageLog.h"
#include "core/state/ActionSource.h"
#include "core/time/Clock.h"
#include "link/CommandRequests.h"
#include "link/ConfirmedState.h"

#include <QScopeGuard>
#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace hdv {

/// What the device does when asked, written down: every command that changes what is on air (TAKE, the
/// logo, fade, mix, intensity, position, the video standard) goes into the message log as an action with
/// who asked for it, becomes an expectation on the confirmed state, and its outcome follows in the log
/// once the device has reported, or has not in time. Other actions (a logo loaded, a download started) are
/// logged through logAction().
class AirActions : public QObject {
    Q_OBJECT
public:
    /// How long the device gets to report a change: the window's status poll asks for the settings every
    /// 5.1 s, so a change is seen within one round of it and its answer.
    static constexpr std::chrono::milliseconds kConfirmWithin{8000};

    AirActions(CommandBuilder& commands, ConfirmedState& state, MessageLog& log, const Clock& clock,
               const ControlPanelForm& panel, QObject* parent = nullptr);

    /// Who asks when no one says otherwise: the operator in the window, the tool in hdvistrel-cli.
    void setDefaultSource(ActionSource source) { m_defaultSource = source; }
    ActionSource source() const { return m_acting ? m_acting->source : m_defaultSource; }
    QString client() const { return m_acting ? m_acting->client : QString(); }
    /// Everything sent until the returned guard goes out of scope is asked for by this source (and, where a
    /// source has many clients, by this one: "127.0.0.1:53122").
    [[nodiscard]] auto actingFor(ActionSource source, QString client = {}) {
        auto previous = std::exchange(m_acting, Actor{source, std::move(client)});
        return qScopeGuard([this, previous] { m_acting = previous; });
    }
    void setConfirmWithin(std::chrono::milliseconds within) { m_within = within; }
    std::chrono::milliseconds confirmWithin() const { return m_within; }

    /// An action that has no device value to confirm, logged as asked for by the current source.
    void logAction(const QString& title, const QString& text);
    /// Hears every action as it is logged (the as-run log keeps them beside the bytes they caused).
    void setActionListener(std::function<void(const LoggedMessage&)> listener) {
        m_actionListener = std::move(listener);
    }

    /// The device's figure in the words the panel uses ("on", "logo 2", "fade 40", "45 %").
    static QString Describe(DeviceValue value, const QVariant& figure);
    /// The outcome's text in the log: "logo 2 confirmed by the device after 0.4 s", "not confirmed
    /// within 8 s".
    static QString OutcomeText(const ChangeOutcome& outcome, const ConfirmedState& state);

    /// A span as the log and the tool say it: "0.4 s", "8 s".
    static QString Seconds(std::chrono::milliseconds span);
    /// The action's title as a phrase inside a sentence: "TAKE on", "logo 3", "fade 40".
    static QString Phrase(const QString& title);

Q_SIGNALS:
    /// A change that the device is to confirm went out.
    void actionAsked(const QString& title, hdv::DeviceValue value);
    /// A change asked for ended; title is the action's own ("TAKE ON").
    void actionEnded(const QString& title, const hdv::ChangeOutcome& outcome);

private:
    struct Actor {
        ActionSource source = ActionSource::Operator;
        QString client;
    };
    struct Asked {
        QString title;
        Actor by;
    };
    void log(const QString& title, const QString& text, const Actor& by);
    void sent(Operation operation, const QByteArray& text);
    void ask(DeviceValue value, const QString& title, ConfirmedState::Accepts accepts);
    void ended(const ChangeOutcome& outcome);

    ConfirmedState& m_state;
    MessageLog& m_log;
    const Clock& m_clock;
    const ControlPanelForm& m_panel;
    ActionSource m_defaultSource = ActionSource::Operator;
    std::optional<Actor> m_acting;
    std::function<void(const LoggedMessage&)> m_actionListener;
    std::chrono::milliseconds m_within = kConfirmWithin;
    std::array<std::optional<Asked>, kDeviceValueCount> m_asked{};
};

/// The requests of one caller (the scheduler), sent as asked for by it.
class SourcedRequests final : public CommandRequests {
public:
    SourcedRequests(CommandRequests& commands, AirActions& actions, ActionSource source)
        : m_commands(commands), m_actions(actions), m_source(source) {}
    void request(Operation operation, QByteArray parameter = {}) override {
        auto acting = m_actions.actingFor(m_source);
        m_commands.request(operation, std::move(parameter));
    }
    bool canSend() const override { return m_commands.canSend(); }

private:
    CommandRequests& m_commands;
    AirActions& m_actions;
    ActionSource m_source;
};

} // namespace hdv
