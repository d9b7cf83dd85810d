/*
 * Runs one Session per fleet port side by side on a fiber scheduler and then gathers their
 * results. Each Member gives its session two LineStreams in place of the real output and error.
 * Error lines become port-named messages on the shared FleetDisplay, and the session's progress
 * callback feeds that port's line of the display. Members are built and the store's problem report
 * is set before any fiber is added. Only after scheduler.run returns are the captured outputs
 * printed, in fleet order, and the members are destroyed before the settings store.
 */
#include "app/cli/Fleet.h"

#include "app/cli/Fibers.h"
#include "app/cli/Session.h"
#include "core/settings/QSettingsStore.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace hdv::cli {
namespace {

// Every standard-error line starts with this prefix; session lines have it stripped, and
// FleetDisplay adds it back once.
const QString kToolPrefix = QStringLiteral("hdvistrel-cli: ");

/// What a session writes, taken line by line.
class LineStream final : public QIODevice {
public:
    explicit LineStream(std::function<void(const QString&)> onLine) : m_onLine(std::move(onLine)) {
        // Opened write-only at construction so that a session can write to it at once; reads fail
        // through readData.
        open(QIODevice::WriteOnly);
    }
    /// Everything written, whole lines or not.
    const QByteArray& written() const { return m_written; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Keeps every byte in m_written for the final report and splits m_pending at each newline. A
    // piece with no newline waits for the next write, so writing "a\nb" and then "c\n" reports "a"
    // and then "bc". The whole size is always claimed as written.
    qint64 writeData(const char* data, qint64 size) override {
        m_written.append(data, size);
        m_pending.append(data, size);
        qsizetype end = 0;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_pending.left(end));
            m_pending.remove(0, end + 1);
            if (m_onLine)
                m_onLine(line);
        }
        return size;
    }

private:
    std::function<void(const QString&)> m_onLine;
    QByteArray m_written;
    QByteArray m_pending;
};

/// Standard error of a fleet: one progress line per port, the ports' messages each named by its port. On a
/// terminal the progress lines stay at the bottom and are redrawn in place; otherwise every change is a
/// line of its own.
class FleetDisplay {
public:
    // Every port starts with a "starting" line. On a terminal the block is drawn right away, so
    // later redraws have m_drawn lines to move back over.
    FleetDisplay(Console console, const QStringList& labels) : m_console(console), m_labels(labels) {
        for (const QString& label : labels)
            m_lines << label + QStringLiteral(": starting");
        if (m_console.errIsTerminal)
            redraw();
    }

    void message(const QString& text) {
        // Clearing first puts the message above the progress block, which is then redrawn beneath
        // it. Off a terminal m_drawn stays 0, so only the message line is written.
        clearBlock();
        write(kToolPrefix + text + QLatin1Char('\n'));
        if (m_console.errIsTerminal)
            redraw();
    }
    void portMessage(int port, const QString& text) { message(m_labels[port] + QStringLiteral(": ") + text); }

    void progress(int port, const QString& text) {
        // An empty text, which a session sends when its progress ends, leaves the port's last line
        // standing.
        if (text.isEmpty())
            return;
        const QString line = m_labels[port] + QStringLiteral(": ") + text;
        // Unchanged lines are dropped, so off a terminal a repeated progress report prints only
        // once.
        if (line == m_lines[port])
            return;
        m_lines[port] = line;
        if (m_console.errIsTerminal)
            redraw();
        else
            write(kToolPrefix + line + QLatin1Char('\n'));
    }

    // Only replaces the progress line. Off a terminal nothing is written here, since RunFleet
    // prints each result on standard output afterwards.
    void finished(int port, const QString& outcome) {
        m_lines[port] = m_labels[port] + QStringLiteral(": ") + outcome;
        if (m_console.errIsTerminal)
            redraw();
    }

private:
    void write(const QString& text) { m_console.err.write(text.toUtf8()); }
    void clearBlock() {
        if (m_drawn == 0)
            return;
        // Up to the first progress line and away with the block; it is drawn again below what comes.
        write(QStringLiteral("\x1b[%1A\r\x1b[J").arg(m_drawn));
        m_drawn = 0;
    }
    void redraw() {
        QString text;
        // The cursor first goes back up over the lines drawn last time, and each line is then
        // cleared and rewritten. With three ports this is "up 3" followed by three cleared and
        // rewritten lines.
        if (m_drawn > 0)
            text += QStringLiteral("\x1b[%1A").arg(m_drawn);
        for (const QString& line : m_lines)
            text += QStringLiteral("\r\x1b[K") + kToolPrefix + line + QLatin1Char('\n');
        write(text);
        m_drawn = int(m_lines.size());
    }

    Console m_console;
    QStringList m_labels;
    QStringList m_lines;
    // Number of progress lines the last redraw left just above the cursor; 0 when none are on
    // screen.
    int m_drawn = 0;
};

// Any code other than the four known ones reads as "failed".
QString outcomeWord(int code) {
    switch (code) {
    case kDone:
        return QStringLiteral("done");
    case kRefused:
        return QStringLiteral("refused");
    case kBadInput:
        return QStringLiteral("bad input");
    case kPortFailed:
        return QStringLiteral("port failed");
    default:
        return QStringLiteral("failed");
    }
}

