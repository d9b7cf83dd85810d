#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace hdv {

/// Line bytes as text a person can read and that maps back to the bytes without ambiguity: printable
/// ASCII stays as it is, a backslash becomes "\\", every other byte (controls, CR, LF, 0x7F and
/// 0x80..0xFF) becomes "\xNN" with upper-case hex digits. The result never holds a line break, so one
/// text sent or received always stays one line of a log.
QString VisibleBytes(QByteArrayView bytes);

/// The bytes a visible text stands for: "\\" is a backslash, "\xNN" (either letter case) the byte NN,
/// a backslash that starts neither is itself, every other character up to U+00FF the byte of that code.
/// Nothing when the text holds a character above U+00FF, which no single byte can carry.
std::optional<QByteArray> BytesFromVisible(const QString& text);

/// Length of the piece of visible text that starts at `at`: 2 for "\\", 4 for "\xNN", otherwise 1.
qsizetype VisibleTokenLength(const QString& text, qsizetype at);

} // namespace hdv
