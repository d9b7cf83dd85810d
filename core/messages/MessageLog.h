#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

namespace hdv {

/// What a message tells the operator, so that it can be told apart at a glance.
enum class MessageKind { Error, Note, TaskDone };

/// One message as the operator saw it in the error frame.
struct LoggedMessage {
    QDateTime time;
    QString title;
    QString text;
    MessageKind kind = MessageKind::Error;
    bool operator==(const LoggedMessage&) const = default;
};

/// Every message the error frame has shown, oldest first, so that one that has gone from the frame can be
/// read again. The log is bounded: the oldest entries give way beyond kCapacity.
class MessageLog {
public:
    static constexpr qsizetype kCapacity = 2000;

    /// A message the error frame showed, of the kind its title names (see KindOf).
    void add(const QDateTime& time, const QString& title, const QString& text);
    void add(const QDateTime& time, const QString& title, const QString& text, MessageKind kind);
    const QList<LoggedMessage>& entries() const { return m_entries; }
    /// The most recent message, or null when there is none.
    const LoggedMessage* latest() const { return m_entries.isEmpty() ? nullptr : &m_entries.last(); }
    void clear();

    /// Called after every change (a message added, the log cleared).
    void setListener(std::function<void()> listener) { m_listener = std::move(listener); }

    /// The kind of a message by its title: the device's confirmations are done tasks, the operator's own
    /// cancels notes, everything else an error.
    static MessageKind KindOf(const QString& title, const QString& text);
    static QString KindName(MessageKind kind);
    /// One line per message: time, kind, title and text, tab-separated; line breaks inside a text become
    /// " / ".
    static QString AsText(const QList<LoggedMessage>& entries);

private:
    QList<LoggedMessage> m_entries;
    std::function<void()> m_listener;
};

} // namespace hdv
