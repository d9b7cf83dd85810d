#include "core/messages/MessageLog.h"

#include <QRegularExpression>

namespace hdv {

void MessageLog::add(const QDateTime& time, const QString& title, const QString& text) {
    add(time, title, text, KindOf(title, text));
}

void MessageLog::add(const QDateTime& time, const QString& title, const QString& text, MessageKind kind) {
    m_entries.append({time, title, text, kind});
    if (m_entries.size() > kCapacity)
        m_entries.remove(0, m_entries.size() - kCapacity);
    if (m_listener)
        m_listener();
}

void MessageLog::clear() {
    m_entries.clear();
    if (m_listener)
        m_listener();
}

MessageKind MessageLog::KindOf(const QString& title, const QString& text) {
    if (title == QLatin1String("Task Done"))
        return MessageKind::TaskDone;
    if (text.contains(QLatin1String("aborted by user"), Qt::CaseInsensitive))
        return MessageKind::Note;
    return MessageKind::Error;
}

QString MessageLog::KindName(MessageKind kind) {
    switch (kind) {
    case MessageKind::Error:
        return QStringLiteral("error");
    case MessageKind::Note:
        return QStringLiteral("note");
    case MessageKind::TaskDone:
        return QStringLiteral("task done");
    }
    return {};
}

QString MessageLog::AsText(const QList<LoggedMessage>& entries) {
    static const QRegularExpression lineBreaks(QStringLiteral("\\r\\n|\\r|\\n"));
    QString out;
    for (const LoggedMessage& m : entries) {
        QString text = m.text;
        text.replace(lineBreaks, QStringLiteral(" / "));
        out += m.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('\t') + KindName(m.kind) +
               QLatin1Char('\t') + m.title + QLatin1Char('\t') + text + QLatin1Char('\n');
    }
    return out;
}

} // namespace hdv
