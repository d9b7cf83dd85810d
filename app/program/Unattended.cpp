/*
 * Serves a program with no window: UnattendedOperator writes each question or message to a stream
 * and declines it, JournalWriter copies new message-log entries to a stream, and
 * TerminationSignals turns SIGTERM, SIGINT and SIGHUP into a quit of the event loop. Output lines
 * carry a journal priority prefix and are folded to one line each by line(). A caught signal goes
 * from the handler as one byte through a socket pair to a notifier on the event loop.
 */
#include "app/program/Unattended.h"

#include "core/messages/MessageLog.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace hdv {
namespace {

/// The write end of the signal pipe; the handler may only touch this.
int g_signalWrite = -1;

void onTerminationSignal(int signal) {
    // Only the signal number's byte is sent; the notifier side keeps it as received().
    const unsigned char byte = static_cast<unsigned char>(signal);
    // Nothing can be done in a handler if the write fails; the loop then goes on until killed.
    [[maybe_unused]] const ssize_t written = ::write(g_signalWrite, &byte, 1);
}

QByteArray line(const QString& text) {
    // One entry, one line: the journal splits lines into entries of their own.
    QString flat = text;
    // "a\r\nb\nc" becomes "a b c"; CRLF is replaced first, so no stray carriage return is left
    // behind.
    flat.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return flat.trimmed().toUtf8();
}

} // namespace

bool UnattendedOperator::askOkCancel(const QString& text, const QString& title) {
    std::fprintf(m_out, "<5>%s: %s (declined: no operator)\n", line(title).constData(),
                 line(text).constData());
    std::fflush(m_out);
    return false;
}

void UnattendedOperator::message(const QString& text, const QString& title) {
    std::fprintf(m_out, "<6>%s: %s\n", line(title).constData(), line(text).constData());
    std::fflush(m_out);
}

std::optional<QString> UnattendedOperator::enterData(const QString& question, const QString&) {
    std::fprintf(m_out, "<5>%s (cancelled: no operator)\n", line(question).constData());
    std::fflush(m_out);
    return std::nullopt;
}

JournalWriter::JournalWriter(MessageLog& log, std::FILE* out)
    : m_log(log), m_out(out), m_seen(log.startedCount()) {
    m_log.setListener([this] { written(); });
}

JournalWriter::~JournalWriter() {
    m_log.setListener({});
}

void JournalWriter::written() {
    const QList<LoggedMessage>& entries = m_log.entries();
    // startedCount counts every entry begun, entries() only those kept, so the new count is capped
    // at the list's size: seen 3, count 5, ten kept gives the last two.
    const qsizetype fresh =
        qsizetype(std::min<quint64>(m_log.startedCount() - m_seen, quint64(entries.size())));
    m_seen = m_log.startedCount();
    for (qsizetype i = entries.size() - fresh; i < entries.size(); ++i) {
        const LoggedMessage& m = entries[i];
        const char* priority = m.kind == MessageKind::Error    ? "<3>"
                               : m.kind == MessageKind::Action ? "<5>"
                                                               : "<6>";
        const QString source =
            m.source ? QStringLiteral(" (") + m.sourceText() + QLatin1Char(')') : QString();
        std::fprintf(m_out, "%s%s\n", priority,
                     line(m.title + QStringLiteral(": ") + m.text + source).constData());
    }
    std::fflush(m_out);
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    int* pair = m_pair;
    // Index 0 becomes the handler's write end and index 1 the notifier's read end; CLOEXEC keeps
    // both from programs started later.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        std::perror("hdvistrel: the termination signals cannot be caught");
        return;
    }
    g_signalWrite = pair[0];
    auto* notifier = new QSocketNotifier(pair[1], QSocketNotifier::Read, this);
    m_notifier = notifier;
    connect(notifier, &QSocketNotifier::activated, this, [this, notifier, fd = pair[1]] {
        unsigned char byte = 0;
        // Only the first signal is kept; the notifier is then disabled, so later bytes stay
        // unread.
        if (::read(fd, &byte, 1) == 1 && m_received == 0)
            m_received = byte;
        notifier->setEnabled(false);
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
    m_installed = true;
}

TerminationSignals::~TerminationSignals() {
    struct sigaction action {};
    // The defaults come back before the write end is cleared, so a signal after this ends the
    // process instead of writing to -1.
    action.sa_handler = SIG_DFL;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
    g_signalWrite = -1;
    // The notifier goes before the socket it watches.
    delete m_notifier;
    for (int fd : m_pair)
        if (fd >= 0)
            ::close(fd);
}

} // namespace hdv
