#pragma once

#include "app/cli/ApiClient.h"
#include "app/cli/CliOptions.h"
#include "app/cli/CliServices.h"
#include "app/cli/Tool.h"
#include "app/program/RunningInstance.h"
#include "app/program/Vistrel.h"
#include "core/settings/QSettingsStore.h"
#include "core/time/QtTime.h"
#include "link/AnyPort.h"
#include "link/ConfirmedState.h"
#include "link/DeviceEvent.h"
#include "link/PortMap.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace hdv::cli {

/// Why an air change did not end confirmed, as the tool says it; empty when the device confirmed it.
QString UnconfirmedChange(const QString& title, const ChangeOutcome& outcome);

/// One run of the tool: the main window's core on the real adapters, started as the window starts, then
/// driven through the same handlers the window's controls raise.
class Session {
public:
    /// The store and the pump are shared with the other ports' sessions when the command runs on several.
    Session(const Invocation& run, Console console, QSettingsStore& stored, EventPump& pump);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    int exec();

private:
    /// A message the program put into its error frame.
    struct Message {
        QString title;
        QString text;
    };
    enum class Waited { Done, TimedOut, PortFailed };

    // Start-up and the link
    int online();
    Vistrel::WindowHooks windowHooks();
    void onChanged();
    void observeErrorFrame();
    void showProgress();
    /// Prints a progress line as the console wants it: redrawn on a terminal, a line of its own otherwise.
    void printProgress(const QString& line);

    // Waiting on the program's own timers: every tick of the window re-checks the condition.
    Waited waitFor(const std::function<bool()>& done, std::int64_t milliseconds, bool watchPort = true);
    /// Runs an operation that must put something on the line, then waits until the port has taken it.
    int send(const std::function<void()>& operation);
    int drain();
    /// Waits for the device's confirmation, an event of type Confirmation (0), its refusal of a transfer
    /// (1), or neither in time (1).
    template <class Confirmation> int awaitConfirmation(qsizetype fromEvent) {
        return awaitEvent(fromEvent, [this](qsizetype from) { return eventSince<Confirmation>(from); });
    }
    int awaitEvent(qsizetype fromEvent, const std::function<bool(qsizetype)>& confirmed);
    template <class Event> using EventTest = bool (*)(const Event&);
    /// The oldest event of this type since the mark that passes the test (any, without one); null when none.
    /// The pointer holds until the next event arrives.
    template <class Event>
    const Event* firstEventSince(qsizetype fromEvent, EventTest<Event> wanted = nullptr) const {
        for (qsizetype i = fromEvent; i < m_events.size(); ++i) {
            if (const Event* event = eventAt<Event>(i, wanted))
                return event;
        }
        return nullptr;
    }
    /// The newest such event.
    template <class Event>
    const Event* latestEventSince(qsizetype fromEvent, EventTest<Event> wanted = nullptr) const {
        for (qsizetype i = m_events.size() - 1; i >= fromEvent; --i) {
            if (const Event* event = eventAt<Event>(i, wanted))
                return event;
        }
        return nullptr;
    }
    template <class Event> const Event* eventAt(qsizetype index, EventTest<Event> wanted) const {
        const Event* event = std::get_if<Event>(&m_events[index]);
        return event && (!wanted || wanted(*event)) ? event : nullptr;
    }
    /// The device reported an event of this type since the mark.
    template <class Event> bool eventSince(qsizetype fromEvent) const {
        return firstEventSince<Event>(fromEvent) != nullptr;
    }

    // Through a running program that holds the port (ThroughInstance.cpp)
    /// The port this run addresses (PortIdentity): --port, or the stored port as the start-up picks it.
    QString addressedPort();
    /// The run through a running program that serves these settings and holds the port, unless --direct;
    /// nothing when none does (or the command needs no device).
    std::optional<int> routeThroughInstance();
    /// Runs the command through the program's interface. Nothing when nothing answers there (the program
    /// has gone and left its file): the run then goes to the port.
    std::optional<int> throughInstance(const RunningInstance& instance);
    /// Why the interface cannot carry this run; empty when it can.
    QString notCarried(const QJsonObject& status) const;
    /// Whether the running program's model (from its status) has the slot; says why not.
    bool slotOfferedBy(const QJsonObject& status, int slot);
    int routedStatus(ApiClient& api, const QJsonObject& first);
    int routedAir(ApiClient& api, const QJsonObject& first);
    int routedSendLogo(ApiClient& api, const QJsonObject& first);
    /// Follows a transfer to its end, printing its progress; a Ctrl+C cancels it. logMark: the message
    /// log's last entry before the transfer.
    int followTransfer(ApiClient& api, qint64 id, qint64 logMark);
    /// The number of the program's latest message-log entry; 0 when it cannot be read.
    qint64 logMark(ApiClient& api);
    /// Says the messages the program showed since the mark, as its error frame showed them; how many.
    int sayLoggedSince(ApiClient& api, qint64 mark);
    /// The program's status once `settled` holds for it, or as it is at the deadline; nothing when the
    /// program did not answer (said, with the exit code in code).
    std::optional<QJsonObject> statusWhen(ApiClient& api,
                                          const std::function<bool(const QJsonObject&)>& settled,
                                          const QDateTime& deadline, int& code);
    /// Says why the program turned a request down; the exit code for it.
    int instanceRefused(const ApiClient::Reply& reply, int refusedCode);

