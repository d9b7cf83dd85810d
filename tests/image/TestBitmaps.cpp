/*
 * Builds BMP files in memory from a BitmapLayout, for tests of the bitmap reader and of logo
 * transfers. MakeBitmap writes the 14-byte file header, an info header of infoSize bytes (12
 * selects the core layout with 16-bit sizes and 3-byte palette entries), bit-field masks when
 * compression is 3, the palette, an optional gap and the pixel rows padded to whole 32-bit words.
 * Rows come from the layout's pixel function unless stored supplies the raw pixel bytes. ImageOf
 * passes the result through the header parser and the decoder and throws if either rejects it;
 * MonochromeLogo and Solid return ready-made layouts.
 */
#include "TestBitmaps.h"

#include <QFile>
#include <stdexcept>

namespace hdv::test {
namespace {

// Little-endian: low byte first; bits above 16 are dropped, which is how a negative height fits
// the core header.
void Put16(QByteArray& b, int at, std::uint32_t v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

void Put32(QByteArray& b, int at, std::uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

// Works on a raw pointer because pixel rows are reached through data() rather than by index.
void Put32Raw(char* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        at[i] = char((v >> (8 * i)) & 0xFF);
}

} // namespace

QByteArray MakeBitmap(const BitmapLayout& s) {
    const bool core = s.infoSize == 12;
    const int entrySize = core ? 3 : 4;
    const int paletteBytes = int(s.palette.size()) * entrySize;
    const bool bitFields = s.compression == 3;
    // With a 40-byte header the three 4-byte masks follow it and move the pixel offset; larger
    // headers already contain the mask fields from byte 54 on, so nothing is added.
    const int trailingMasks = bitFields && s.infoSize == 40 ? 12 : 0;
    // For a 40-byte header, two palette entries and no gap: 14 + 40 + 0 + 8 = 62.
    const int offset = 14 + int(s.infoSize) + trailingMasks + paletteBytes + s.gap;
    // Bits per row rounded up to 32-bit words: 256 pixels at 1 bit give 32 bytes, 6 pixels at 24
    // bits give 144 bits, padded to 20 bytes.
    const int stride = ((s.width * s.bitCount + 31) / 32) * 4;
    const int dataBytes = s.stored.isEmpty() ? stride * s.height : int(s.stored.size());
    // Starting with the filler byte everywhere leaves it in the row padding and in the gap, while
    // headers and pixels overwrite the rest.
    QByteArray b(offset + dataBytes, char(s.filler));
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, std::uint32_t(b.size()));
    Put32(b, 6, 0);
    Put32(b, 10, std::uint32_t(offset));
    // Info header fields that are not set below stay zero.
    std::fill(b.begin() + 14, b.begin() + 14 + int(s.infoSize), 0);
    Put32(b, 14, s.infoSize);
    const std::int32_t height = s.topDown ? -s.height : s.height;
    if (core) {
        Put16(b, 18, std::uint32_t(s.width));
        Put16(b, 20, std::uint32_t(height));
        Put16(b, 22, 1);
        Put16(b, 24, std::uint32_t(s.bitCount));
    } else {
        Put32(b, 18, std::uint32_t(s.width));
        Put32(b, 22, std::uint32_t(height));
        Put16(b, 26, 1);
        Put16(b, 28, std::uint32_t(s.bitCount));
        Put32(b, 30, s.compression);
        Put32(b, 34, std::uint32_t(dataBytes));
        // The palette count field is written only for a palette shorter than 2^bitCount; a full
        // one, such as two entries at 1 bit, leaves 0.
        const bool partial = s.bitCount <= 8 && s.palette.size() < (std::size_t(1) << s.bitCount);
        Put32(b, 46, partial ? std::uint32_t(s.palette.size()) : 0);
    }
    if (bitFields)
        for (int i = 0; i < 3; ++i)
            Put32(b, 54 + 4 * i, s.masks[std::size_t(i)]);
    // Palette entries are written blue, green, red, with a zero fourth byte except in the core
    // layout.
    int at = 14 + int(s.infoSize) + trailingMasks;
    for (const PaletteColour& c : s.palette) {
        b[at] = char(c.blue);
        b[at + 1] = char(c.green);
        b[at + 2] = char(c.red);
        if (!core)
            b[at + 3] = 0;
        at += entrySize;
    }
    // Raw bytes replace the generated rows, and the file size follows their length rather than
    // stride times height.
    if (!s.stored.isEmpty()) {
        std::copy(s.stored.begin(), s.stored.end(), b.begin() + offset);
        return b;
    }
    for (int y = 0; y < s.height; ++y) {
        // Top-down files store the picture's top row first.
        const int stored = s.topDown ? s.height - 1 - y : y;
        char* row = b.data() + offset + stored * stride;
        const int used = (s.width * s.bitCount + 7) / 8;
        // Only the used bytes are cleared, so packed bits can be ORed in while padding keeps the
        // filler.
        std::fill(row, row + used, 0);
        for (int x = 0; x < s.width; ++x) {
            const std::uint32_t v = s.pixel(x, y);
            switch (s.bitCount) {
            case 24:
                // A value 0xRRGGBB is stored blue first.
                row[3 * x] = char(v & 0xFF);
                row[3 * x + 1] = char((v >> 8) & 0xFF);
                row[3 * x + 2] = char((v >> 16) & 0xFF);
                break;
            case 8:
                row[x] = char(v);
                break;
            case 32:
                Put32Raw(row + 4 * x, v);
                break;
            case 16:
                row[2 * x] = char(v & 0xFF);
                row[2 * x + 1] = char((v >> 8) & 0xFF);
                break;
            case 4:
                // Even x takes the high nibble.
                row[x / 2] = char(row[x / 2] | ((v & 0x0F) << ((x % 2 == 0) ? 4 : 0)));
                break;
            case 1:
                // The leftmost pixel of each byte takes its top bit.
                row[x / 8] = char(row[x / 8] | ((v & 1) << (7 - x % 8)));
                break;
            default:
                break; // other depths are only written to be refused: their pixel bytes do not matter
            }
        }
    }
    return b;
}

// Throws instead of returning an error so that a test built on a layout the reader refuses fails
// at once.
BitmapImage ImageOf(const BitmapLayout& layout) {
    const QByteArray bytes = MakeBitmap(layout);
    const BitmapHeaders headers = ParseBitmapHeaders(bytes, bytes.size());
    if (!BitmapRefusal(headers).isEmpty())
        throw std::logic_error("test bitmap refused");
    BitmapImage image;
    QString error;
    if (!DecodeBitmapPixels(bytes, headers, image, error))
        throw std::logic_error("test bitmap not decoded");
    return image;
}

// Truncate makes a shorter file fully replace a longer one; an open failure or short write throws.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test bitmap");
}

// A 256-pixel-wide one-bit logo with a two-entry palette, so rows are exactly 32 bytes with no
// padding.
BitmapLayout MonochromeLogo(int height) {
    BitmapLayout s;
    s.width = 256;
    s.height = height;
    s.bitCount = 1;
    s.palette = {{0, 0, 0}, {255, 255, 255}};
    // Row y, byte column c reads as (y * 7 + c) & 0xFF: every byte of the logo is told apart by position.
    s.pixel = [](int x, int y) { return std::uint32_t((((y * 7 + x / 8) & 0xFF) >> (7 - x % 8)) & 1); };
    return s;
}

// Up to 8 bits the palette is full, entry 0 holds the colour and every pixel is index 0; deeper
// layouts write the colour itself as each pixel, only its low 16 bits at 16 bits.
BitmapLayout Solid(int width, int height, std::uint32_t rgb, int bitCount) {
    BitmapLayout s;
    s.width = width;
    s.height = height;
    s.bitCount = bitCount;
    if (bitCount <= 8) {
        s.palette.assign(std::size_t(1) << bitCount, PaletteColour{});
        s.palette[0] = {std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb)};
        s.pixel = [](int, int) { return 0u; };
    } else {
        s.pixel = [rgb](int, int) { return rgb; };
    }
    return s;
}

} // namespace hdv::test
