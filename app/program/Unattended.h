#pragma once

#include "core/Operator.h"

#include <QObject>
#include <QString>
#include <cstdio>

namespace hdv {

class MessageLog;

/// The operator of a program that runs without a window (`hdvistrel --headless`): no one is there to
/// answer, so every question is declined and every dialog cancelled, and the messages a dialog would show go
/// to standard error. Nothing waits for a person.
class UnattendedOperator final : public Operator, public Shell {
public:
    explicit UnattendedOperator(std::FILE* out = stderr) : m_out(out) {}
    bool askOkCancel(const QString& text, const QString& title) override;
    void message(const QString& text, const QString& title) override;
    std::optional<QString> enterData(const QString& question, const QString& initialText = {}) override;
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    void beep() override {}
    void showSplash() override {}
    bool openDocument(const QString&) override { return false; }
    bool startProgram(const QString&, const QStringList&) override { return false; }

private:
    std::FILE* m_out;
};

/// Writes each new entry of the message log to a stream as one line in the journal's style: a priority
/// prefix ("<3>" an error, "<5>" an action, "<6>" anything else), the title, the text and who asked.
/// Folded repeats are written again with their count only every so often, so a flood stays a trickle.
class JournalWriter {
public:
    JournalWriter(MessageLog& log, std::FILE* out = stderr);
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

private:
    void written();

    MessageLog& m_log;
    std::FILE* m_out;
    quint64 m_seen = 0;
};

/// SIGTERM, SIGINT and SIGHUP end the event loop (QCoreApplication::quit) instead of the process, so the
/// program's unload step runs. The handler only writes a byte into a socket pair; the event loop reads it.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    /// False when the signals could not be caught (the reason is on standard error).
    bool installed() const { return m_installed; }
    /// The signal that ended the run, or 0.
    int received() const { return m_received; }

private:
    bool m_installed = false;
    int m_received = 0;
    int m_pair[2] = {-1, -1};
    QObject* m_notifier = nullptr;
};

} // namespace hdv
