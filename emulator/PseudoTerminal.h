#pragma once

#include <QByteArray>
#include <QString>

namespace hdv::emu {

/// The device's end of a POSIX pseudo-terminal. The program opens slavePath() as its serial port;
/// the device reads and writes the master side.
///
/// The slave is set to raw mode (no echo, no CR/LF translation, no flow-control characters, no
/// signal characters), so every byte value 0..255 passes unchanged in both directions. This object
/// keeps a slave descriptor of its own open for its whole life and never reads it: without one, the
/// master reports EIO and hang-up continuously whenever the program has closed its port, which it does
/// every time it re-opens.
class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    /// Creates a new pair; false (with errorString()) when the system has none to give.
    bool open();
    /// Closes both ends; the program's open port sees a hang-up and the device path disappears.
    void close();
    bool isOpen() const { return m_master >= 0; }

    QString slavePath() const { return m_slavePath; }
    /// Non-blocking master descriptor, for a readiness notifier.
    int masterDescriptor() const { return m_master; }
    QString errorString() const { return m_error; }

    enum class ReadStatus { Data, NothingWaiting, Failed };
    /// Appends up to maxBytes of what the program has written to `into`.
    ReadStatus read(QByteArray& into, qint64 maxBytes);
    /// The bytes the program has written that are not read yet (0 when unknown).
    qint64 waiting() const;
    /// Writes as much as the pseudo-terminal takes now; the count written, or -1 on failure.
    qint64 write(const char* data, qint64 size);

private:
    bool fail(const char* what);

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QString m_error;
};

} // namespace hdv::emu
