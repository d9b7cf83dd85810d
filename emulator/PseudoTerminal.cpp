/*
 * Opens a POSIX pseudo-terminal pair, sets its slave end to raw 9600 baud and then serves
 * non-blocking reads, writes and a pending-byte count on the master. open() must succeed before
 * any I/O call does anything. Every failure inside open() goes through fail(), which records the
 * errno text and closes both ends, so a failed open leaves the object closed. close() resets both
 * descriptors to -1, so calling it again, or from the destructor, closes nothing twice.
 */
#include "emulator/PseudoTerminal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace hdv::emu {

PseudoTerminal::~PseudoTerminal() {
    close();
}

// The message is built before close() runs, so it reports the errno of the failing call rather
// than one that ::close might set. Returning false lets each step in open() end with a single
// `return fail(...)`.
bool PseudoTerminal::fail(const char* what) {
    m_error = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
    close();
    return false;
}

bool PseudoTerminal::open() {
    // A second open() first releases any earlier pair and clears its slave path.
    close();
    m_error.clear();
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return fail("posix_openpt");
    // grantpt and unlockpt must both succeed before the slave device can be opened by its name.
    if (::grantpt(m_master) != 0)
        return fail("grantpt");
    if (::unlockpt(m_master) != 0)
        return fail("unlockpt");
    const int flags = ::fcntl(m_master, F_GETFL);
    // The existing status flags are read first and kept, so only O_NONBLOCK is added; reads and
    // writes then return EAGAIN instead of blocking the caller.
    if (flags < 0 || ::fcntl(m_master, F_SETFL, flags | O_NONBLOCK) != 0)
        return fail("fcntl");
    if (::fcntl(m_master, F_SETFD, FD_CLOEXEC) != 0)
        return fail("fcntl");

    char name[128] = {};
    // ptsname_r writes into the local buffer and fails if the name does not fit in its 128 bytes.
    if (::ptsname_r(m_master, name, sizeof name) != 0)
        return fail("ptsname");
    m_slavePath = QString::fromLocal8Bit(name);

    // This descriptor stays open until close() and is never read.
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_slave < 0)
        return fail("open slave");
    termios settings{};
    if (::tcgetattr(m_slave, &settings) != 0)
        return fail("tcgetattr");
    ::cfmakeraw(&settings);
    // A real line has no modem-control meaning here; CLOCAL keeps the slave from waiting for a carrier.
    settings.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&settings, B9600);
    ::cfsetospeed(&settings, B9600);
    // TCSANOW applies the raw settings at once.
    if (::tcsetattr(m_slave, TCSANOW, &settings) != 0)
        return fail("tcsetattr");
    return true;
}

void PseudoTerminal::close() {
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    m_slave = -1;
    m_master = -1;
    m_slavePath.clear();
}

// The buffer grows by maxBytes before the read and shrinks to the bytes actually read: with 10
// bytes already in `into`, maxBytes 64 and 5 bytes read, it grows to 74 and ends at 15. A read
// interrupted by a signal is retried. A return of 0 counts as failure and is reported with the EIO
// text.
PseudoTerminal::ReadStatus PseudoTerminal::read(QByteArray& into, qint64 maxBytes) {
    if (m_master < 0 || maxBytes <= 0)
        return ReadStatus::NothingWaiting;
    const qsizetype start = into.size();
    into.resize(start + maxBytes);
    ssize_t count = 0;
    do {
        count = ::read(m_master, into.data() + start, static_cast<size_t>(maxBytes));
    } while (count < 0 && errno == EINTR);
    into.resize(start + (count > 0 ? count : 0));
    if (count > 0)
        return ReadStatus::Data;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return ReadStatus::NothingWaiting;
    m_error = QStringLiteral("read: %1").arg(QString::fromLocal8Bit(std::strerror(count < 0 ? errno : EIO)));
    return ReadStatus::Failed;
}

// FIONREAD asks the kernel how many bytes wait on the master; a closed object or a failing ioctl
// gives 0.
qint64 PseudoTerminal::waiting() const {
    int count = 0;
    if (m_master < 0 || ::ioctl(m_master, FIONREAD, &count) != 0)
        return 0;
    return count;
}

// The write may be partial, so the caller must retry with the remainder. A full buffer gives 0
// rather than -1, and an interrupted write is retried.
qint64 PseudoTerminal::write(const char* data, qint64 size) {
    if (m_master < 0)
        return -1;
    ssize_t count = 0;
    do {
        count = ::write(m_master, data, static_cast<size_t>(size));
    } while (count < 0 && errno == EINTR);
    if (count >= 0)
        return count;
    if (errno == EAGAIN || errno == EWOULDBLOCK)
        return 0;
    m_error = QStringLiteral("write: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    return -1;
}

} // namespace hdv::emu
