#include "emulator/DeviceEmulator.h"

#include "core/text/ByteText.h"
#include "emulator/Responder.h"

#include <QIODevice>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace hdv::emu {

namespace {
// More than the pseudo-terminal ever holds, so one read empties it.
constexpr qint64 kReadBlock = 64 * 1024;
// How often paced reading looks again; short enough that arrival times stay close to a real line's.
constexpr int kPacingStepMs = 10;
} // namespace

DeviceEmulator::DeviceEmulator(QObject* parent) : QObject(parent), m_pacingTimer(new QTimer(this)) {
    m_pacingTimer->setSingleShot(true);
    m_pacingTimer->setInterval(kPacingStepMs);
    connect(m_pacingTimer, &QTimer::timeout, this, &DeviceEmulator::resumeReading);
}

DeviceEmulator::~DeviceEmulator() {
    close();
}

bool DeviceEmulator::open() {
    close();
    if (!m_pty.open())
        return false;
    m_received.clear();
    m_sent.clear();
    restartLine();
    m_readNotifier = new QSocketNotifier(m_pty.masterDescriptor(), QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &DeviceEmulator::readMaster);
    m_writeNotifier = new QSocketNotifier(m_pty.masterDescriptor(), QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &DeviceEmulator::flushOutput);
    return true;
}

void DeviceEmulator::close() {
    m_pacingTimer->stop();
    // close() may run from inside a notifier's own activation (a responder that vanishes mid-command),
    // so the notifiers are switched off before the descriptor goes and deleted only later.
    for (QSocketNotifier** notifier : {&m_readNotifier, &m_writeNotifier}) {
        if (*notifier) {
            (*notifier)->setEnabled(false);
            (*notifier)->deleteLater();
            *notifier = nullptr;
        }
    }
    m_pendingOutput.clear();
    m_pty.close();
}

void DeviceEmulator::setLogDevice(QIODevice* device) {
    if (!device) {
        m_log = nullptr;
        return;
    }
    m_log = [device = QPointer<QIODevice>(device)](const QString& line) {
        if (device)
            device->write(line.toLatin1() + '\n');
    };
}

void DeviceEmulator::setReadPacing(int bytesPerSecond) {
    m_pacing = std::max(0, bytesPerSecond);
    restartLine();
    if (m_pacing == 0)
        resumeReading();
}

void DeviceEmulator::restartLine() {
    // After an idle spell the line has a small burst ready only: a real line delivers a byte every 1/rate
    // seconds, and a saved-up credit would let a transfer that starts after a pause run faster than the
    // line. Two steps' worth, which is also the most read at once, so that bytes trickle in as on a line.
    const int burst = std::max(1, int(2.0 * m_pacing * kPacingStepMs / 1000.0));
    m_line = LineCredit(m_pacing, burst);
    m_lineClock.start();
    m_line.restart(m_lineClock.nsecsElapsed());
}

qint64 DeviceEmulator::readAllowance() {
    if (m_pacing == 0)
        return kReadBlock;
    return m_line.allowance(m_lineClock.nsecsElapsed());
}

void DeviceEmulator::resumeReading() {
    if (m_readNotifier)
        m_readNotifier->setEnabled(true);
}

void DeviceEmulator::readMaster() {
    const qint64 allowed = readAllowance();
    if (allowed <= 0) {
        m_readNotifier->setEnabled(false);
        m_pacingTimer->start();
        return;
    }
    QByteArray chunk;
    if (m_pty.read(chunk, allowed) == PseudoTerminal::ReadStatus::Failed) {
        failLine();
        return;
    }
    if (chunk.isEmpty())
        return;
    if (m_pacing > 0) {
        m_line.taken(chunk.size(), m_pty.waiting() == 0);
        if (m_line.allowance(m_lineClock.nsecsElapsed()) < 1) {
            m_readNotifier->setEnabled(false);
            m_pacingTimer->start();
        }
    }
    m_received += chunk;
    logLine("<< ", chunk);
    onBytes(chunk);
    Q_EMIT bytesReceived(chunk);
}

void DeviceEmulator::onBytes(const QByteArray& chunk) {
    if (m_responder)
        m_responder->onBytes(chunk, *this);
}

bool DeviceEmulator::send(const QByteArray& bytes) {
    if (!isOpen())
        return false;
    if (bytes.isEmpty())
        return true;
    m_sent += bytes;
    logLine(">> ", bytes);
    m_pendingOutput += bytes;
    flushOutput();
    if (!isOpen())
        return false;
    Q_EMIT bytesSent(bytes);
    return true;
}

void DeviceEmulator::flushOutput() {
    while (!m_pendingOutput.isEmpty()) {
        const qint64 written = m_pty.write(m_pendingOutput.constData(), m_pendingOutput.size());
        if (written < 0) {
            failLine();
            return;
        }
        if (written == 0)
            break;
        m_pendingOutput.remove(0, written);
    }
    // The terminal's buffer is full while the program does not read; the rest goes when it has room.
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_pendingOutput.isEmpty());
}

void DeviceEmulator::failLine() {
    const QString description = m_pty.errorString();
    close();
    Q_EMIT lineFailed(description);
}

void DeviceEmulator::logLine(const char* direction, const QByteArray& bytes) {
    if (m_log)
        m_log(QLatin1String(direction) + VisibleBytes(bytes));
}

} // namespace hdv::emu
