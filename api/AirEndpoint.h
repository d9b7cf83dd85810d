#pragma once

#include "api/ApiMessage.h"
#include "link/ConfirmedState.h"

#include <QObject>
#include <functional>
#include <list>
#include <memory>
#include <vector>

namespace hdv {
class TimerService;
class Timer;
class Vistrel;
} // namespace hdv

namespace hdv::api {

/// The requests that change what is on air (TAKE, the logo, fade, mix, intensity, position). Each is sent as
/// the window's control would send it, asked for by the interface's client, after the checks the device's
/// line and the operator's locks call for. The answer says whether the device confirmed the change; with
/// `wait` it comes once the device has (or the time is up), never by waiting inside the event loop: the
/// confirmation's signal or a timer answers it.
class AirEndpoint : public QObject {
    Q_OBJECT
public:
    using Answer = std::function<void(const ApiReply&)>;
    /// Requests waiting for the device at once; more are refused as busy.
    static constexpr int kMaxWaiting = 64;
    static constexpr int kMaxWaitMs = 60000;

    AirEndpoint(Vistrel& program, TimerService& timers, QObject* parent = nullptr);
    ~AirEndpoint() override;

    /// The request's path below /api/v1 names the command: "take", "slot", "fade", "mix", "intensity",
    /// "position". Answers exactly once, at once or later.
    void handle(const QString& command, const ApiRequest& request, const Answer& answer);
    int waiting() const { return int(m_waits.size()); }

private:
    struct Change {
        QString title;
        DeviceValue value = DeviceValue::Take;
        std::optional<ChangeOutcome> outcome;
    };
    struct Wait {
        QString command;
        QList<Change> changes;
        Answer answer;
        std::unique_ptr<Timer> timer;
    };

    void actionEnded(const QString& title, const ChangeOutcome& outcome);
    void finish(std::list<Wait>::iterator wait);
    ApiReply report(const QString& command, const QList<Change>& changes) const;

    Vistrel& m_program;
    TimerService& m_timers;
    /// The changes the request being sent asks for; filled by the actions' signal while it goes out.
    QList<Change>* m_collecting = nullptr;
    std::list<Wait> m_waits;
    std::vector<std::unique_ptr<Timer>> m_spentTimers;
};

} // namespace hdv::api