/// One port of the fleet: its own run of the command, its own core, what it printed.
struct Member {
    // Copies the fleet's invocation and points it at this member's own port. "3" parses as a
    // number and sets portNumber; "/dev/ttyUSB0" does not parse, so it sets portDevice.
    Member(const Invocation& fleetRun, const QString& port, int index, FleetDisplay& display)
        : label(port), run(fleetRun), out(nullptr), err([this, index, &display](const QString& line) {
              // Session lines arrive already prefixed. The prefix is removed so that the display's
              // own is not doubled, and the bare text is kept for the result.
              const QString text = line.startsWith(kToolPrefix) ? line.mid(kToolPrefix.size()) : line;
              if (text.isEmpty())
                  return;
              messages << text;
              display.portMessage(index, text);
          }) {
        bool isNumber = false;
        const int number = port.toInt(&isNumber);
        if (isNumber)
            run.portNumber = number;
        else
            run.portDevice = port;
    }

    QString resultText() const {
        // For a failure this gives the word, the code and the last message, e.g. "refused (1): …";
        // for kDone it gives only the word and the code.
        QString text = outcomeWord(code) + QStringLiteral(" (%1)").arg(code);
        if (code != kDone && !messages.isEmpty())
            text += QStringLiteral(": ") + messages.back();
        return text;
    }

    QJsonObject resultObject() const {
        QJsonObject o;
        o.insert(QStringLiteral("port"), label);
        o.insert(QStringLiteral("exitCode"), code);
        o.insert(QStringLiteral("result"), outcomeWord(code));
        o.insert(QStringLiteral("messages"), QJsonArray::fromStringList(messages));
        // Trimmed first, so a report with a trailing newline still parses, and blank output adds
        // no "output" field.
        const QByteArray printed = out.written().trimmed();
        if (!printed.isEmpty()) {
            // A command's own JSON report is carried as it is; any other output as its lines.
            QJsonParseError error{};
            const QJsonDocument document = QJsonDocument::fromJson(printed, &error);
            if (error.error == QJsonParseError::NoError && !document.isNull())
                o.insert(QStringLiteral("output"),
                         document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()));
            else
                o.insert(QStringLiteral("output"),
                         QJsonArray::fromStringList(QString::fromUtf8(printed).split(QLatin1Char('\n'))));
        }
        return o;
    }

    QString label;
    Invocation run;
    LineStream out;
    LineStream err;
    QStringList messages;
    // Stays kPortFailed unless the member's fiber stores the session's exit code.
    int code = kPortFailed;
    // Declared after out and err, which the session writes to, so it is destroyed before them.
    std::unique_ptr<Session> session;
};

} // namespace

int WorstExitCode(const QList<int>& codes) {
    // An empty list (a fleet with no ports) counts as kDone. Otherwise the highest code wins, so
    // kDone, kRefused and kBadInput together give kBadInput.
    return codes.isEmpty() ? kDone : *std::max_element(codes.begin(), codes.end());
}

int RunFleet(const Invocation& run, Console console) {
    FleetDisplay display(console, run.fleet);
    // One store for every core: its writes are the only ones, so none is lost or interleaved.
    QSettingsStore stored(run.settingsFile);
    FiberScheduler scheduler;
    FiberPump pump(scheduler);

    // Held by unique_ptr so that each Member keeps its address: its error stream's callback
    // captures this, and the fiber below captures a reference to it.
    std::vector<std::unique_ptr<Member>> members;
    for (int i = 0; i < int(run.fleet.size()); ++i) {
        auto member = std::make_unique<Member>(run, run.fleet[i], i, display);
        // errIsTerminal false keeps sessions from drawing a progress line of their own; their
        // progress goes to this port's display line instead.
        Console own{member->out, member->err, false,
                    [&display, i](const QString& line) { display.progress(i, line); }};
        member->session = std::make_unique<Session>(member->run, own, stored, pump);
        members.push_back(std::move(member));
    }
    // Set after the loop because each Session sets its own report on the shared store when it is
    // constructed. This one replaces them, so store problems appear as general messages rather
    // than under whichever port came last.
    stored.setProblemReport([&display](const QString& message, const QString& title) {
        display.message(title + QStringLiteral(": ") + message);
    });
    for (int i = 0; i < int(members.size()); ++i) {
        Member& member = *members[std::size_t(i)];
        // Fibers start only in scheduler.run, after every session exists. Each fiber stores its
        // exit code and turns its display line into the outcome.
        scheduler.add([&member, &display, i] {
            member.code = member.session->exec();
            display.finished(i, member.resultText());
        });
    }
    scheduler.run();

    QList<int> codes;
    for (const std::unique_ptr<Member>& member : members) {
        codes << member->code;
        // With --json each port gives one compact object on a line of its own, in fleet order.
        if (run.json) {
            console.out.write(QJsonDocument(member->resultObject()).toJson(QJsonDocument::Compact) + '\n');
            continue;
        }
        QString text;
        const QString printed = QString::fromUtf8(member->out.written());
        // Without --json, every non-empty output line is named by its port, followed by the port's
        // result line.
        for (const QString& line : printed.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            text += member->label + QStringLiteral(": ") + line + QLatin1Char('\n');
        text += member->label + QStringLiteral(": ") + member->resultText() + QLatin1Char('\n');
        console.out.write(text.toUtf8());
    }
    // The cores end before the store they wrote to.
    members.clear();
    return WorstExitCode(codes);
}

} // namespace hdv::cli
