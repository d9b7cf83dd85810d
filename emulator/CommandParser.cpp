/*
 * Cuts the incoming bytes into commands by trying each row of a fixed table of mnemonics at the
 * current position. feed() appends a chunk to the buffer and calls matchAt() at each position in
 * turn. A complete match is taken and skipped, a position that begins no command is dropped one
 * byte at a time, and a possible but unfinished command stops the scan so its bytes wait for the
 * next chunk. matchImage() handles the one transfer without a fixed length and keeps in
 * m_imageScanFrom how far the end marker has already been searched.
 */
#include "emulator/CommandParser.h"

#include <QByteArrayView>

#include <algorithm>
#include <array>

namespace hdv::emu {

namespace {

// How the parameter after a mnemonic is measured. Each shape decides between a complete match,
// waiting for more bytes and rejecting the position.
enum class Shape {
    Bare,     // nothing after the mnemonic
    Byte,     // one binary byte
    Decimal2, // two decimal digits
    Hex2,     // two hexadecimal digits
    Sign,     // '+' or '-'
    UpToZ,    // a field list closed by 'Z', at most `size` bytes
    Fixed,    // exactly `size` bytes that `valid` accepts
    Raw,      // exactly `size` bytes of data
    Image,    // data up to the image end marker
};

using Validator = bool (*)(QByteArrayView);

// One table row. text is matched literally, so "ANI," must include its comma, while the reported
// name is "ANI" without it.
struct Form {
    const char* text; // what the line carries
    const char* name; // the mnemonic reported
    Shape shape;
    qsizetype size = 0;
    Validator valid = nullptr;
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

constexpr char kFF = '\xFF';

// Seconds, minutes, hours, day, month, year, "0" and the weekday as digits, a space, four 0xFF.
bool validClock(QByteArrayView p) {
    // The first 14 bytes must be digits and byte 14 a space. The caller passes exactly kClockSize
    // bytes, so the 0xFF test covers bytes 15 to 18.
    for (qsizetype i = 0; i < 14; ++i)
        if (!isDigit(p[i]))
            return false;
    return p[14] == ' ' && std::all_of(p.begin() + 15, p.end(), [](char c) { return c == kFF; });
}

// Four blocks of 20 entries of four bytes (block, high, block, low), two blocks of 20 entries of two
// bytes (block, value), four 0xFF. Checking the block numbers is what tells a table from noise.
bool validTimingTable(QByteArrayView p) {
    qsizetype at = 0;
    // Block numbers 0 to 5 are compared with the raw byte values 0 to 5. In blocks 0 to 3, the
    // third byte of each entry must repeat the block number as well.
    for (char block = 0; block < 6; ++block) {
        const qsizetype width = block < 4 ? 4 : 2;
        for (int entry = 0; entry < 20; ++entry, at += width) {
            if (p[at] != block || (width == 4 && p[at + 2] != block))
                return false;
        }
    }
    // After 4*20*4 + 2*20*2 = 400 bytes, only the four trailing bytes of the 404 remain, and all
    // of them must be 0xFF.
    return std::all_of(p.begin() + at, p.end(), [](char c) { return c == kFF; });
}

constexpr qsizetype kClockSize = 19;
constexpr qsizetype kTimingSize = 4 * 80 + 2 * 40 + 4;
constexpr qsizetype kMonochromeLogoSize = 2048;

// matchAt returns on the first row whose text the buffer starts with. A row must therefore never
// follow a row whose text is its prefix, or it could never be reached.
const std::array kForms{
    Form{"AT0", "AT0", Shape::Bare},
    Form{"AT1", "AT1", Shape::Bare},
    Form{"ATT", "ATT", Shape::Bare},
    Form{"ATN", "ATN", Shape::Bare},
    Form{"ATP", "ATP", Shape::Bare},
    Form{"ART", "ART", Shape::Bare},
    Form{"ARS", "ARS", Shape::Bare},
    Form{"ARC", "ARC", Shape::Bare},
    Form{"ARM", "ARM", Shape::Bare},
    Form{"ASS", "ASS", Shape::Bare},
    Form{"ASI", "ASI", Shape::Bare},
    Form{"ACI", "ACI", Shape::Bare},
    Form{"ACM", "ACM", Shape::Bare},
    Form{"SP", "SP", Shape::Bare},
    Form{"AFR", "AFR", Shape::Byte},
    Form{"AFL", "AFL", Shape::Byte},
    Form{"AIR", "AIR", Shape::Byte},
    Form{"APA", "APA", Shape::Byte},
    Form{"API", "API", Shape::Byte},
    Form{"AHP", "AHP", Shape::Hex2},
    Form{"AVP", "AVP", Shape::Hex2},
    Form{"AJ", "AJ", Shape::Decimal2},
    Form{"ACT", "ACT", Shape::Decimal2},
    Form{"ANI,", "ANI", Shape::Hex2},
    Form{"WK,", "WK", Shape::Hex2},
    Form{"ALD", "ALD", Shape::Raw, kMonochromeLogoSize},
    Form{"AGP", "AGP", Shape::UpToZ, 16},
    Form{"ASC", "ASC", Shape::UpToZ, 48},
    Form{"ASO", "ASO", Shape::Sign},
    Form{"BGE", "BGE", Shape::Bare},
    Form{"BGS", "BGS", Shape::Bare},
    Form{"BGU", "BGU", Shape::Bare},
    Form{"BGW", "BGW", Shape::Image},
    Form{"BGC", "BGC", Shape::Fixed, kClockSize, validClock},
    Form{"BGT", "BGT", Shape::Fixed, kTimingSize, validTimingTable},
};

} // namespace

const QByteArray& CommandParser::imageEndMarker() {
    // Six 0xFF bytes followed by the text, 21 bytes in all, built once on the first call.
    static const QByteArray marker = QByteArray(6, kFF) + "end of transfer";
    return marker;
}

void CommandParser::reset() {
    m_buffer.clear();
    // The scan offset is cleared with the buffer, so an offset left from one image cannot skip
    // data of the next.
    m_imageScanFrom = 0;
}

QList<Command> CommandParser::feed(const QByteArray& chunk) {
    m_buffer += chunk;
    QList<Command> commands;
    qsizetype pos = 0;
    while (pos < m_buffer.size()) {
        Match match = matchAt(pos);
        // An unfinished command keeps every byte from pos onwards in the buffer. Only the bytes
        // before it count as consumed.
        if (match.outcome == Outcome::NeedMore)
            break;
        // Any outcome other than NeedMore means no image is pending at this position, so a saved
        // scan offset no longer applies.
        m_imageScanFrom = 0;
        if (match.outcome == Outcome::NoMatch) {
            ++pos;
            continue;
        }
        commands << std::move(match.command);
        pos += match.length;
    }
    // Removing the consumed bytes moves the pending command to offset 0, which is the point
    // m_imageScanFrom is counted from.
    m_buffer.remove(0, pos);
    return commands;
}

CommandParser::Match CommandParser::matchAt(qsizetype pos) {
    const QByteArrayView rest = QByteArrayView(m_buffer).sliced(pos);
    bool couldBegin = false;
    for (const Form& form : kForms) {
        const QByteArrayView text(form.text);
        // A buffer shorter than a mnemonic cannot match it yet. If the buffer is a prefix of the
        // mnemonic, the position is kept as a possible start. For example, "AT" waits for more
        // bytes, while "AX" is rejected.
        if (rest.size() < text.size()) {
            couldBegin = couldBegin || text.startsWith(rest);
            continue;
        }
        if (!rest.startsWith(text))
            continue;

        const qsizetype start = text.size();
        const QByteArrayView after = rest.sliced(start);
        auto complete = [&](qsizetype parameterLength) {
            return Match{Outcome::Complete, start + parameterLength,
                         Command{QByteArray(form.name), after.first(parameterLength).toByteArray()}};
        };
        // Every case returns from matchAt, so once a row's text matches, no later row is tried,
        // even when this row rejects the parameter.
        switch (form.shape) {
        case Shape::Bare:
            return complete(0);
        case Shape::Byte:
            // Any byte value is taken, including a space, 0x00 or 0xFF.
            return after.size() < 1 ? Match{Outcome::NeedMore, 0, {}} : complete(1);
        case Shape::Decimal2:
        case Shape::Hex2: {
            const auto accepts = form.shape == Shape::Hex2 ? isHexDigit : isDigit;
            // Digits are checked as they arrive, so a wrong first digit rejects the position at
            // once without waiting for the second.
            for (qsizetype i = 0; i < 2; ++i) {
                if (after.size() <= i)
                    return Match{Outcome::NeedMore, 0, {}};
                if (!accepts(after[i]))
                    return Match{Outcome::NoMatch, 0, {}};
            }
            return complete(2);
        }
        case Shape::Sign:
            if (after.isEmpty())
                return Match{Outcome::NeedMore, 0, {}};
            return after[0] == '+' || after[0] == '-' ? complete(1) : Match{Outcome::NoMatch, 0, {}};
        case Shape::UpToZ: {
            // Only the first size bytes are searched, and the Z counts as part of the parameter.
            // For example, AGP followed by "12Z" gives the parameter "12Z" and a length of 6.
            const qsizetype z = after.first(std::min(after.size(), form.size)).indexOf('Z');
            if (z >= 0)
                return complete(z + 1);
            // With no Z and fewer than size bytes held, a Z may still arrive. A full size bytes
            // without a Z rejects the position.
            return after.size() < form.size ? Match{Outcome::NeedMore, 0, {}}
                                            : Match{Outcome::NoMatch, 0, {}};
        }
        case Shape::Fixed:
            if (after.size() < form.size)
                return Match{Outcome::NeedMore, 0, {}};
            // A full-length block that fails its check rejects the position, and feed() then moves
            // on by one byte.
            return form.valid(after.first(form.size)) ? complete(form.size) : Match{Outcome::NoMatch, 0, {}};
        case Shape::Raw:
            return after.size() < form.size ? Match{Outcome::NeedMore, 0, {}} : complete(form.size);
        case Shape::Image:
            return matchImage(pos, pos + start);
        }
    }
    // Reached only when no row's text begins the buffer at this position.
    return Match{couldBegin ? Outcome::NeedMore : Outcome::NoMatch, 0, {}};
}

CommandParser::Match CommandParser::matchImage(qsizetype pos, qsizetype dataStart) {
    const QByteArray& marker = imageEndMarker();
    // The marker search resumes where the last attempt stopped, but never before the image data
    // begins.
    const qsizetype from = std::max(dataStart, pos + m_imageScanFrom);
    const qsizetype end = m_buffer.indexOf(marker, from);
    qsizetype dataEnd = end;
    qsizetype consumedEnd = end + marker.size();
    if (end < 0) {
        // While no more than kMaxImageBytes (33554436) data bytes are held, the match waits. Past
        // that without a marker, exactly kMaxImageBytes bytes are handed on as the image.
        if (m_buffer.size() - dataStart <= kMaxImageBytes) {
            // The marker may already have begun at the end of what is here.
            m_imageScanFrom = std::max(dataStart, m_buffer.size() - marker.size() + 1) - pos;
            return Match{Outcome::NeedMore, 0, {}};
        }
        dataEnd = consumedEnd = dataStart + kMaxImageBytes;
    }
    // The marker is consumed but left out of the parameter. On a cut-off, consumedEnd equals
    // dataEnd, so the command consumes only the data it hands on.
    return Match{Outcome::Complete, consumedEnd - pos,
                 Command{QByteArray("BGW"), m_buffer.mid(dataStart, dataEnd - dataStart)}};
}

} // namespace hdv::emu
