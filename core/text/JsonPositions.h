#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace hdv {

/// Where each value of a JSON text begins, so that a value the reader refuses can be named by its line.
/// QJsonDocument keeps no positions; this scan walks the same text once more. Paths name a value from the
/// top: "entries[2].start" (array positions count from 0), "" for the whole document.
class JsonPositions {
public:
    /// Scans text that QJsonDocument has accepted; on other text the lines found are a best effort.
    explicit JsonPositions(const QByteArray& text);

    /// The 1-based line on which the value at the path begins; the nearest enclosing value's line when the
    /// path names nothing in the text (a missing field is reported where its object begins).
    int lineOf(const QString& path) const;

    /// The 1-based line of a byte offset (QJsonParseError::offset).
    static int LineAt(const QByteArray& text, qsizetype offset);

private:
    QHash<QString, int> m_lines;
};

} // namespace hdv
