#pragma once

#include "support/EventLoopWait.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <unistd.h>

namespace hdv::emu::test {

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
                hdv::test::runEventsUntil([this] { return writable(); }, 10);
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
            hdv::test::runEventsUntil([this] { return readable(); }, 10);
        }
        return bytes;
    }

    /// Whether the far end has gone: the line reports a hang-up.
    bool hungUp() const {
        pollfd line{m_fd, POLLIN, 0};
        return ::poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR)) != 0;
    }

private:
    bool ready(short events) const {
        pollfd line{m_fd, events, 0};
        return ::poll(&line, 1, 0) > 0;
    }
    bool readable() const { return ready(POLLIN); }
    bool writable() const { return ready(POLLOUT); }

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
