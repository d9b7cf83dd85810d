#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <unistd.h>

namespace hdv::emu::test {

/// Runs the event loop until `done` holds or the timeout passes; returns whether it holds.
/// Pseudo-terminal traffic is asynchronous, so tests wait for what they expect instead of sleeping.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    check.setInterval(5);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    check.start();
    loop.exec();
    return done();
}

/// Lets everything that is already queued (posted events, ready notifiers) run once more.
inline void drainEvents() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

/// The program's end of the line, opened with plain POSIX calls so that emulator tests depend on
/// nothing but the emulator.
class ProgramEnd {
public:
    explicit ProgramEnd(const QString& path) {
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }
    ~ProgramEnd() { close(); }
    ProgramEnd(const ProgramEnd&) = delete;
    ProgramEnd& operator=(const ProgramEnd&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    void close() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    bool write(const QByteArray& bytes) {
        qsizetype done = 0;
        QDeadlineTimer deadline(5000);
        while (done < bytes.size() && !deadline.hasExpired()) {
            const auto count =
                ::write(m_fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
            if (count > 0)
                done += count;
            else if (count < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            else
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return done == bytes.size();
    }

    /// Reads until `count` bytes have come (or the timeout passed), keeping the event loop running so
    /// that an emulator in the same thread can deliver them.
    QByteArray read(qsizetype count, int timeoutMs = 5000) {
        QByteArray bytes;
        QDeadlineTimer deadline(timeoutMs);
        while (bytes.size() < count && !deadline.hasExpired()) {
            char buffer[4096];
            const auto got = ::read(m_fd, buffer, sizeof buffer);
            if (got > 0) {
                bytes.append(buffer, got);
                continue;
            }
            if (got == 0 || (errno != EAGAIN && errno != EINTR))
                break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            pollfd ready{m_fd, POLLIN, 0};
            ::poll(&ready, 1, 5);
        }
        return bytes;
    }

    /// Whether the far end has gone: the line reports a hang-up.
    bool hungUp() const {
        pollfd line{m_fd, POLLIN, 0};
        return ::poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR)) != 0;
    }

private:
    int m_fd = -1;
};

/// Every byte value once, 0x00 to 0xFF.
inline QByteArray allByteValues() {
    QByteArray bytes(256, '\0');
    for (int i = 0; i < 256; ++i)
        bytes[i] = static_cast<char>(i);
    return bytes;
}

} // namespace hdv::emu::test
