#pragma once

#include <QByteArray>
#include <QList>

namespace hdv::emu {

/// One command as the device recognised it: the mnemonic without separators ("AFR", "ANI", "WK",
/// "BGW") and its parameter exactly as it came (one binary byte, two digits, or a payload).
struct Command {
    QByteArray mnemonic;
    QByteArray parameter;
    bool operator==(const Command&) const = default;
};

/// Cuts the byte stream from the program into commands. Commands carry no framing: a mnemonic is
/// followed by a parameter of a length fixed by the mnemonic, and the tail of spaces (or a leading
/// run of spaces) is simply skipped. Parameters are taken by position, never by looking for spaces,
/// because a binary parameter may itself be a space, 0x00 or 0xFF. Bytes that begin no known command
/// are skipped one at a time, so noise costs at most the bytes it occupies.
///
/// Transfers that carry raw data are framed here too, so that image bytes never pass for commands:
/// "ALD" takes the next 2048 bytes; "BGW" takes everything up to six 0xFF bytes followed by
/// "end of transfer".
class CommandParser {
public:
    /// Appends the chunk and returns every command it completed, in order. A command whose bytes have
    /// not all arrived stays pending until a later chunk completes it.
    QList<Command> feed(const QByteArray& chunk);

    /// Bytes held back as the possible beginning of a command.
    qsizetype pending() const { return m_buffer.size(); }
    void reset();

    /// Image data beyond this size without an end marker is cut off and handed on as it is.
    static constexpr qsizetype kMaxImageBytes = 2 * 4096 * 4096 + 4;
    static const QByteArray& imageEndMarker();

private:
    enum class Outcome { Complete, NeedMore, NoMatch };
    struct Match {
        Outcome outcome;
        qsizetype length = 0;
        Command command;
    };
    Match matchAt(qsizetype pos);
    Match matchImage(qsizetype pos, qsizetype dataStart);

    QByteArray m_buffer;
    // Where the search for the image end marker resumes, counted from the pending command's start, so
    // a long image is scanned once and not again with every chunk.
    qsizetype m_imageScanFrom = 0;
};

} // namespace hdv::emu
