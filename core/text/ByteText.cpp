/*
 * Converts between raw line bytes and their visible text and back. VisibleBytes escapes each byte
 * in turn. BytesFromVisible walks the text in pieces whose length VisibleTokenLength decides, so
 * both directions agree on where "\\" and "\xNN" begin. hexValue and isByteEscape are the digit
 * and escape tests both directions share.
 */
#include "core/text/ByteText.h"

namespace hdv {
namespace {

// Gives the value of one hex digit in either letter case, and -1 for any other character.
int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// True when the four characters from at are a backslash, 'x' and two hex digits. The at + 3 bound
// keeps a trailing "\x4" from reading past the end.
bool isByteEscape(const QString& text, qsizetype at) {
    return at + 3 < text.size() && text.at(at) == QLatin1Char('\\') && text.at(at + 1) == QLatin1Char('x') &&
           hexValue(text.at(at + 2)) >= 0 && hexValue(text.at(at + 3)) >= 0;
}

} // namespace

QString VisibleBytes(QByteArrayView bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is doubled first, so data that itself holds the characters "\x41" cannot
        // read back as the single byte 0x41.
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

// The double backslash is tested before the byte escape. A backslash, a backslash, then "x41"
// therefore reads as one backslash followed by the plain characters x, 4 and 1.
qsizetype VisibleTokenLength(const QString& text, qsizetype at) {
    if (at + 1 < text.size() && text.at(at) == QLatin1Char('\\') && text.at(at + 1) == QLatin1Char('\\'))
        return 2;
    if (isByteEscape(text, at))
        return 4;
    return 1;
}

std::optional<QByteArray> BytesFromVisible(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype length = VisibleTokenLength(text, at);
        if (length == 2) {
            bytes.append('\\');
        } else if (length == 4) {
            // For example, "\x4f" gives 4 * 16 + 15 = 79.
            bytes.append(static_cast<char>(hexValue(text.at(at + 2)) * 16 + hexValue(text.at(at + 3))));
        } else {
            const char16_t u = text.at(at).unicode();
            // One character above U+00FF fails the whole conversion rather than being cut to its
            // low byte.
            if (u > 0xFF)
                return std::nullopt;
            bytes.append(static_cast<char>(static_cast<unsigned char>(u)));
        }
        at += length;
    }
    return bytes;
}

} // namespace hdv
