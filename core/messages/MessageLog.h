#pragma once

#include "core/state/ActionSource.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace hdv {

/// What a message tells the operator, so that it can be told apart at a glance. An action is something
/// done to the device (TAKE, a slot change, a download) or its outcome, with who asked for it.
enum class MessageKind { Error, Note, TaskDone, Action };

/// One message as the operator saw it, or one run of identical messages in a row, folded into one entry.
struct LoggedMessage {
    QDateTime time;
    QString title;
    QString text;
    MessageKind kind = MessageKind::Error;
    /// Who asked, for an action.
    std::optional<ActionSource> source;
    /// How many identical messages in a row this entry stands for, and when the last of them came.
    int count = 1;
    QDateTime lastTime;
    /// Which one of its kind asked, where there are many (an interface client: "127.0.0.1:53122").
    QString client;

    /// "× 37, 14:02:10 to 14:08:11" for a folded entry; empty for a single message.
    QString repeats() const;
    /// The kind as the log shows it: "action (operator)", "action (api 127.0.0.1:53122)".
    QString kindText() const;
    /// Who asked, as the logs name them: "operator", "api 127.0.0.1:53122"; empty when no one did.
    QString sourceText() const;
    bool operator==(const LoggedMessage&) const = default;
};

/// Every message the error frame has shown and every action, oldest first, so that one that has gone from
/// the frame can be read again and one can read back what was done when. Identical messages in a row are
/// folded into one entry with their count, so a flood of the same fault does not bury the rest. The log is
/// bounded: the oldest entries give way beyond kCapacity.
class MessageLog {
public:
    static constexpr qsizetype kCapacity = 2000;

    void add(const QDateTime& time, const QString& title, const QString& text, MessageKind kind,
             std::optional<ActionSource> source = std::nullopt, const QString& client = {});
    const QList<LoggedMessage>& entries() const { return m_entries; }
    /// The most recent entry, or null when there is none.
    const LoggedMessage* latest() const { return m_entries.isEmpty() ? nullptr : &m_entries.last(); }
    /// Entries ever started (a folded repeat starts none); with entries().size() it tells how many of the
    /// oldest gave way.
    quint64 startedCount() const { return m_started; }
    /// Goes up with every change, a fold included.
    quint64 revision() const { return m_revision; }
    void clear();

    /// Called after every change (a message added or folded, the log cleared).
    void setListener(std::function<void()> listener) { m_listener = std::move(listener); }

    static QString KindName(MessageKind kind);
    /// One line per entry: time, kind, title and text, tab-separated; line breaks inside a text become
    /// " / "; a folded entry ends with its count and times.
    static QString AsText(const QList<LoggedMessage>& entries);

private:
    QList<LoggedMessage> m_entries;
    quint64 m_started = 0;
    quint64 m_revision = 0;
    std::function<void()> m_listener;
};

} // namespace hdv
