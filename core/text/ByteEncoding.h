#pragma once

#include <QByteArray>
#include <algorithm>
#include <stdexcept>

namespace hdv {

/// How a number becomes one binary byte of a command, one function per rule for a number outside 0..255.

/// The failure of byteOrThrow, with the text the error frame shows for it.
struct ByteOutOfRange : std::range_error {
    ByteOutOfRange() : std::range_error("Invalid procedure call or argument") {}
};

/// The byte of a number 0..255; any other number is a fault of the caller and throws ByteOutOfRange.
inline QByteArray byteOrThrow(int value) {
    if (value < 0 || value > 255)
        throw ByteOutOfRange();
    return QByteArray(1, static_cast<char>(static_cast<unsigned char>(value)));
}

/// The byte of a number, brought into 0..255 first: below 0 is 0, above 255 is 255.
inline QByteArray byteClamped(int value) {
    return QByteArray(1, static_cast<char>(static_cast<unsigned char>(std::clamp(value, 0, 255))));
}

/// The low eight bits of a number: 256 is 0, -1 is 255.
inline QByteArray byteWrapped(int value) {
    return QByteArray(1, static_cast<char>(static_cast<unsigned char>(value & 0xFF)));
}

/// A number as upper-case hexadecimal digits, at least two ("0A"); a number above 255 keeps all its digits.
inline QByteArray hexDigits(int value) {
    return QByteArray::number(value, 16).toUpper().rightJustified(2, '0');
}

/// A number as decimal digits, at least two ("05").
inline QByteArray decimalDigits(int value) {
    return QByteArray::number(value).rightJustified(2, '0');
}

} // namespace hdv
