/*
 * Reads a Windows bitmap's headers and palette from the first bytes of a file, decides whether the
 * program can use them, and reads logo files whole. ParseBitmapHeaders takes whatever bytes it is
 * given and, through LeadingBytes, reads any byte past their end as 0, so a short file still
 * yields headers and only BitmapRefusal turns them down. BitmapRefusal checks in a fixed order
 * (header size, header length, dimensions, bit count, compression, masks, size limit, pixel
 * extent), each later check relying on the earlier ones. ReadBitmapHeaders and ReadLogoFile share
 * one pattern: a path that is not an existing regular file is Missing, and a failed open is
 * Unreadable with the system's message.
 */
#include "image/BitmapFile.h"

#include "core/files/SmallFile.h"

#include "core/settings/ValueRules.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <limits>

namespace hdv {
namespace {

// The file header ends at offset 14, where the info header and its size field begin.
constexpr qint64 kFileHeaderBytes = 14;
// The smallest info header: 16-bit width and height, no compression field, and 3-byte palette
// entries.
constexpr std::uint32_t kCoreHeaderBytes = 12;

/// Little-endian reads that yield 0 for bytes the file does not have.
class LeadingBytes {
public:
    // Only a view: the bytes it reads must outlive it.
    explicit LeadingBytes(QByteArrayView bytes) : m_bytes(bytes) {}
    // Any offset outside the bytes, negative ones too, reads as 0, so a truncated header gives
    // zeros instead of reading past the end.
    std::uint8_t u8(qint64 at) const {
        return at >= 0 && at < m_bytes.size() ? std::uint8_t(m_bytes[at]) : 0;
    }
    std::uint16_t u16(qint64 at) const { return std::uint16_t(u8(at) | (u8(at + 1) << 8)); }
    // Lowest byte first: bytes 36 00 00 00 at offset 10 give a pixel offset of 54.
    std::uint32_t u32(qint64 at) const { return std::uint32_t(u16(at)) | (std::uint32_t(u16(at + 2)) << 16); }
    qint64 size() const { return m_bytes.size(); }

private:
    QByteArrayView m_bytes;
};

// Only these info header sizes get a palette read here or pass BitmapRefusal.
bool KnownInfoSize(std::uint32_t size) {
    switch (size) {
    case 12:
    case 40:
    case 52:
    case 56:
    case 108:
    case 124:
        return true;
    default:
        return false;
    }
}

/// Bytes of bit-field masks that follow a 40-byte info header (larger headers hold them inside).
qint64 TrailingMaskBytes(const BitmapHeaders& h) {
    // A core header never qualifies, since its compression stays 0. After a 40-byte header,
    // AlphaBitFields adds four masks (16 bytes) and BitFields adds three (12).
    if (h.infoSize != 40 || !h.bitFields())
        return 0;
    return h.compression == std::uint32_t(BitmapStorage::AlphaBitFields) ? 16 : 12;
}

/// A mask is one run of set bits within the pixel's width.
bool UsableMask(std::uint32_t mask, int bitCount) {
    // The zero test must come first: countr_zero of 0 is 32, and shifting by it is undefined. Set
    // bits above the pixel width also fail, e.g. 0x10000 for 16 bits.
    if (mask == 0 || (bitCount < 32 && (mask >> bitCount) != 0))
        return false;
    // Shifting out the trailing zeros leaves a run that is all ones exactly when adding 1 clears
    // it: 0x07E0 gives 0x3F, and 0x3F & 0x40 is 0; 0x0505 gives 0x101, and 0x101 & 0x102 is 0x100,
    // so it is refused.
    const std::uint32_t run = mask >> std::countr_zero(mask);
    return (run & (run + 1)) == 0;
}

void ReadPalette(const LeadingBytes& bytes, BitmapHeaders& h) {
    if (h.bitCount == 0 || h.bitCount > 8)
        return;
    const qint64 entries = qint64(1) << h.bitCount;
    // Every entry starts black, so indices the file does not fill still look up a colour.
    h.palette.assign(std::size_t(entries), PaletteColour{});
    const bool core = h.infoSize == kCoreHeaderBytes;
    const qint64 entrySize = core ? 3 : 4;
    // Entries start right after the info header: offset 54 for a 40-byte one.
    const qint64 start = kFileHeaderBytes + h.infoSize;
    qint64 held = entries;
    // A zero count, or one not below 2^bitCount, means the full table; core headers have no count
    // field.
    if (!core && h.coloursUsed != 0 && h.coloursUsed < entries)
        held = h.coloursUsed;
    // A palette ends where the pixels begin, whatever the colour count claims.
    const qint64 end = std::min<qint64>(bytes.size(), std::max<qint64>(h.pixelOffset, start));
    // Example: 8 bits, a 40-byte header and pixel offset 118 in a large file: the table spans 54
    // to 118, so 64 / 4 = 16 entries are read even when the count says 0. An offset before 54
    // reads none.
    held = std::min(held, std::max<qint64>(0, (end - start) / entrySize));
    for (qint64 i = 0; i < held; ++i) {
        const qint64 at = start + i * entrySize;
        // Entries are stored blue, green, red, so the bytes are taken in reverse.
        h.palette[std::size_t(i)] = PaletteColour{bytes.u8(at + 2), bytes.u8(at + 1), bytes.u8(at)};
    }
}

} // namespace

BitmapHeaders ParseBitmapHeaders(QByteArrayView leading, qint64 fileLength) {
    const LeadingBytes bytes(leading);
    BitmapHeaders h;
    h.fileLength = fileLength;
    h.pixelOffset = bytes.u32(10);
    h.infoSize = bytes.u32(14);
    // The core header keeps 16-bit fields at offsets 18 to 24, so width and height cannot be
    // negative.
    if (h.infoSize == kCoreHeaderBytes) {
        h.width = bytes.u16(18);
        h.height = bytes.u16(20);
        h.planes = bytes.u16(22);
        h.bitCount = bytes.u16(24);
    } else {
        // Read as signed so that a negative height marks top-down rows.
        h.width = std::int32_t(bytes.u32(18));
        h.height = std::int32_t(bytes.u32(22));
        h.planes = bytes.u16(26);
        h.bitCount = bytes.u16(28);
        h.compression = bytes.u32(30);
        // Offsets 34 to 45 are not needed and are skipped.
        h.coloursUsed = bytes.u32(46);
    }
    // A 40-byte header followed by masks and the larger headers both put the red, green and blue
    // masks at 54, 58 and 62.
    if (h.bitFields() && h.infoSize >= 40)
        h.masks = {bytes.u32(54), bytes.u32(58), bytes.u32(62)};
    else if (h.bitCount == 16)
        h.masks = {0x7C00, 0x03E0, 0x001F};
    else if (h.bitCount == 32)
        h.masks = {0xFF0000, 0x00FF00, 0x0000FF};
    // With an unknown header size the palette's start is not known, so none is read.
    if (KnownInfoSize(h.infoSize))
        ReadPalette(bytes, h);
    return h;
}

QString BitmapRefusal(const BitmapHeaders& h) {
    if (!KnownInfoSize(h.infoSize))
        return QStringLiteral("Not a Windows bitmap: unknown header size %1.").arg(h.infoSize);
    // Example: a 40-byte header with BitFields needs 14 + 40 + 12 = 66 bytes before anything else.
    const qint64 headersEnd = kFileHeaderBytes + h.infoSize + TrailingMaskBytes(h);
    if (h.fileLength < headersEnd)
        return QStringLiteral("The bitmap headers are cut short: the file has %1 bytes, its headers need %2.")
            .arg(h.fileLength)
            .arg(headersEnd);
    if (h.width < 0)
        return QStringLiteral("The bitmap width %1 is invalid.").arg(h.width);
    // The one height whose magnitude has no int32 value.
    if (h.height == std::numeric_limits<std::int32_t>::min())
        return QStringLiteral("The bitmap height %1 is invalid.").arg(h.height);
    switch (h.bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return QStringLiteral(
                   "Bitmaps with %1 bits per pixel cannot be used; save the logo with 1, 4, 8, 16, 24 or "
                   "32 bits per pixel.")
            .arg(h.bitCount);
    }
    // The enum has a fixed underlying type, so any compression value converts, and unknown ones
    // reach the default case.
    switch (BitmapStorage(h.compression)) {
    case BitmapStorage::Plain:
        break;
    case BitmapStorage::RunLength8:
    case BitmapStorage::RunLength4:
        // RunLength8 needs 8 bits per pixel and RunLength4 needs 4.
        if (h.bitCount != (h.compression == std::uint32_t(BitmapStorage::RunLength8) ? 8 : 4))
            return QStringLiteral("The bitmap's compression %1 does not fit %2 bits per pixel.")
                .arg(h.compression)
                .arg(h.bitCount);
        if (h.topDown())
            return QStringLiteral("Run-length encoded bitmaps cannot be stored top-down (negative height).");
        break;
    case BitmapStorage::BitFields:
    case BitmapStorage::AlphaBitFields:
        if (h.bitCount != 16 && h.bitCount != 32)
            return QStringLiteral("The bitmap's compression %1 does not fit %2 bits per pixel.")
                .arg(h.compression)
                .arg(h.bitCount);
        break;
    default:
        return QStringLiteral(
                   "Compressed bitmaps of this kind (compression %1) cannot be used; save the logo "
                   "uncompressed or as PNG.")
            .arg(h.compression);
    }
    // Plain 16- and 32-bit images are checked too, against their default masks, which pass.
    if (h.bitCount == 16 || h.bitCount == 32) {
        const bool usable = std::all_of(h.masks.begin(), h.masks.end(),
                                        [&](std::uint32_t m) { return UsableMask(m, h.bitCount); });
        if (!usable || (h.masks[0] & h.masks[1]) != 0 || (h.masks[1] & h.masks[2]) != 0 ||
            (h.masks[0] & h.masks[2]) != 0)
            return QStringLiteral("The bitmap's colour masks are invalid.");
    }
    // Three bytes per pixel must still fit the 32-bit byte count of the conversion.
    if (qint64(h.width) * h.rows() > std::numeric_limits<std::int32_t>::max() / 3)
        return QStringLiteral("The image size %1W by %2 h is too large.").arg(h.width).arg(h.rows());
    if (h.pixelOffset < headersEnd)
        return QStringLiteral("The pixel data offset %1 lies inside the bitmap headers.").arg(h.pixelOffset);
    // Run-length data has no length of its own: the decoder finds out whether it is whole.
    const qint64 needed = qint64(h.pixelOffset) + (h.runLength() ? 0 : h.pixelDataLength());
    // Example: a 256 x 64 one-bit image has rows of ((256 + 31) / 32) x 4 = 32 bytes, 2048 in all;
    // with offset 62 the file needs 2110 bytes.
    if (h.fileLength < needed)
        return QStringLiteral("The bitmap file is cut short: it has %1 bytes, its pixel data needs %2.")
            .arg(h.fileLength)
            .arg(needed);
    return {};
}

// The count is width times the signed height, taken through a double and rules::ToInt32; at 4 and
// 1 bits the division can leave a fraction, e.g. 5 x 3 at 4 bits gives 7.5.
std::int32_t PixelByteCount(const BitmapHeaders& h) {
    const qint64 pixels = qint64(h.width) * h.height;
    switch (h.bitCount) {
    case 24:
        return rules::ToInt32(double(pixels) * 3.0);
    case 4:
        return rules::ToInt32(double(pixels) / 2.0);
    case 1:
        return rules::ToInt32(double(pixels) / 8.0);
    default:
        return rules::ToInt32(double(pixels));
    }
}

BitmapHeaderRead ReadBitmapHeaders(const QString& path) {
    BitmapHeaderRead result;
    // Checked first so that a missing file is never created by opening it. Only a regular file is a
    // bitmap: anything else reads as missing.
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return result;
    QFile file;
    if (!OpenRegularFile(file, path)) {
        // errno is saved at once, before the following QFileInfo call can change it.
        const int cause = errno;
        // If the path is no longer a regular file after the failed open, it reads as missing
        // rather than unreadable.
        if (!QFileInfo(path).isFile())
            return result;
        result.status = BitmapHeaderRead::Status::Unreadable;
        result.error = qt_error_string(cause);
        return result;
    }
    const qint64 length = file.size();
    // Only the bytes that the headers and the largest palette can use are read; the full length
    // goes along so BitmapRefusal can check the pixel extent. An empty file gives all-zero headers
    // with status Read.
    const QByteArray leading = file.read(std::min(length, kBitmapLeadingBytes));
    result.status = BitmapHeaderRead::Status::Read;
    result.headers = ParseBitmapHeaders(leading, length);
    return result;
}

LogoFileRead ReadLogoFile(const QString& path) {
    LogoFileRead result;
    // Checked first so that a missing file is never created by opening it. Only a regular file is a
    // logo: anything else reads as missing.
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return result;
    QFile file;
    if (!OpenRegularFile(file, path)) {
        const int cause = errno;
        if (!QFileInfo(path).isFile())
            return result;
        result.status = LogoFileRead::Status::Unreadable;
        result.error = qt_error_string(cause);
        return result;
    }
    // The size is checked before any read, so an oversized file is never loaded.
    if (file.size() > kMaxLogoFileBytes) {
        result.status = LogoFileRead::Status::TooLarge;
        result.error = QStringLiteral("The file %1 has %2 bytes, more than any logo can have.")
                           .arg(path)
                           .arg(file.size());
        return result;
    }
    // The read is capped as well, so a file that grows after the size check still yields at most
    // kMaxLogoFileBytes.
    result.bytes = file.read(kMaxLogoFileBytes);
    result.status = LogoFileRead::Status::Read;
    return result;
}

} // namespace hdv
