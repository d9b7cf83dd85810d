/*
 * Escapes each byte in turn. A backslash is doubled and printable ASCII is copied. Any other byte
 * becomes "\x" followed by two upper-case hex digits, taken from its high and low four bits, so
 * 0x0A gives "\x0A".
 */
#include "emulator/ByteEscaping.h"

namespace hdv::emu {

QString escapeBytes(QByteArrayView bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            text += QLatin1String("\\\\");
        } else if (byte >= 0x20 && byte <= 0x7E) {
            text += QLatin1Char(static_cast<char>(byte));
        } else {
            text += QLatin1String("\\x");
            text += QLatin1Char(kHex[byte >> 4]);
            text += QLatin1Char(kHex[byte & 0x0F]);
        }
    }
    return text;
}

} // namespace hdv::emu
