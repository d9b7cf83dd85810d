#include "core/text/JsonPositions.h"

#include <QList>
#include <algorithm>

namespace hdv {
namespace {

/// One open object or array on the way down to the value being scanned.
struct Frame {
    bool array = false;
    int index = 0;         // arrays: the position of the next value
    QString key;           // objects: the key of the next value
    bool expectKey = true; // objects: a string here is a key, not a value
};

QString pathOf(const QList<Frame>& frames) {
    QString path;
    for (const Frame& frame : frames) {
        if (frame.array) {
            path += QStringLiteral("[%1]").arg(frame.index);
        } else {
            if (!path.isEmpty())
                path += QLatin1Char('.');
            path += frame.key;
        }
    }
    return path;
}

/// The string that starts at the quote at `at`, without its escapes resolved beyond what a key needs; `at`
/// moves past the closing quote, `line` counts any line breaks inside (which JSON does not allow anyway).
QString readString(const QByteArray& text, qsizetype& at, int& line) {
    QByteArray bytes;
    ++at;
    while (at < text.size() && text[at] != '"') {
        if (text[at] == '\\' && at + 1 < text.size()) {
            bytes += text[at + 1];
            at += 2;
            continue;
        }
        if (text[at] == '\n')
            ++line;
        bytes += text[at++];
    }
    ++at;
    return QString::fromUtf8(bytes);
}

} // namespace

JsonPositions::JsonPositions(const QByteArray& text) {
    QList<Frame> frames;
    int line = 1;
    auto valueStarts = [&] {
        const QString path = pathOf(frames);
        if (!m_lines.contains(path))
            m_lines.insert(path, line);
    };
    qsizetype at = 0;
    while (at < text.size()) {
        const char c = text[at];
        switch (c) {
        case '\n':
            ++line;
            ++at;
            break;
        case '{':
        case '[':
            valueStarts();
            frames.append(Frame{c == '[', 0, QString(), true});
            ++at;
            break;
        case '}':
        case ']':
            if (!frames.isEmpty())
                frames.removeLast();
            ++at;
            break;
        case ',':
            if (!frames.isEmpty()) {
                if (frames.last().array)
                    ++frames.last().index;
                else
                    frames.last().expectKey = true;
            }
            ++at;
            break;
        case ':':
            if (!frames.isEmpty())
                frames.last().expectKey = false;
            ++at;
            break;
        case '"': {
            const bool isKey = !frames.isEmpty() && !frames.last().array && frames.last().expectKey;
            if (!isKey)
                valueStarts();
            const QString string = readString(text, at, line);
            if (isKey)
                frames.last().key = string;
            break;
        }
        default:
            if (c == ' ' || c == '\t' || c == '\r') {
                ++at;
                break;
            }
            // A number or a literal: it begins here and runs to the next delimiter.
            valueStarts();
            while (at < text.size() && !QByteArrayView(",]}\n \t\r").contains(text[at]))
                ++at;
            break;
        }
    }
}

int JsonPositions::lineOf(const QString& path) const {
    QString p = path;
    while (true) {
        if (const auto found = m_lines.constFind(p); found != m_lines.cend())
            return *found;
        if (p.isEmpty())
            return 1;
        // Up one level: drop the last ".key" or "[n]".
        const qsizetype cut = std::max(p.lastIndexOf(QLatin1Char('.')), p.lastIndexOf(QLatin1Char('[')));
        p = cut < 0 ? QString() : p.left(cut);
    }
}

int JsonPositions::LineAt(const QByteArray& text, qsizetype offset) {
    return int(text.left(std::clamp<qsizetype>(offset, 0, text.size())).count('\n')) + 1;
}

} // namespace hdv
