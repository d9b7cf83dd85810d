#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <vector>

namespace hdv {

struct PaletteColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const PaletteColour&) const = default;
};

/// The headers of a Windows bitmap as the file states them. Nothing here has been checked yet: a value
/// is only as trustworthy as BitmapRefusal() says.
struct BitmapHeaders {
    qint64 fileLength = 0;
    std::uint32_t pixelOffset = 0;
    std::uint32_t infoSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    /// 2^bitCount entries for up to 8 bits per pixel, empty otherwise. Entries the file does not hold are
    /// black, so that any pixel index can be looked up.
    std::vector<PaletteColour> palette;

    /// Bytes of one stored row, padded to a multiple of 4.
    qint64 rowStride() const { return ((qint64(width) * bitCount + 31) / 32) * 4; }
    qint64 pixelDataLength() const { return rowStride() * height; }
};

/// Pixel bytes without row padding: width x height x 3 for 24 bits per pixel, x 1 for 8, / 2 for 4 and / 8
/// for 1 (both rounded), width x height for anything else.
std::int32_t PixelByteCount(const BitmapHeaders& headers);

/// The most bytes from the start of a file that the headers and the largest palette can occupy.
inline constexpr qint64 kBitmapLeadingBytes = 14 + 124 + 256 * 4;

/// Parses the file header, the info header (any of its known sizes) and the palette from the first bytes
/// of a file whose whole length is fileLength. Fields beyond the bytes given read as 0, as a short file
/// would.
BitmapHeaders ParseBitmapHeaders(QByteArrayView leading, qint64 fileLength);

/// Why the program cannot use a bitmap with these headers, as a sentence for the operator; empty when it can.
/// Refused: unknown header sizes, negative width, top-down rows, bit counts other than 1, 4, 8 and 24,
/// compression, sizes that overflow the pixel arithmetic, pixel data inside the headers or beyond the end
/// of the file.
QString BitmapRefusal(const BitmapHeaders& headers);

/// The headers of a file on disk. A missing or empty file reads as all zeros.
struct BitmapHeaderRead {
    enum class Status { Missing, Unreadable, Read };
    Status status = Status::Missing;
    QString error; // why an existing file could not be read
    BitmapHeaders headers;
};
BitmapHeaderRead ReadBitmapHeaders(const QString& path);

/// The stored rows (row stride x height bytes from the pixel offset, bottom row first). Call only for
/// headers without a refusal; false with a description when the file cannot deliver them.
bool ReadBitmapPixels(const QString& path, const BitmapHeaders& headers, QByteArray& pixels, QString& error);

/// A bitmap the program can convert, with its stored rows.
struct BitmapImage {
    BitmapHeaders headers;
    QByteArray pixels;

    /// Row y of the file, 0 being the bottom row of the picture.
    const std::uint8_t* row(int y) const {
        return reinterpret_cast<const std::uint8_t*>(pixels.constData()) + qint64(y) * headers.rowStride();
    }
};

/// Reads and checks a whole bitmap; on failure returns false with a sentence for the operator.
bool LoadBitmapImage(const QString& path, BitmapImage& image, QString& error);

} // namespace hdv
