#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

namespace hdv {

struct PaletteColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const PaletteColour&) const = default;
};

struct BitmapImage;

/// How the pixel data of a bitmap is stored (the compression field).
enum class BitmapStorage : std::uint32_t {
    Plain = 0,
    RunLength8 = 1,
    RunLength4 = 2,
    BitFields = 3,
    AlphaBitFields = 6,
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
    /// Red, green and blue bits of a 16- or 32-bit pixel: the file's own masks with bit-field storage,
    /// otherwise 5-5-5 for 16 bits and 8-8-8 for 32.
    std::array<std::uint32_t, 3> masks{};
    /// 2^bitCount entries for up to 8 bits per pixel, empty otherwise. Entries the file does not hold are
    /// black, so that any pixel index can be looked up.
    std::vector<PaletteColour> palette;

    /// A negative height stores the top row first.
    bool topDown() const { return height < 0; }
    qint64 rows() const { return height < 0 ? -qint64(height) : qint64(height); }
    bool runLength() const {
        return compression == std::uint32_t(BitmapStorage::RunLength8) ||
               compression == std::uint32_t(BitmapStorage::RunLength4);
    }
    bool bitFields() const {
        return compression == std::uint32_t(BitmapStorage::BitFields) ||
               compression == std::uint32_t(BitmapStorage::AlphaBitFields);
    }
    /// Bytes of one stored row, padded to a multiple of 4.
    qint64 rowStride() const { return ((qint64(width) * bitCount + 31) / 32) * 4; }
    /// Bytes of the stored rows when they are not run-length encoded.
    qint64 pixelDataLength() const { return rowStride() * rows(); }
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
/// Taken: 1, 4, 8, 16, 24 and 32 bits per pixel, rows bottom-up or top-down, run-length encoding of 8- and
/// 4-bit pixels, bit-field masks of 16- and 32-bit pixels. Refused: unknown header sizes, negative width,
/// other bit counts and compressions, masks that are empty, overlap or have gaps, sizes that overflow the
/// pixel arithmetic, pixel data inside the headers or beyond the end of the file. Run-length data is only
/// checked when it is decoded (DecodeBitmapPixels).
QString BitmapRefusal(const BitmapHeaders& headers);

/// The stored pixels of a whole bitmap file, decoded into the layout the conversion reads: bottom row
/// first, rows padded to 4 bytes, 1, 4 or 8 bits of palette index or 24 bits of blue, green, red. A 16- or
/// 32-bit pixel becomes the 24-bit pixel of the same colour (each channel scaled to 0-255, rounded); run-
/// length encoded pixels become the same image stored plain (pixels the runs skip take index 0). Call only
/// for headers without a refusal; false with a sentence for the operator when the run-length data is cut
/// short or runs past the image.
bool DecodeBitmapPixels(QByteArrayView file, const BitmapHeaders& headers, BitmapImage& image,
                        QString& error);

/// The headers of a file on disk. A missing or empty file reads as all zeros.
struct BitmapHeaderRead {
    enum class Status { Missing, Unreadable, Read };
    Status status = Status::Missing;
    QString error; // why an existing file could not be read
    BitmapHeaders headers;
};
BitmapHeaderRead ReadBitmapHeaders(const QString& path);

/// A bitmap the program can convert, with its rows in the plain bottom-up layout of 1, 4, 8 or 24 bits.
struct BitmapImage {
    BitmapHeaders headers;
    QByteArray pixels;

    /// Row y of the file, 0 being the bottom row of the picture.
    const std::uint8_t* row(int y) const {
        return reinterpret_cast<const std::uint8_t*>(pixels.constData()) + qint64(y) * headers.rowStride();
    }
};

/// A logo file read once, whole: a file swapped while it is being loaded cannot mix two files' bytes.
struct LogoFileRead {
    enum class Status { Missing, Unreadable, TooLarge, Read };
    Status status = Status::Missing;
    QString error; // why an existing file could not be read
    QByteArray bytes;
};
/// The largest file taken as a logo: far above the largest image any model stores.
inline constexpr qint64 kMaxLogoFileBytes = 64LL * 1024 * 1024;
LogoFileRead ReadLogoFile(const QString& path);

/// What a logo file holds, from its bytes: a Windows bitmap (files starting "BM", and files named .bmp
/// whatever they start with) or a picture in another format Qt reads (PNG, JPEG, ...).
struct LogoProbe {
    enum class Kind { Bitmap, Picture };
    Kind kind = Kind::Bitmap;
    BitmapHeaders headers;  // a bitmap's headers as stated
    QByteArray format;      // a picture's format ("png")
    std::int32_t width = 0; // the picture's size, rows counted upwards whatever the storage
    std::int32_t height = 0;
    QString refusal; // why it cannot be used (see BitmapRefusal); empty when it can
    /// No pixels to speak of (a missing or empty file reads so too).
    bool isEmpty() const { return refusal.isEmpty() && (width == 0 || height == 0); }
    /// A plain (uncompressed, bottom-up) bitmap of this bit count, as the monochrome models take.
    bool isPlainBitmap(int bitCount) const;
};
LogoProbe ProbeLogo(const QByteArray& bytes, const QString& path);

/// Decodes a probed file without a refusal into the layout the conversion reads (see DecodeBitmapPixels).
/// A picture becomes 24-bit pixels in which every pixel with alpha below 128 has the key colour (red,
/// green, blue, each limited to 0-255). False with a sentence for the operator when it cannot be decoded.
bool DecodeLogo(const QByteArray& bytes, const LogoProbe& probe, std::array<int, 3> keyColour,
                BitmapImage& image, QString& error);

/// The file name suffixes of pictures other than bitmaps that Qt can read, lower case ("png", "jpg").
QStringList PictureSuffixes();
/// Whether the path names a file the program can try as a logo: .bmp, or a picture suffix.
bool IsLogoFileName(const QString& path);

/// Reads, checks and decodes a whole logo file in one read; on failure returns false with a sentence for
/// the operator. Pixels of a picture with alpha below 128 take keyColour.
bool LoadBitmapImage(const QString& path, BitmapImage& image, QString& error,
                     std::array<int, 3> keyColour = {});

} // namespace hdv