    /// What status prints, from the port or from the running program.
    struct StatusFigures {
        int model = 0;
        std::optional<QString> firmware;
        int slot = 0;
        int intensity = 0;
        int fade = 0;
        QString fadeLabel;
        int mix = 0;
        QString horizontal;
        QString vertical;
        bool take = false;
        QString videoMode;
        bool hdVideo = false;
        QJsonObject device;
    };
    void printStatus(const StatusFigures& figures);

    // Commands that change what is on air (AirCommands.cpp)
    /// Runs an air command's operation, then, unless --no-confirm, waits until the device has reported
    /// every value it changes: 0 when each is the value asked for, 1 when one is not or did not come in time.
    int airCommand(const std::function<void()>& operation);
    /// Asks for the device's settings at once instead of waiting for the status poll.
    void requestSettings();
    /// Waits until the device has confirmed its TAKE state (a toggle is checked against it).
    bool takeStateKnown();
    void printAirReport(bool allConfirmed, qsizetype fromEnded);
    void printAirReport(bool allConfirmed, const QJsonArray& changes, const QJsonObject& device);

    // Commands
    /// Why the selected model cannot do the command, or nothing when it can. Asked before any byte goes out.
    std::optional<QString> missingOperation() const;
    int dispatch();
    int take();
    int selectLogo();
    int level();
    int position();
    int standard();
    int blinkTime();
    int status();
    int sendSchedule();
    int setTime();
    int dst();
    int gpi();
    int raw();
    int convert();
    int preview();
    int sendLogo();
    int getLogo();
    int erase();
    /// The time commands (TimeCommands.cpp): clock, dst-check, schedule-next.
    int timeCommand();
    int deviceClock();
    int dstCheck();
    int scheduleNext();
    /// The week picture of the stored table (TimelineCommand.cpp).
    int scheduleTimeline();
    /// schedule-export, schedule-import (ScheduleFileCommands.cpp).
    int scheduleFile();
    /// What the slot inventory holds (SlotsCommand.cpp).
    int slots();
    /// send-schedule FILE: the file's table in place of the stored one, for this run.
    int scheduleFromFile(const QString& path);

    /// Makes a slot the current one on the strip, and the device's, as a click on its button does.
    int selectSlot(int slot);
    /// The strip's part of that click, leaving the device as it is; false when the model has no such slot.
    bool prepareSlot(int slot);
    /// The device's part: the "Select Logo" request.
    int selectOnDevice(int slot);
    void endProgress();
    /// The slot the logo commands work on: --slot, or the one checked on the strip.
    int targetSlot() const;
    bool slotOffered(int slot);
    /// The same for a model known by its code and slot limit (a running program's).
    bool slotOffered(int slot, int modelCode, int slotLimit);
    bool panelLocked();
    bool inputFileFound(const QString& path);
    /// Reads the bitmap into the current slot with the program's checks; kBadInput when refused.
    int readBitmap(const QString& path);

    void say(const QString& text);
    void print(const QString& text);
    QString arg(int index) const { return m_run.arguments.value(index); }
    Vistrel& program() { return *m_program; }
    bool offline() const;

    const Invocation& m_run;
    Console m_console;

    QSettingsStore& m_stored;
    RunSettingsStore m_store;
    PortMap m_ports;
    AnyPort m_adapter;
    NoPort m_noPort;
    CountingPort m_port;
    QtClock m_clock;
    QtTimerService m_timers;
    EventPump& m_pump;
    CliOperator m_ask;
    StartOptions m_start;
    std::vector<std::int32_t> m_pixels;

    QList<Message> m_messages;
    /// Every event the device reported during the run, in order.
    QList<DeviceEvent> m_events;
    /// The air changes sent during the run, and how each ended.
    struct EndedChange {
        QString title;
        ChangeOutcome outcome;
    };
    QStringList m_askedChanges;
    QList<EndedChange> m_endedChanges;
    /// Reply lines received during the run.
    qsizetype m_linesReceived = 0;
    bool m_frameShown = false;
    QString m_frameText;

    bool m_reportProgress = false;
    QString m_lastProgress;
    bool m_progressLineOpen = false;

    std::unique_ptr<Vistrel> m_program;
};

} // namespace hdv::cli
