/*
 * Keeps the bounded, folding log of messages and actions and renders its entries as text. add
 * either folds a message into the last entry or appends a new one, trimming the oldest past
 * kCapacity; add and clear both raise the revision and then call the listener, so a viewer redraws
 * after each change. The LoggedMessage helpers build the kind and repeat texts that AsText puts
 * into each tab-separated line.
 */
#include "core/messages/MessageLog.h"

#include <QRegularExpression>

namespace hdv {

QString LoggedMessage::repeats() const {
    if (count <= 1)
        return {};
    // The date appears only when a run crosses midnight: a run from 23:59:50 to 00:00:10 shows
    // full dates at both ends, while one from 14:02:10 to 14:08:11 shows times alone.
    const QString format =
        time.date() == lastTime.date() ? QStringLiteral("HH:mm:ss") : QStringLiteral("yyyy-MM-dd HH:mm:ss");
    return QStringLiteral("\u00d7 %1, %2 to %3")
        .arg(count)
        .arg(time.toString(format), lastTime.toString(format));
}

QString LoggedMessage::sourceText() const {
    if (!source)
        return {};
    return client.isEmpty() ? ActionSourceName(*source)
                            : ActionSourceName(*source) + QLatin1Char(' ') + client;
}

QString LoggedMessage::kindText() const {
    const QString name = MessageLog::KindName(kind);
    return source ? name + QStringLiteral(" (") + sourceText() + QLatin1Char(')') : name;
}

void MessageLog::add(const QDateTime& time, const QString& title, const QString& text, MessageKind kind,
                     std::optional<ActionSource> source, const QString& client) {
    LoggedMessage* last = m_entries.isEmpty() ? nullptr : &m_entries.last();
    // Only the latest entry is compared, so an identical message with another one between them
    // starts a new entry rather than folding.
    if (last && last->title == title && last->text == text && last->kind == kind && last->source == source &&
        last->client == client) {
        ++last->count;
        last->lastTime = time;
    } else {
        m_entries.append({time, title, text, kind, source, 1, time, client});
        ++m_started;
        // Trimming follows the append: with 2000 entries kept, the 2001st removes exactly one, the
        // oldest.
        if (m_entries.size() > kCapacity)
            m_entries.remove(0, m_entries.size() - kCapacity);
    }
    ++m_revision;
    if (m_listener)
        m_listener();
}

void MessageLog::clear() {
    m_entries.clear();
    ++m_revision;
    if (m_listener)
        m_listener();
}

QString MessageLog::KindName(MessageKind kind) {
    switch (kind) {
    case MessageKind::Error:
        return QStringLiteral("error");
    case MessageKind::Note:
        return QStringLiteral("note");
    case MessageKind::TaskDone:
        return QStringLiteral("task done");
    case MessageKind::Action:
        return QStringLiteral("action");
    }
    return {};
}

QString MessageLog::AsText(const QList<LoggedMessage>& entries) {
    // \r\n is tried before \r and \n, so a Windows line break becomes one " / " rather than two.
    static const QRegularExpression lineBreaks(QStringLiteral("\\r\\n|\\r|\\n"));
    QString out;
    for (const LoggedMessage& m : entries) {
        QString text = m.text;
        text.replace(lineBreaks, QStringLiteral(" / "));
        if (m.count > 1)
            text += QStringLiteral(" (") + m.repeats() + QLatin1Char(')');
        out += m.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('\t') + m.kindText() +
               QLatin1Char('\t') + m.title + QLatin1Char('\t') + text + QLatin1Char('\n');
    }
    return out;
}

} // namespace hdv
