#pragma once

#include <QByteArrayView>
#include <QString>

namespace hdv::emu {

/// Shows line bytes as one line of plain ASCII that a person can read and that maps back to the bytes
/// without ambiguity: printable ASCII stays as it is, a backslash becomes "\\", every other byte
/// (controls, CR, LF, 0x7F and 0x80..0xFF) becomes "\xNN" with upper-case hex digits.
QString escapeBytes(QByteArrayView bytes);

} // namespace hdv::emu
